// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The line's dashboard: the page reads the server's JSON API and its live feed. Every text that
// came from a programmer, a card or an operator goes into the page as text, never as markup.
'use strict';

const page = new URLSearchParams(window.location.search);
const kiosk = page.get('kiosk') === '1';
// Records made on virtual programmers are left out of the charts unless asked for.
const simulated = page.get('simulated') === '1';
const charts = {};

// An element with text children only.
function el(tag, className, ...texts) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  for (const t of texts) {
    if (t instanceof Node) e.appendChild(t);
    else e.appendChild(document.createTextNode(t === null || t === undefined ? '' : String(t)));
  }
  return e;
}

function shortTime(iso) {
  if (!iso) return '';
  const d = new Date(iso);
  return isNaN(d) ? String(iso) : d.toLocaleTimeString();
}

async function api(path) {
  const response = await fetch(path, { credentials: 'same-origin', cache: 'no-store' });
  if (response.status === 401) {
    askForToken();
    throw new Error('the access token is needed');
  }
  const body = await response.json();
  if (!response.ok) throw new Error(body.error || response.statusText);
  return body;
}

function askForToken() {
  const form = document.getElementById('token-form');
  if (!form.hidden) return;
  form.hidden = false;
  document.getElementById('token').focus();
}

function sendToken(event) {
  event.preventDefault();
  const token = document.getElementById('token').value.trim();
  // A cookie, so that the live feed (an EventSource, which sends no headers) carries it too.
  document.cookie = 'tavox_token=' + encodeURIComponent(token) + '; path=/; SameSite=Strict';
  document.getElementById('token-form').hidden = true;
  start();
}

function showSocket(s) {
  const card = el('div', 'socket ' + s.state);
  card.dataset.programmer = s.programmer;
  card.dataset.channel = s.channel;
  card.dataset.state = s.state;
  const title = s.programmer ? s.programmer + ' ch ' + s.channel : 'ch ' + s.channel;
  card.appendChild(el('div', 'name', title));
  let state = s.state;
  if (s.state === 'programming' && s.phase) state += ': ' + s.phase;
  if (s.state === 'passed' || s.state === 'failed') state += ' - take the board out';
  card.appendChild(el('div', 'state', state));
  if (s.text) card.appendChild(el('div', 'text', s.text));
  if (s.project) card.appendChild(el('div', 'project', s.project));
  if (s.fingerprint) card.appendChild(el('div', 'fingerprint', 'release ' + s.fingerprint.slice(0, 12)));
  if (s.unit) card.appendChild(el('div', 'unit', 'unit ' + s.unit));
  if (s.serial !== null) card.appendChild(el('div', 'serial', 'serial ' + s.serial));
  card.appendChild(el('div', 'counts', s.passed + ' passed, ' + s.failed + ' failed'));
  card.appendChild(el('div', 'since', 'since ' + shortTime(s.since)));
  if (s.simulated) card.appendChild(el('div', 'sim', 'simulated'));
  return card;
}

function showLive(live) {
  const stations = document.getElementById('stations');
  const shown = [];
  for (const st of live.stations || []) {
    const box = el('div', 'station' + (st.silent ? ' silent' : ''));
    box.dataset.station = st.station;
    box.appendChild(el('h3', '', st.station + (st.silent ? ' - silent since ' + shortTime(st.updated_at) : '')));
    const grid = el('div', 'sockets');
    for (const s of st.sockets) grid.appendChild(showSocket(s));
    box.appendChild(grid);
    shown.push(box);
  }
  if (shown.length === 0) shown.push(el('p', '', 'No station has published its sockets yet.'));
  stations.replaceChildren(...shown);
}

function showAlarms(doc) {
  const list = [];
  for (const a of doc.alarms || []) {
    let where = a.station || '';
    if (a.programmer !== undefined) where += ' ' + a.programmer + ' ch ' + a.channel;
    if (a.series) where = 'series ' + a.series;
    const box = el('div', 'alarm', a.kind + ': ' + where + ': ' + a.text);
    box.dataset.kind = a.kind;
    if (a.since) box.appendChild(el('span', 'since', 'since ' + shortTime(a.since)));
    box.setAttribute('role', 'alert');
    list.push(box);
  }
  document.getElementById('alarms').replaceChildren(...list);
}

function drawChart(id, config) {
  if (typeof Chart === 'undefined') return;
  config.options = Object.assign({ animation: false, responsive: true, maintainAspectRatio: false }, config.options || {});
  if (charts[id]) {
    charts[id].data = config.data;
    charts[id].update();
    return;
  }
  charts[id] = new Chart(document.getElementById(id), config);
}

