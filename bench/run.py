#!/usr/bin/env python3
"""Runs every benchmark against its baseline and prints one table.

Usage (on a display with a window manager and a D-Bus session, see bench/run.sh):
    run.py BUILD_DIR
BUILD_DIR holds a build with the benchmarks whose community address is a loopback one,
http://127.0.0.1:PORT: the test site is served there. Every figure is a median over repeated
runs, with the spread (min-max) beside it; a ratio is ours over the baseline measured in the same
run. QORVI_BENCH_SMOKE=1 runs everything once and briefly (bench/smoke.sh): the figures then
show that each benchmark runs, not what it measures. QORVI_BENCH_CPUS (for taskset, "0,1") runs
the contenders on those processors only, as on a smaller machine (run.sh puts the desktop there
too); the benchmark's own servers and probes then run on the others.
"""

import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from urllib.parse import urlsplit

import process_tree
from test_site import ENTRY, TestSite

SMOKE = os.environ.get("QORVI_BENCH_SMOKE") == "1"
RUNS = 1 if SMOKE else int(os.environ.get("QORVI_BENCH_RUNS", "7"))
AFTER_LOAD = 1 if SMOKE else 5  # seconds of CPU counted after the site's first frame
HIDDEN = 2 if SMOKE else 10  # seconds of context switches counted with the window unmapped
# Short timings in the smoke run: google benchmark's least time per repetition, in seconds.
TIMING = ["--benchmark_min_time=0.01"] if SMOKE else []
LOOPS = 20 if SMOKE else 200  # requests counted by callgrind
BARE = "bare window"
PEER = "Chromium --app"


def wakeups(pid):
    """Context switches of every thread of one process so far."""
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            status = (task / "status").read_text()
        except OSError:
            continue
        for key in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
            total += int(re.search(rf"^{key}:\s+(\d+)", status, re.M).group(1))
    return total


def window_of(pid, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                             capture_output=True, text=True).stdout.split()
        if out:
            return out[-1]
        time.sleep(0.05)
    raise TimeoutError("no window")


# QORVI_BENCH_CPUS (a list for taskset, "0,1") gives the contenders only those processors, as
# on a smaller machine; the scripts put the desktop there too, and the benchmark's own servers
# and probes go to the others (pin_harness).
CPUS = os.environ.get("QORVI_BENCH_CPUS", "")


def pin_harness():
    """Moves this process, before it starts any thread, off the contenders' processors."""
    if not CPUS:
        return
    chosen = set()
    for part in CPUS.split(","):
        first, _, last = part.partition("-")
        chosen.update(range(int(first), int(last or first) + 1))
    others = set(range(os.cpu_count())) - chosen
    if not others:
        sys.exit(f"QORVI_BENCH_CPUS={CPUS} leaves no processor for the benchmark itself")
    os.sched_setaffinity(0, others)


class Program:
    """One contender: how to start it in a fresh home, and what it is called in the tables."""

    def __init__(self, name, command, env=None):
        self.name, self.command, self.env = name, command, env or {}

    def argv(self, home):
        pinned = ["taskset", "-c", CPUS] if CPUS else []
        return pinned + [part.format(home=home) for part in self.command]


ON_SCREEN = ("(on screen: when the cards the site's script builds first show in the window, read "
             "off the screen; the site's own report comes from its second animation frame after "
             "load, which WebKit runs at half rate in a cross-origin frame the user has not "
             "touched yet, as the program's frame is)")


class ScreenWatch:
    """bench/screen_probe.cpp watching one contender's window for the site on screen."""

    LINE = ("440", "260", "1460")  # window pixels across the first row of the site's cards

    def __init__(self, build, pid):
        self.proc = subprocess.Popen([str(build / "bench/qorvi_screen_probe"), str(pid),
                                      *self.LINE], stdout=subprocess.PIPE, text=True)

    def seen(self, timeout=30):
        """When the site's content was first on screen, by time.monotonic()."""
        out, _ = self.proc.communicate(timeout=timeout)
        if self.proc.returncode != 0:
            raise RuntimeError("the site's content never showed on screen")
        return float(out)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()


def fresh_home():
    home = tempfile.mkdtemp(prefix="qorvi-bench-")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
               XDG_CONFIG_HOME=f"{home}/config")
    return home, env


