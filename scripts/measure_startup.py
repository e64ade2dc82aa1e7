#!/usr/bin/env python3
"""Start-up figures of the release build (preset `default`): the time from starting
bin/kaliro to its "Main window shown" line, and the resident memory once it is idle,
with a store of 10,000 nodes, in a temporary profile, on the offscreen platform.

    cmake --preset default && cmake --build --preset default --target kaliro
    python3 scripts/measure_startup.py [--runs 7] [--nodes 10000] [--idle 3]

The first start creates the store in the profile (not counted); the nodes are then
written with the sqlite3 program, and every counted run starts from that store.
Prints each run and the medians."""
import argparse
import os
import pathlib
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
PROGRAM = ROOT / "build" / "release" / "bin" / "kaliro"


def start(env):
    began = time.monotonic()
    process = subprocess.Popen([str(PROGRAM)], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in process.stdout:
        if line.strip() == "Main window shown":
            return process, (time.monotonic() - began) * 1000
    raise SystemExit("kaliro ended before it showed its window (exit code %s)" % process.wait())


def resident_kib(pid):
    for line in pathlib.Path("/proc/%d/status" % pid).read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise SystemExit("no VmRSS for %d" % pid)


def stop(process):
    process.send_signal(signal.SIGTERM)  # the host's orderly end: shutdown notice, then close
    try:
        process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def add_nodes(database, count):
    sql = ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %d) "
           "INSERT INTO outbound_handlers (selected, country_code, sni, speed, ping, ok, server_ip, config) "
           "SELECT 0, 'US', '', i %% 100, i %% 500, 1, '10.0.' || (i / 256 %% 256) || '.' || (i %% 256), X'' FROM n;" % count)
    subprocess.run(["sqlite3", str(database), sql], check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--nodes", type=int, default=10000)
    parser.add_argument("--idle", type=float, default=3.0, help="seconds idle before reading the memory")
    args = parser.parse_args()
    if not PROGRAM.exists():
        raise SystemExit("build the release tree first: cmake --preset default && cmake --build --preset default --target kaliro")

    with tempfile.TemporaryDirectory() as profile:
        # A runtime directory of its own: a running Kaliro would take the starts over.
        runtime = profile + "/runtime"
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=profile + "/config",
                   XDG_DATA_HOME=profile + "/data", XDG_CACHE_HOME=profile + "/cache",
                   XDG_RUNTIME_DIR=runtime)
        process, _ = start(env)
        stop(process)
        database = pathlib.Path(profile) / "data" / "Kaliro" / "Kaliro" / "zuel_database.sqlite"
        add_nodes(database, args.nodes)

        times, memory = [], []
        for run in range(args.runs):
            process, shown = start(env)
            time.sleep(args.idle)
            rss = resident_kib(process.pid) / 1024
            stop(process)
            times.append(shown)
            memory.append(rss)
            print("run %d: window shown after %.0f ms, %.1f MB resident when idle" % (run + 1, shown, rss))
        print("median of %d runs with %d nodes: %.0f ms to the window, %.1f MB resident"
              % (args.runs, args.nodes, statistics.median(times), statistics.median(memory)))


if __name__ == "__main__":
    sys.exit(main())
