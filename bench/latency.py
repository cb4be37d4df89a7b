#!/usr/bin/env python3
"""The site's first frame under a set network round trip: the program against the bare window
loading the site directly and against Chromium's app mode.

Usage (see bench/latency.sh, which makes the namespaces and the desktop):
    latency.py BUILD_DIR [ROUND_TRIP_MS ...]
BUILD_DIR holds a build whose community address is https://music.test. Runs only in private
mount and network namespaces: it mounts a resolv.conf naming its own name server over the
system's, and adds its test authority to the system's certificate bundle, which the engine's TLS
library trusts. Chromium keeps its own trust; it is told to accept the test certificate's key.
Both mounts go away with the namespace.

Every round trip of every run starts every contender in turn, so load from elsewhere hits them
alike. QORVI_BENCH_RUNS sets the runs (7); QORVI_BENCH_AFTER_LOAD the seconds of CPU counted
after the frame (5; 0 measures the frame only). QORVI_BENCH_VARIANTS adds contenders for
comparisons, the program again with variables set or another build of it:
"label:NAME=value,NAME=value[:program];label:..."."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from urllib.parse import parse_qs, urlsplit

import process_tree
from run import BARE, PEER, Program, chromium_command, fresh_home, rendering_choice, spread
from slow_network import DelayingNameServer, DelayingProxy
from test_site import ENTRY, TestSite

HOST = "music.test"
ICONFONT_PORT = 47832  # the program's icon-font host, plain and undelayed, as in bench/run.py
SITE_PORT = 47833  # the HTTPS site behind the proxy, which listens on 443
ROUND_TRIPS = [0, 40, 150]
RUNS = int(os.environ.get("QORVI_BENCH_RUNS", "7"))
AFTER_LOAD = float(os.environ.get("QORVI_BENCH_AFTER_LOAD", "5"))
BUNDLE = Path("/etc/ssl/certs/ca-certificates.crt")


def private_namespaces():
    """Whether this process runs in the mount and network namespaces bench/latency.sh made,
    which name the ones it was started from."""
    outer = os.environ.get("QORVI_BENCH_OUTER_NAMESPACES", "").split()
    own = [os.readlink(f"/proc/self/ns/{kind}") for kind in ("mnt", "net")]
    return len(outer) == 2 and all(a != b for a, b in zip(own, outer))


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


def make_certificates(folder):
    """A test authority and the site's certificate for HOST, signed by it. Returns the paths of
    the authority, the certificate, its key and the certificate's key hash as Chromium wants it."""
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
            "/CN=qorvi bench authority", "-keyout", "ca.key", "-out", "ca.pem", cwd=folder)
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", f"/CN={HOST}", "-keyout", "site.key",
            "-out", "site.csr", cwd=folder)
    (folder / "site.ext").write_text(f"subjectAltName=DNS:{HOST}\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "site.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "2", "-extfile", "site.ext", "-out", "site.pem", cwd=folder)
    spki = subprocess.run(
        "openssl x509 -in site.pem -pubkey -noout | openssl pkey -pubin -outform der"
        " | openssl dgst -sha256 -binary | base64", shell=True, cwd=folder, check=True,
        capture_output=True, text=True).stdout.strip()
    return folder / "ca.pem", folder / "site.pem", folder / "site.key", spki


def mount_over(source, target):
    subprocess.run(["mount", "--bind", str(source), str(target)], check=True)