def launch(program, site, build):
    """Starts the program with a fresh profile and measures one run: when the site was first
    asked for, when its content was first on screen and when its script reported its first
    frame (seconds from the start), the CPU of the whole tree in the seconds after that report,
    then its memory."""
    home, env = fresh_home()
    env.update(program.env)
    try:
        t0 = time.monotonic()
        proc = subprocess.Popen(program.argv(home), env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        watch = ScreenWatch(build, proc.pid)
        try:
            asked = site.wait_for(ENTRY, t0) - t0
            reported = site.wait_for("/site/frame", t0)
            shown = watch.seen()
            before = process_tree.cpu_ticks(process_tree.descendants(proc.pid))
            time.sleep(max(0.0, reported + AFTER_LOAD - time.monotonic()))
            tree = process_tree.descendants(proc.pid)
            cpu = process_tree.cpu_seconds_between(before, process_tree.cpu_ticks(tree))
            memory, how = process_tree.resident_memory(tree)
            return {"asked": asked, "shown": shown - t0, "reported": reported - t0,
                    "drawing": shown - t0 - asked, "cpu": cpu,
                    "memory": memory, "how": how, "pss": process_tree.pss(tree) * 1024,
                    "processes": len(tree)}
        finally:
            watch.close()
            process_tree.kill_tree(proc, marker=home)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def idle_wakeups(program, site):
    """Context switches of the UI process in HIDDEN seconds with its window unmapped, after the
    page."""
    home, env = fresh_home()
    env.update(program.env)
    try:
        t0 = time.monotonic()
        proc = subprocess.Popen(program.argv(home), env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            site.wait_for("/site/frame", t0)
            time.sleep(2)
            window = window_of(proc.pid)
            subprocess.run(["xdotool", "windowunmap", "--sync", window], check=True)
            time.sleep(1)
            before = wakeups(proc.pid)
            time.sleep(HIDDEN)
            return wakeups(proc.pid) - before
        finally:
            process_tree.kill_tree(proc, marker=home)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def spread(values, scale=1.0, digits=1):
    values = [v * scale for v in values]
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}–{max(values):.{digits}f})")


def ratio(ours, base):
    """Ours over the baseline; none where the baseline is nothing (no CPU ticked in a short run)."""
    base = statistics.median(base)
    return f"{statistics.median(ours) / base:.3f}" if base else "–"


def store_rows(build):
    out = subprocess.run([str(build / "bench/qorvi_store_bench"), "--benchmark_format=json",
                          *TIMING], capture_output=True, text=True, check=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            kind, arg = b["run_name"].split("/")[:2]
            medians[(kind, b.get("label", arg))] = b["real_time"]
    rows = []
    for (kind, label), t in sorted(medians.items()):
        if kind == "store_request":
            bare = medians[("bare_decode", label)]
            rows.append((f"page store {label}", f"{t / 1000:.2f} µs", f"{bare / 1000:.2f} µs",
                         f"{t / bare:.3f}", "≤ 1.1"))
    return rows


def instruction_rows(build):
    """Instructions per request, store against bare decode, counted by callgrind."""
    bench = str(build / "bench/qorvi_store_bench")
    rows = []
    for index, label in enumerate(store_labels(build)):
        counts = {}
        for kind in ("store", "bare"):
            with tempfile.TemporaryDirectory() as tmp:
                out = Path(tmp) / "cg.out"
                subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                                "--toggle-collect=measured_loop", f"--callgrind-out-file={out}",
                                bench, "--loop", kind, str(index), str(LOOPS)],
                               capture_output=True, check=True)
                totals = re.search(r"^summary:\s+(\d+)", out.read_text(), re.M)
                counts[kind] = int(totals.group(1)) / LOOPS
        rows.append((f"page store {label}, instructions per request", f"{counts['store']:,.0f}",
                     f"{counts['bare']:,.0f}", f"{counts['store'] / counts['bare']:.3f}", "≤ 1.1"))
    return rows


def store_labels(build):
    """Asset keys in table order."""
    return subprocess.run([str(build / "bench/qorvi_store_bench"), "--keys"], capture_output=True,
                          text=True, check=True).stdout.split()


