# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The dashboard in a real browser: Debian's chromium, headless, follows a gang of two virtual
programmers (one fails every verify) through `tavox serve`, as a production engineer would see
it. Skipped where chromium, its driver or python3-selenium is missing."""

import os
import pathlib
import re
import shutil
import signal
import sqlite3
import subprocess
import time

import pytest

webdriver = pytest.importorskip("selenium.webdriver")
from selenium.common.exceptions import NoAlertPresentException  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")
if not CHROMIUM or not DRIVER:
    pytest.skip("chromium and chromium-driver are not installed", allow_module_level=True)

TAVOX = os.environ.get("TAVOX_BINARY", "tavox")
HOSTILE = "<img src=x onerror=alert(1)>"
BENCH = """{"programmers": [
  {"serial": "5A170001", "timing": {"flash_kib_ms": 5, "verify_kib_ms": 2}},
  {"serial": "5A170002", "timing": {"flash_kib_ms": 5, "verify_kib_ms": 2},
   "faults": {"verify_error": true}}]}"""


@pytest.fixture
def line(tmp_path):
    """A store, the environment of a virtual line, and `tavox serve` over it."""
    (tmp_path / "bench.json").write_text(BENCH)
    env = dict(os.environ, TAVOX_SIM=str(tmp_path / "bench.json"), TAVOX_SIM_LATENCY_MS="0",
               XDG_STATE_HOME=str(tmp_path / "state"),
               TAVOX_CONFIG=str(tmp_path / "no.conf"))
    env.pop("TAVOX_DB", None)
    db = "sqlite:" + str(tmp_path / "line.db")
    # A first run makes the store, so the server has one to read.
    subprocess.run([TAVOX, "--db", db, "-q", "-p", "5A170001", "program", "Demo328P.PACK"],
                   env=env, check=True, capture_output=True, timeout=30)
    serve, url = start_serve(env, db)
    try:
        yield {"env": env, "db": db, "url": url, "file": tmp_path / "line.db"}
    finally:
        serve.terminate()
        assert serve.wait(timeout=10) == 0


def start_serve(env, db, *extra):
    serve = subprocess.Popen([TAVOX, "serve", "--db", db, "--listen", "127.0.0.1:0", *extra],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    first = serve.stdout.readline()
    url = re.search(r"http://127\.0\.0\.1:\d+/", first)
    if not url:
        serve.kill()
        pytest.fail(first + serve.stderr.read())
    return serve, url.group(0)


@pytest.fixture
def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--window-size=1400,1000"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service(executable_path=DRIVER),
                              options=options)
    try:
        yield driver
    finally:
        driver.quit()


def socket_state(file, channel):
    with sqlite3.connect(file) as db:
        row = db.execute("SELECT state FROM socket_states WHERE channel = ?",
                         (channel,)).fetchone()
    return row[0] if row else None


def wait_in_store(file, channel, state, runs):
    """Waits (bounded) until the run has published the socket's state."""
    deadline = time.monotonic() + 20
    while socket_state(file, channel) != state:
        assert runs.poll() is None, runs.stderr.read()
        assert time.monotonic() < deadline, f"channel {channel} never became {state}"
        time.sleep(0.02)


def texts(driver, css):
    """The texts of the elements `css` finds, read at once (the page redraws on every change)."""
    return driver.execute_script(
        "return [...document.querySelectorAll(arguments[0])].map(e => e.innerText);", css)


def seen_within(driver, seconds, what, css):
    return WebDriverWait(driver, seconds, poll_frequency=0.05).until(
        lambda d: texts(d, css), message=what)


def canvas_drawn(driver, element_id):
    return driver.execute_script(
        "const c = document.getElementById(arguments[0]);"
        "const blank = document.createElement('canvas');"
        "blank.width = c.width; blank.height = c.height;"
        "return c.width > 0 && c.toDataURL() !== blank.toDataURL();", element_id)


