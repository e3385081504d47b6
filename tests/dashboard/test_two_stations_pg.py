# SPDX-FileCopyrightText: 2026 The TavoxLink developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Two stations of a line on one PostgreSQL store: two `tavox` gangs, each on its own virtual
programmers and named by TAVOX_STATION, and `tavox serve` over the same store. Its /api/live
shows both stations, each with its own sockets, while they run and after they end. Run under
pg_virtualenv (ctest -L pg); the test makes a database of its own and drops it."""

import json
import os
import re
import shutil
import subprocess
import time
import urllib.request

import pytest

TAVOX = os.environ.get("TAVOX_BINARY", "tavox")
if not os.environ.get("PGHOST") or not shutil.which("createdb"):
    pytest.skip("needs a PostgreSQL server (run under pg_virtualenv)", allow_module_level=True)

# Each station's bench: its programmers' serials and whether the second one fails its verify.
STATIONS = {
    "line 1 / gang A": ["5A170001", "5A170002"],
    "line 1 / gang B": ["5A180001"],
}


def bench(serials, failing=None):
    programmers = [{"serial": s, "timing": {"flash_kib_ms": 2, "verify_kib_ms": 1}}
                   for s in serials]
    if failing is not None:
        programmers[failing]["faults"] = {"verify_error": True}
    return json.dumps({"programmers": programmers})


@pytest.fixture
def store():
    name = f"tavox_two_stations_{os.getpid()}"
    subprocess.run(["createdb", name], check=True)
    try:
        yield f"postgresql:///{name}"
    finally:
        subprocess.run(["dropdb", "--if-exists", "--force", name], check=False)


def environment(tmp_path, station, serials, failing=None):
    folder = tmp_path / re.sub(r"\W+", "-", station)
    folder.mkdir()
    (folder / "bench.json").write_text(bench(serials, failing))
    env = dict(os.environ, TAVOX_SIM=str(folder / "bench.json"), TAVOX_SIM_LATENCY_MS="0",
               TAVOX_STATION=station, XDG_STATE_HOME=str(folder / "state"),
               TAVOX_CONFIG=str(folder / "no.conf"))
    env.pop("TAVOX_DB", None)
    return env


def live(url):
    with urllib.request.urlopen(url + "api/live", timeout=5) as answer:
        return json.load(answer)


def stations_when(url, done, what, seconds=20):
    """The live view's stations by name once `done` holds for them (bounded)."""
    deadline = time.monotonic() + seconds
    while True:
        stations = {s["station"]: s for s in live(url)["stations"]}
        if done(stations):
            return stations
        assert time.monotonic() < deadline, f"{what}: {json.dumps(stations, indent=1)}"
        time.sleep(0.05)


def sockets_of(station):
    return {(s["programmer"], s["channel"]): s for s in station["sockets"]}


def test_two_tavox_processes_appear_as_two_stations_each_with_its_sockets(store, tmp_path):
    envs = {name: environment(tmp_path, name, serials, failing=1 if len(serials) > 1 else None)
            for name, serials in STATIONS.items()}
    # The store's schema is made by a first write of either station.
    first = next(iter(envs.values()))
    subprocess.run([TAVOX, "--db", store, "-q", "-p", STATIONS["line 1 / gang A"][0],
                    "program", "Demo328P.PACK"], env=first, check=True, capture_output=True,
                   timeout=30)
    serve = subprocess.Popen([TAVOX, "serve", "--db", store, "--listen", "127.0.0.1:0"],
                             env=first, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    runs = {}
    try:
        url = re.search(r"http://127\.0\.0\.1:\d+/", serve.stdout.readline())
        assert url, serve.stderr.read()
        url = url.group(0)
        for name, serials in STATIONS.items():
            runs[name] = subprocess.Popen(
                [TAVOX, "--db", store, "-q", "--repeat", "-p", ",".join(serials), "program",
                 "Demo328P.PACK"], env=envs[name], stdin=subprocess.PIPE,
                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

        # Both gangs ran a board in each socket and wait for the next: each station shows its
        # own programmers only, with the board to take out, and is not silent.
        def both_done(stations):
            for run in runs.values():
                assert run.poll() is None, run.stderr.read()
            return all(name in stations and
                       len(stations[name]["sockets"]) == len(serials) and
                       all(s["state"] in ("passed", "failed")
                           for s in stations[name]["sockets"])
                       for name, serials in STATIONS.items())

        stations = stations_when(url, both_done, "both stations with their boards done")
        for name, serials in STATIONS.items():
            station = stations[name]
            assert not station["silent"], name
            sockets = sockets_of(station)
            assert sorted(p for p, _ in sockets) == sorted(serials), name
            for index, serial in enumerate(serials):
                (socket,) = [s for (p, _), s in sockets.items() if p == serial]
                failing = len(serials) > 1 and index == 1
                assert socket["state"] == ("failed" if failing else "passed"), (name, socket)
                assert (socket["passed"], socket["failed"]) == ((0, 1) if failing else (1, 0))
                assert socket["project"] == "Demo328P.PACK"
                assert socket["simulated"] is True

        # Station B ends; station A runs on: B's sockets go idle, A's stay as they were.
        runs["line 1 / gang B"].communicate("q\n", timeout=20)
        stations = stations_when(
            url, lambda s: all(x["state"] == "idle" for x in s["line 1 / gang B"]["sockets"]),
            "station B's sockets idle")
        assert {s["state"] for s in stations["line 1 / gang A"]["sockets"]} == \
            {"passed", "failed"}
    finally:
        for run in runs.values():
            if run.poll() is None:
                run.communicate("q\n", timeout=20)
        serve.terminate()
        assert serve.wait(timeout=10) == 0