def bridge_rows(build):
    out = subprocess.run([str(build / "bench/qorvi_bridge_bench")], capture_output=True, text=True,
                         check=True, timeout=600).stdout
    r = json.loads(out.strip().splitlines()[-1])
    n = r["n"]
    seq, con, base = sorted(r["sequential"]), sorted(r["concurrent"]), sorted(r["baseline"])
    p99 = lambda xs: xs[int(len(xs) * 0.99) - 1]
    return [
        ("bridge sequential, per request (batches of 10; baseline: the engine's bare message round trip)",
         f"median {statistics.median(seq):.3f} ms, p99 {p99(seq):.3f} ms, mean {r['sequentialTotal'] / n:.3f} ms",
         f"median {statistics.median(base):.3f} ms, p99 {p99(base):.3f} ms",
         f"{statistics.median(seq) / statistics.median(base):.2f}", "median ≤ 0.2 ms"),
        ("bridge sequential, requests/s", f"{n / r['sequentialTotal'] * 1000:.0f}", "", "", ""),
        ("bridge 1,000 at once, per request", f"median {statistics.median(con):.3f} ms, p99 {p99(con):.3f} ms", "", "", ""),
        ("bridge 1,000 at once, requests/s", f"{n / r['concurrentTotal'] * 1000:.0f}", "", "", ""),
    ]


def stripped_size(path):
    if not path.exists():
        return None
    with tempfile.TemporaryDirectory() as tmp:
        copy = Path(tmp) / path.name
        shutil.copy(path, copy)
        strip = "x86_64-w64-mingw32-strip" if path.suffix == ".exe" else "strip"
        if shutil.which(strip):
            subprocess.run([strip, "--strip-all", str(copy)], check=True)
        return copy.stat().st_size


def size_rows(build, root):
    rows = []
    exe = stripped_size(build / "shell/qorvi")
    rows.append(("Linux executable, stripped", f"{exe:,} B", "", "", ""))
    win = stripped_size(root / "build-win/shell/qorvi.exe")
    rows.append(("Windows executable, stripped", f"{win:,} B" if win else "not built", "", "", ""))
    dist = build / "page-dist"
    files = [f for f in dist.rglob("*") if f.is_file()]
    plain = sum(f.stat().st_size for f in files)
    generated = (build / "generated/page_assets.cpp").read_text()
    stored = sum(len(block.split(",")) - 1 for block in re.findall(r"\[\] = \{(.*?)\};", generated, re.S))
    script = sum(f.stat().st_size for f in files if f.suffix == ".js")
    rows.append(("page, uncompressed / stored", f"{plain:,} B / {stored:,} B", "", "", ""))
    rows.append(("page script", f"{script:,} B", "", "", ""))
    return rows


def chromium_command():
    """Chromium's app mode as a user would start it, GPU off, in a profile of its own. Every
    table compares with it: without it there is no benchmark to run."""
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            command = [path, f"--app={{site}}", "--disable-gpu", "--user-data-dir={home}/chromium",
                       "--no-first-run", "--no-default-browser-check", "--window-size=1520,780"]
            # Its sandbox refuses to run as root; a user's would run.
            return command + (["--no-sandbox"] if os.geteuid() == 0 else [])
    sys.exit("no Chromium to compare with: install it (tools/setup/install-deps.sh --bench)")


def compiled_setting(build, name):
    """A value the build was configured with, from its cache."""
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    sys.exit(f"{build} has no {name}: not a build of the program")


def site_port(build):
    """The loopback port of the build's community address, where the test site is served."""
    address = compiled_setting(build, "QORVI_COMMUNITY_URL")
    parts = urlsplit(address)
    if parts.scheme != "http" or parts.hostname != "127.0.0.1" or not parts.port:
        sys.exit(f"{build} shows {address} in its frame; this benchmark serves the site at "
                 "http://127.0.0.1:PORT (see bench/run.sh)")
    return parts.port


def rendering_choice(build):
    """What the program's rendering policy chooses on this machine, and why."""
    return subprocess.run([str(build / "bench/qorvi_bare_window"), "--rendering"],
                          capture_output=True, text=True, check=True, timeout=30).stdout.strip()


def rendering_check_rows(build):
    out = subprocess.run([str(build / "bench/qorvi_rendering_bench"), "--benchmark_format=json",
                          *TIMING], capture_output=True, text=True, check=True).stdout
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            return [("rendering choice at start-up (device folder, environment)",
                     f"{b['real_time'] / 1000:.1f} µs", "", "", "well under 1 ms")]
    return []