function showReport(report) {
  const groups = report.groups || [];
  drawChart('per-hour', {
    type: 'bar',
    data: {
      labels: groups.map(g => g.hour.slice(11) + ':00'),
      datasets: [
        { label: 'passed', data: groups.map(g => g.passed), backgroundColor: '#3a3' },
        { label: 'failed', data: groups.map(g => g.failed), backgroundColor: '#c33' },
      ],
    },
    options: { scales: { x: { stacked: true }, y: { stacked: true, beginAtZero: true } } },
  });
  // An unattended line's times: board in to done (the cycle) and done to board out (the
  // operator), means over the records that have them.
  const seconds = ms => (ms === null || ms === undefined ? null : Math.round(ms / 100) / 10);
  drawChart('times', {
    type: 'line',
    data: {
      labels: groups.map(g => g.hour.slice(11) + ':00'),
      datasets: [
        { label: 'cycle s', data: groups.map(g => seconds(g.mean_present_to_done_ms ?? g.mean_duration_ms)), borderColor: '#36c', backgroundColor: '#36c' },
        { label: 'operator s', data: groups.map(g => seconds(g.mean_done_to_gone_ms)), borderColor: '#c80', backgroundColor: '#c80' },
      ],
    },
    options: { scales: { y: { beginAtZero: true } } },
  });
  const yields = report.first_pass || [];
  drawChart('yield', {
    type: 'bar',
    data: {
      labels: yields.map(y => y.project),
      datasets: [{ label: 'first-pass yield %', data: yields.map(y => Math.round(y.first_pass_yield * 1000) / 10), backgroundColor: '#36c' }],
    },
    options: { scales: { y: { min: 0, max: 100 } } },
  });
  const failures = report.failures || [];
  const total = failures.reduce((n, f) => n + f.records, 0);
  let running = 0;
  drawChart('pareto', {
    type: 'bar',
    data: {
      labels: failures.map(f => f.result),
      datasets: [
        { label: 'records', data: failures.map(f => f.records), backgroundColor: '#c33', yAxisID: 'y' },
        { label: 'cumulative %', type: 'line', data: failures.map(f => { running += f.records; return total ? Math.round(running * 1000 / total) / 10 : 0; }), borderColor: '#333', yAxisID: 'share' },
      ],
    },
    options: { scales: { y: { beginAtZero: true }, share: { position: 'right', min: 0, max: 100 } } },
  });
}

function showSeries(doc) {
  const withEnd = (doc.series || []).filter(s => s.left !== null);
  drawChart('series', {
    type: 'bar',
    data: { labels: withEnd.map(s => s.name), datasets: [{ label: 'numbers left', data: withEnd.map(s => s.left), backgroundColor: '#888' }] },
    options: { indexAxis: 'y', scales: { x: { beginAtZero: true } } },
  });
}

async function refreshAlarms() {
  try { showAlarms(await api('/api/alarms')); } catch (e) { /* shown by the connection line */ }
}

async function refreshCharts() {
  try {
    const since = encodeURIComponent('12h');
    showReport(await api('/api/report?by=hour&since=' + since + (simulated ? '&include_simulated=1' : '')));
    showSeries(await api('/api/series'));
  } catch (e) { /* the next round tries again */ }
}

async function searchHistory(event) {
  event.preventDefault();
  const q = document.getElementById('history-q').value.trim();
  if (!q) return;
  const body = document.querySelector('#history tbody');
  try {
    const doc = await api('/api/history?q=' + encodeURIComponent(q));
    const rows = doc.attempts.map(a => {
      const tr = el('tr', '');
      for (const v of [shortTime(a.ended), a.station, a.programmer, a.channel, a.operator, a.project, a.action])
        tr.appendChild(el('td', '', v));
      tr.appendChild(el('td', a.passed ? '' : 'failed', a.result + (a.text ? ' ' + a.text : '')));
      return tr;
    });
    if (rows.length === 0) {
      const tr = el('tr', '');
      const td = el('td', '', 'No attempt on ' + q);
      td.colSpan = 8;
      tr.appendChild(td);
      rows.push(tr);
    }
    body.replaceChildren(...rows);
  } catch (e) {
    body.replaceChildren(el('tr', '', el('td', 'failed', e.message)));
  }
}

let feed = null;
let alarmTimer = null;
let chartTimer = null;

function start() {
  const connection = document.getElementById('connection');
  if (feed) feed.close();
  feed = new EventSource('/api/events');
  feed.addEventListener('live', message => {
    connection.textContent = 'live';
    connection.className = '';
    showLive(JSON.parse(message.data));
    // The alarms follow the sockets, at most a few times a second.
    if (!alarmTimer) alarmTimer = setTimeout(() => { alarmTimer = null; refreshAlarms(); }, 200);
    if (!chartTimer) chartTimer = setTimeout(() => { chartTimer = null; refreshCharts(); }, 1000);
  });
  feed.onerror = () => {
    connection.textContent = 'connection lost: trying again';
    connection.className = 'lost';
    // A refused token closes the feed: ask for it.
    api('/api/live').catch(() => {});
  };
  refreshAlarms();
  refreshCharts();
}

document.addEventListener('DOMContentLoaded', () => {
  if (kiosk) document.body.classList.add('kiosk');
  document.getElementById('token-form').addEventListener('submit', sendToken);
  document.getElementById('history-form').addEventListener('submit', searchHistory);
  setInterval(refreshCharts, 10000);
  start();
});
