#!/usr/bin/env python3
"""Start-up figures of the release build (preset `default`): the time from starting
bin/kaliro to its "Main window shown" line and to the node list's first state with
its rows (the debug line "Node list loaded: N nodes"), the resident memory and the
CPU time used once it is idle, with stores of 0, 10,000 and 100,000 nodes, in a
temporary profile, on the offscreen platform.

    cmake --preset default && cmake --build --preset default --target kaliro
    python3 scripts/measure_startup.py [--runs 7] [--nodes 0 10000 100000] [--idle 3]
                                       [--program build/release/bin/kaliro other/bin/kaliro]

With several programs (two builds to compare), their runs alternate, so that a change
in the machine's load falls on both alike. Besides the wall times, each run gives the
CPU time the UI thread (the process's first thread) had used when each line arrived:
on a loaded machine that moves far less than the wall time.

The first start creates the store in the profile (not counted); the nodes are then
written with the sqlite3 program, each with the same configuration of a WebSocket
node with TLS as an import stores it (encoded by protoc, about 160 bytes), and every
counted run starts from that store. Prints each run and the medians."""
import argparse
import os
import pathlib
import queue
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
PROGRAM = ROOT / "build" / "release" / "bin" / "kaliro"
PROTOS = ROOT / "app" / "core_messages" / "proto"

# One node as the import stores a WebSocket link with TLS.
NODE_CONFIG = """
outbound {
  tag: "JP 01"
  address: "jp1.example.net"
  port: 443
  transport {
    websocket { host: "jp1.example.net" path: "/ws" }
    tls { serverName: "jp1.example.net" }
  }
  protocol {
    [type.googleapis.com/zuel.proxy.VlessClientConfig] { id: "0b5e1a7c-3d2f-4a8b-9c6d-1e2f3a4b5c6d" }
  }
}
"""


def node_config():
    return subprocess.run(["protoc", "-I", str(PROTOS), "--encode=zuel.HandlerConfig", "zuel/handler.proto", "zuel/proxy.proto"],
                          input=NODE_CONFIG.encode(), stdout=subprocess.PIPE, check=True).stdout


def ui_thread_cpu_ms(pid):
    fields = pathlib.Path("/proc/%d/task/%d/stat" % (pid, pid)).read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def start(program, env, nodes):
    """Starts kaliro; its process, the ms to the shown window and to the loaded list, and
    the UI thread's CPU ms at each."""
    began = time.monotonic()
    process = subprocess.Popen([str(program)], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    shown = loaded = shown_cpu = loaded_cpu = None
    lines = queue.Queue()

    def forward(stream):
        for line in stream:
            lines.put(line)

    # Both pipes are read to their end, so that the program never blocks on a full one.
    for stream in (process.stdout, process.stderr):
        threading.Thread(target=forward, args=(stream,), daemon=True).start()
    loaded_line = "Node list loaded: %d nodes" % nodes
    while shown is None or loaded is None:
        try:
            line = lines.get(timeout=30)
        except queue.Empty:
            raise SystemExit("kaliro showed no window or no list within 30 s (exit code %s)" % process.poll())
        if line.strip() == "Main window shown":
            shown = (time.monotonic() - began) * 1000
            shown_cpu = ui_thread_cpu_ms(process.pid)
        elif loaded_line in line:
            loaded = (time.monotonic() - began) * 1000
            loaded_cpu = ui_thread_cpu_ms(process.pid)
    return process, shown, loaded, shown_cpu, loaded_cpu


def cpu_seconds(pid):
    fields = pathlib.Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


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


def set_nodes(database, count, config):
    # The recursion's first row exists only when nodes are asked for: an empty store
    # stays empty.
    sql = ("DELETE FROM outbound_handlers; "
           "WITH RECURSIVE n(i) AS (SELECT 1 WHERE %d > 0 UNION ALL SELECT i + 1 FROM n WHERE i < %d) "
           "INSERT INTO outbound_handlers (selected, country_code, sni, speed, ping, ok, server_ip, config) "
           "SELECT 0, 'US', '', i %% 100, i %% 500, 1, '10.0.' || (i / 256 %% 256) || '.' || (i %% 256), X'%s' FROM n;"
           % (count, count, config.hex()))
    subprocess.run(["sqlite3", str(database), sql], check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--nodes", type=int, nargs="+", default=[0, 10000, 100000])
    parser.add_argument("--idle", type=float, default=3.0, help="seconds idle before reading the memory")
    parser.add_argument("--program", type=pathlib.Path, nargs="+", default=[PROGRAM],
                        help="the programs to time, their runs alternating (default: the release build's)")
    args = parser.parse_args()
    for program in args.program:
        if not program.exists():
            raise SystemExit("%s does not exist; build the release tree first: cmake --preset default && "
                             "cmake --build --preset default --target kaliro" % program)

    with tempfile.TemporaryDirectory() as profile:
        # A runtime directory of its own: a running Kaliro would take the starts over.
        runtime = profile + "/runtime"
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=profile + "/config",
                   XDG_DATA_HOME=profile + "/data", XDG_CACHE_HOME=profile + "/cache",
                   XDG_RUNTIME_DIR=runtime, KALIRO_TEST_LOG_LEVEL="debug")
        process = start(args.program[0], env, 0)[0]
        stop(process)
        database = pathlib.Path(profile) / "data" / "Kaliro" / "Kaliro" / "zuel_database.sqlite"
        config = node_config()

        for nodes in args.nodes:
            set_nodes(database, nodes, config)
            figures = {program: [] for program in args.program}
            for run in range(args.runs):
                for program in args.program:
                    process, shown, loaded, shown_cpu, loaded_cpu = start(program, env, nodes)
                    time.sleep(args.idle)
                    rss = resident_kib(process.pid) / 1024
                    used = cpu_seconds(process.pid)
                    stop(process)
                    figures[program].append((shown, loaded, shown_cpu, loaded_cpu, rss, used))
                    print("%s, %d nodes, run %d: window shown after %.0f ms, list loaded after %.0f ms (UI thread CPU "
                          "%.0f and %.0f ms), %.1f MB resident and %.2f s CPU when idle"
                          % (program, nodes, run + 1, shown, loaded, shown_cpu, loaded_cpu, rss, used))
            for program, runs in figures.items():
                shown, loaded, shown_cpu, loaded_cpu, rss, used = (statistics.median(column) for column in zip(*runs))
                print("%s: median of %d runs with %d nodes (%d-byte configurations): %.0f ms to the window, %.0f ms to "
                      "the list (UI thread CPU %.0f and %.0f ms), %.1f MB resident, %.2f s CPU"
                      % (program, args.runs, nodes, len(config), shown, loaded, shown_cpu, loaded_cpu, rss, used))


if __name__ == "__main__":
    sys.exit(main())