def startup_rows(runs):
    """The program against the bare window that shows the same built page."""
    ours, bare = runs["ours"], runs["bare page"]
    col = lambda name, key: [r[key] for r in runs[name]]
    return [
        ("cold start to first page script (the frame's first request)",
         spread(col("ours", "asked"), 1000) + " ms", spread(col("bare page", "asked"), 1000) + " ms",
         ratio(col("ours", "asked"), col("bare page", "asked")), "≤ 1.05"),
        ("memory, PSS of the process tree", spread(col("ours", "pss"), 2 ** -20) + " MiB",
         spread(col("bare page", "pss"), 2 ** -20) + " MiB",
         ratio(col("ours", "pss"), col("bare page", "pss")), "≤ 1.05"),
        ("processes in the tree", spread(col("ours", "processes"), digits=0),
         spread(col("bare page", "processes"), digits=0), "", ""),
    ]


def user_table(runs, names, targets):
    """What users wait for, every contender beside the program, with ratios."""
    col = lambda name, key: [r[key] for r in runs[name]]
    measures = [
        ("site first requested", "asked", 1000, " ms"),
        ("first frame of the site, on screen", "shown", 1000, " ms"),
        ("the site's own report of its first frame", "reported", 1000, " ms"),
        ("from the site's document asked to its first frame on screen", "drawing", 1000, " ms"),
        ("memory, whole tree, pages counted once", "memory", 2 ** -20, " MiB"),
        (f"CPU in the {AFTER_LOAD} s after load", "cpu", 1000, " ms"),
    ]
    lines = ["| measure | " + " | ".join(names) + " | ours ÷ bare window | ours ÷ Chromium | target |",
             "|---" * (len(names) + 4) + "|"]
    for label, key, scale, unit in measures:
        cells = [spread(col(n, key), scale, 0) + unit for n in names]
        vs = [ratio(col("ours", key), col(other, key)) if other in runs else ""
              for other in (BARE, PEER)]
        lines.append(f"| {label} | " + " | ".join(cells + vs) + f" | {targets.get(key, '')} |")
    return lines


def main():
    pin_harness()
    build = Path(sys.argv[1]).resolve()
    root = Path(__file__).resolve().parent.parent
    rows = store_rows(build)
    if shutil.which("valgrind"):
        rows += instruction_rows(build)
    rows += rendering_check_rows(build)

    chosen = rendering_choice(build)
    chromium = chromium_command()
    site = TestSite(site_port(build))
    bare = str(build / "bench/qorvi_bare_window")
    programs = [
        Program("ours", [str(build / "shell/qorvi")]),
        Program("bare page", [bare, str(build / "page-dist")]),  # for the start-up rows
        Program(BARE, [bare, site.address]),
        Program("ours, engine default", [str(build / "shell/qorvi")], {"QORVI_RENDERING": "hardware"}),
        Program(PEER, [p.replace("{site}", site.address) for p in chromium]),
    ]
    try:
        runs = {p.name: [] for p in programs}
        for i in range(RUNS):  # interleaved, so load from elsewhere hits every contender alike
            for program in programs:
                runs[program.name].append(launch(program, site, build))
        ours_idle = idle_wakeups(programs[0], site)
        bare_idle = idle_wakeups(programs[1], site)
    finally:
        site.close()
    rows += startup_rows(runs)
    rows.append((f"context switches of the UI process, {HIDDEN} s hidden", str(ours_idle),
                 str(bare_idle), "", "no more than the baseline"))
    rows += bridge_rows(build)
    rows += size_rows(build, root)

    print(f"\n{RUNS} runs each, interleaved; median (min–max)\n")
    print("| measure | ours | baseline | ratio | target |")
    print("|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")

    names = [p.name for p in programs if p.name != "bare page"]
    print(f"\nWhat users wait for; the site from a loopback server; rendering here: {chosen}")
    print("(bare window: GTK + WebKitGTK loading the site directly, drawing as the program chose; "
          "memory: " + runs["ours"][0]["how"] + ")")
    print(ON_SCREEN + "\n")
    for line in user_table(runs, names, {"shown": "≤ 1.10 × bare, ≤ 0.70 × Chromium",
                                          "memory": "≤ 1.05 × bare, ≤ 0.70 × Chromium",
                                          "cpu": "≤ 1.2 × bare"}):
        print(line)


if __name__ == "__main__":
    main()