def test_a_gang_with_a_failing_socket_as_the_dashboard_shows_it(line, browser, tmp_path):
    browser.get(line["url"] + "?simulated=1")
    seen_within(browser, 5, "the page follows the live feed", "#connection:not(.lost)")
    units = tmp_path / "units.txt"
    units.write_text(f"U-1\nU-2\nU-3\nU-4\n{HOSTILE}\nU-6\n")  # the last on channel 0
    runs = subprocess.Popen(
        [TAVOX, "--db", line["db"], "-q", "--repeat", "-p", "5A170001,5A170002", "program",
         "Demo328P.PACK", "--units-from", str(units)],
        env=line["env"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE, text=True)
    try:
        for run in range(3):
            wait_in_store(line["file"], 1, "failed", runs)
            # The board to take out, within 2 s of the store having it.
            failed = seen_within(browser, 2, f"run {run + 1}: the failed socket",
                                 '.socket[data-channel="1"][data-state="failed"]')
            assert "take the board out" in failed[0].lower()
            if run < 2:
                runs.stdin.write("\n")
                runs.stdin.flush()
                wait_in_store(line["file"], 1, "programming", runs)
        alarm = seen_within(browser, 2, "the alarm of the failing socket",
                            '.alarm[data-kind="failing socket"]')
        assert "5A170002 ch 1" in alarm[0] and "since" in alarm[0]
        assert browser.execute_script(
            "return getComputedStyle(document.querySelector('.alarm')).backgroundColor") == \
            "rgb(204, 0, 0)"
    finally:
        if runs.poll() is None:
            runs.stdin.write("q\n")
            runs.stdin.flush()
        runs.wait(timeout=20)
    seen_within(browser, 2, "the sockets idle when the runs end",
                '.socket[data-channel="1"][data-state="idle"]')

    # The operator's text stays text: shown, never an element, never run.
    units = seen_within(browser, 2, "the socket's unit", '.socket[data-channel="0"] .unit')
    assert units == ["unit " + HOSTILE]
    assert browser.find_elements(By.CSS_SELECTOR, "main img") == []
    with pytest.raises(NoAlertPresentException):
        browser.switch_to.alert.text

    WebDriverWait(browser, 5).until(
        lambda d: all(canvas_drawn(d, c) for c in ("per-hour", "yield", "pareto", "times")),
        message="the charts are drawn")

    # The history of a board, with the keyboard alone.
    box = browser.find_element(By.ID, "history-q")
    box.send_keys(HOSTILE, Keys.ENTER)
    rows = seen_within(browser, 2, "the history of the hostile unit", "#history tbody tr")
    assert len(rows) == 1 and "Demo328P.PACK" in rows[0] and "progDone" in rows[0]
    assert browser.find_elements(By.CSS_SELECTOR, "main img") == []

    shot = os.environ.get("TAVOX_DASHBOARD_SCREENSHOT", str(tmp_path / "dashboard.png"))
    pathlib.Path(shot).parent.mkdir(parents=True, exist_ok=True)
    browser.execute_script("window.scrollTo(0, 0)")
    browser.save_screenshot(shot)

    # The kiosk view: no input at all.
    browser.get(line["url"] + "?kiosk=1&simulated=1")
    seen_within(browser, 5, "the kiosk's sockets", ".socket")
    assert not any(e.is_displayed() for e in browser.find_elements(By.CSS_SELECTOR, "input, button"))


def test_the_page_asks_for_the_token_once_and_then_follows_the_line(line, browser, tmp_path):
    token = tmp_path / "token"
    token.write_text("a-token-of-the-line-0123\n")
    token.chmod(0o640)
    serve, url = start_serve(line["env"], line["db"], "--token-file", str(token))
    try:
        browser.get(url)
        seen_within(browser, 5, "the page asks for the token", "#token-form:not([hidden])")
        assert texts(browser, ".socket") == []
        # The keyboard alone: the field has the focus.
        browser.switch_to.active_element.send_keys("a-token-of-the-line-0123", Keys.ENTER)
        seen_within(browser, 5, "the sockets behind the token", ".socket")
        browser.refresh()  # asked once: the cookie keeps it
        seen_within(browser, 5, "the sockets after a reload", ".socket")
        assert texts(browser, "#token-form:not([hidden])") == []
    finally:
        serve.terminate()
        assert serve.wait(timeout=10) == 0


def test_an_unattended_line_shows_armed_failed_and_armed_again(line, browser, tmp_path):
    # Channel 1's operator puts a board in at 0.2 s, takes it out at 3 s, puts the next in at 5 s.
    bench = tmp_path / "auto.json"
    bench.write_text("""{"programmers": [
      {"serial": "5A170001", "timing": {"flash_kib_ms": 5, "verify_kib_ms": 2}},
      {"serial": "5A170002", "timing": {"flash_kib_ms": 5, "verify_kib_ms": 2},
       "faults": {"verify_error": true},
       "board": {"present": false, "toggle_at_ms": [200, 3000, 5000]}}]}""")
    env = dict(line["env"], TAVOX_SIM=str(bench))
    browser.get(line["url"] + "?simulated=1")
    auto = subprocess.Popen([TAVOX, "--db", line["db"], "auto", "program", "Demo328P.PACK"],
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    try:
        for state in ("failed", "armed", "failed"):
            wait_in_store(line["file"], 1, state, auto)
            seen_within(browser, 2, f"the unattended socket {state}",
                        f'.socket[data-channel="1"][data-state="{state}"]')
    finally:
        auto.send_signal(signal.SIGINT)
        auto.wait(timeout=20)
    seen_within(browser, 2, "the line stopped", '.socket[data-channel="1"][data-state="idle"]')