def launch(program, site, network, round_trip):
    """One run with a fresh profile: when the site's name was first looked up, its first
    connection opened, its document reached the server and its first frame was on screen
    (seconds from the start), then the tree's CPU after that and its memory."""
    home, env = fresh_home()
    env.update(program.env)
    first_after = lambda times, t0: min((t for t in times if t >= t0), default=float("nan")) - t0
    try:
        t0, wall0 = time.monotonic(), time.time()
        proc = subprocess.Popen(program.argv(home), env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            arrived = site.wait_for(ENTRY, t0) - t0
            seen, path = site.first("/site/frame", t0)
            shown = float(parse_qs(urlsplit(path).query)["shown"][0]) / 1000 - wall0
            names, proxy = network
            count = lambda times: sum(1 for t in times if t0 <= t <= seen)
            result = {"rtt": round_trip, "looked_up": first_after(names.asked, t0),
                      "connected": first_after(proxy.opened, t0), "arrived": arrived,
                      "shown": shown, "questions": count(names.asked),
                      "connections": count(proxy.opened)}
            if AFTER_LOAD > 0:
                before = process_tree.cpu_ticks(process_tree.descendants(proc.pid))
                time.sleep(max(0.0, seen + AFTER_LOAD - time.monotonic()))
                tree = process_tree.descendants(proc.pid)
                result["cpu"] = process_tree.cpu_seconds_between(before,
                                                                 process_tree.cpu_ticks(tree))
                result["memory"], result["how"] = process_tree.resident_memory(tree)
            return result
        finally:
            process_tree.kill_tree(proc, marker=home)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def table(runs, names, round_trip):
    col = lambda name, key: [r[key] for r in runs[name] if r["rtt"] == round_trip]
    measures = [("site's name first looked up", "looked_up", 1000, " ms"),
                ("first connection to the site opened", "connected", 1000, " ms"),
                ("site's document reached the server", "arrived", 1000, " ms"),
                ("first frame of the site", "shown", 1000, " ms"),
                ("questions for the name until the frame", "questions", 1, ""),
                ("connections to the site until the frame", "connections", 1, "")]
    if AFTER_LOAD > 0:
        measures += [("memory, whole tree, pages counted once", "memory", 2 ** -20, " MiB"),
                     (f"CPU in the {AFTER_LOAD:g} s after load", "cpu", 1000, " ms")]
    targets = {"shown": "≤ 1.00 × bare, ≤ 0.70 × Chromium" if round_trip else "≤ 1.20 × bare",
               "memory": "≤ 1.05 × bare", "cpu": "≤ 1.2 × bare"}
    others = [n for n in names if n != "ours"]
    lines = [f"\nRound trip {round_trip} ms\n",
             "| measure | " + " | ".join(names) + " | " +
             " | ".join(f"ours ÷ {n}" for n in others) + " | target |",
             "|---" * (len(names) + len(others) + 2) + "|"]
    for label, key, scale, unit in measures:
        cells = [spread(col(n, key), scale, 0) + unit for n in names]
        ratios = [f"{statistics.median(col('ours', key)) / statistics.median(col(n, key)):.3f}"
                  if unit else "" for n in others]
        lines.append(f"| {label} | " + " | ".join(cells + ratios) + f" | {targets.get(key, '')} |")
    return lines


def main():
    if not private_namespaces():
        sys.exit("latency.py mounts over system files: run it through bench/latency.sh, which "
                 "gives it mount and network namespaces of its own")
    build = Path(sys.argv[1]).resolve()
    round_trips = [int(a) for a in sys.argv[2:]] or ROUND_TRIPS
    work = Path(tempfile.mkdtemp(prefix="qorvi-latency-"))
    try:
        authority, certificate, key, spki = make_certificates(work)
        (work / "resolv.conf").write_text("nameserver 127.0.0.1\noptions timeout:5 attempts:1\n")
        mount_over(work / "resolv.conf", "/etc/resolv.conf")
        (work / "bundle.crt").write_text(BUNDLE.read_text() + authority.read_text())
        mount_over(work / "bundle.crt", BUNDLE)

        iconfont = TestSite(ICONFONT_PORT)
        site = TestSite(SITE_PORT, tls=(certificate, key, f"https://{HOST}"))
        proxy = DelayingProxy(("127.0.0.1", 443), ("127.0.0.1", SITE_PORT), 0)
        names = DelayingNameServer(("127.0.0.1", 53), HOST, "127.0.0.1", 0)
        bare = str(build / "bench/qorvi_bare_window")
        ours = str(build / "shell/qorvi")
        programs = [Program("ours", [ours]), Program(BARE, [bare, site.address])]
        for variant in filter(None, os.environ.get("QORVI_BENCH_VARIANTS", "").split(";")):
            label, settings, *program = variant.split(":", 2)
            env = dict(setting.split("=", 1) for setting in settings.split(",") if setting)
            programs.append(Program(label, [program[0] if program else ours], env))
        chromium = chromium_command()
        if chromium:
            command = [p.replace("{site}", site.address) for p in chromium]
            trust = f"--ignore-certificate-errors-spki-list={spki}"
            programs.append(Program(PEER, command + [trust]))
        try:
            runs = {p.name: [] for p in programs}
            for _ in range(RUNS):
                for round_trip in round_trips:
                    proxy.round_trip = names.round_trip = round_trip / 1000
                    for program in programs:
                        runs[program.name].append(launch(program, site, (names, proxy), round_trip))
        finally:
            for server in (names, proxy, site, iconfont):
                server.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"\n{RUNS} runs each, interleaved; median (min–max), ms from each program's start")
    print(f"The site over HTTPS as https://{HOST}, behind a proxy and a name server that each add "
          "the round trip; rendering here: " + rendering_choice(build))
    if AFTER_LOAD > 0:
        print("(memory: " + runs["ours"][0]["how"] + ")")
    for round_trip in round_trips:
        for line in table(runs, [p.name for p in programs], round_trip):
            print(line)


if __name__ == "__main__":
    main()
