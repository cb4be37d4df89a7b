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

Each round trip is measured in four settings: the site speaking HTTP/2 (offered in the TLS
handshake, as real sites do) or only HTTP/1.1, and the programs' name look-ups going straight to
the delaying name server or through a caching resolver in front of it, as on a desktop. The
cache starts empty for every run. Every run starts every contender in every setting in turn, so
load from elsewhere hits them alike.

QORVI_BENCH_RUNS sets the runs (7); QORVI_BENCH_AFTER_LOAD the seconds of CPU counted after the
frame (5; 0 measures the frame only), in the setting the targets name (HTTP/2 with the cache):
the other settings measure the frame only. QORVI_BENCH_SETTINGS picks settings by key
(h2-cache,h2,h1-cache,h1). QORVI_BENCH_SMOKE=1 runs each contender once in each setting,
briefly, at 40 ms unless round trips are given (bench/smoke.sh): the figures then show that the
benchmark runs, not what it measures. QORVI_BENCH_CPUS runs the contenders and the desktop on
those processors only, the benchmark's servers and probes on the others (bench/run.py).
QORVI_BENCH_VARIANTS adds contenders for comparisons, the
program again with variables set or another build of it:
"label:NAME=value,NAME=value[:program];label:..."."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from collections import Counter
from pathlib import Path
from urllib.parse import parse_qs, urlsplit

import process_tree
from run import (BARE, ON_SCREEN, PEER, Program, ScreenWatch, chromium_command, fresh_home,
                 pin_harness, rendering_choice, spread)
from slow_network import CachingResolver, DelayingNameServer, DelayingProxy
from test_site import ENTRY, TestSite

HOST = "music.test"
ICONFONT_PORT = 47832  # the program's icon-font host, plain and undelayed, as in bench/run.py
SITE_PORT = 47833  # the HTTPS site behind the proxy, which listens on 443
NAME_SERVER = ("127.0.0.1", 53)  # the delaying one, the network's
CACHE = ("127.0.0.53", 53)  # where systemd-resolved's stub listens on a desktop
SMOKE = os.environ.get("QORVI_BENCH_SMOKE") == "1"
ROUND_TRIPS = [40] if SMOKE else [0, 40, 150]
RUNS = 1 if SMOKE else int(os.environ.get("QORVI_BENCH_RUNS", "7"))
AFTER_LOAD = 1.0 if SMOKE else float(os.environ.get("QORVI_BENCH_AFTER_LOAD", "5"))
BUNDLE = Path("/etc/ssl/certs/ca-certificates.crt")


class Setting:
    def __init__(self, key, label, http2, cache):
        self.key, self.label, self.http2, self.cache = key, label, http2, cache


SETTINGS = [Setting("h2-cache", "HTTP/2, caching resolver", True, True),
            Setting("h2", "HTTP/2, no cache", True, False),
            Setting("h1-cache", "HTTP/1.1, caching resolver", False, True),
            Setting("h1", "HTTP/1.1, no cache", False, False)]
TARGETED = "h2-cache"  # the setting the targets are set in, where CPU and memory are measured


def chosen_settings():
    keys = os.environ.get("QORVI_BENCH_SETTINGS", "").split(",")
    keys = [k.strip() for k in keys if k.strip()]
    unknown = set(keys) - {s.key for s in SETTINGS}
    if unknown:
        sys.exit(f"unknown settings {', '.join(sorted(unknown))}: choose among "
                 + ", ".join(s.key for s in SETTINGS))
    return [s for s in SETTINGS if not keys or s.key in keys]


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


class Network:
    """The benchmark's network: the site behind the delaying proxy, the delaying name server,
    the caching resolver in front of it, and the resolv.conf that names one of the two."""

    def __init__(self, site, proxy, names, resolver, resolv_conf):
        self.site, self.proxy, self.names = site, proxy, names
        self.resolver, self.resolv_conf = resolver, resolv_conf

    def set(self, setting, round_trip):
        """Readies the network for a run in `setting`: the protocols the site offers, where the
        programs' look-ups go, an empty cache."""
        self.proxy.round_trip = self.names.round_trip = round_trip / 1000
        self.site.http2 = setting.http2
        server = CACHE[0] if setting.cache else NAME_SERVER[0]
        self.resolv_conf.write_text(f"nameserver {server}\noptions timeout:5 attempts:1\n")
        if setting.cache:
            self.resolver.forget()


def launch(program, network, setting, round_trip, build):
    """One run with a fresh profile: when the site's name was first asked of the network, its
    first connection opened, its document reached the server, its content was first on screen
    and its script reported its first frame (seconds from the start), then, in the targets'
    setting, the tree's CPU after that and its memory."""
    network.set(setting, round_trip)
    site, names, proxy = network.site, network.names, network.proxy
    home, env = fresh_home()
    env.update(program.env)
    first_after = lambda times, t0: min((t for t in times if t >= t0), default=float("nan")) - t0
    try:
        t0, wall0 = time.monotonic(), time.time()
        proc = subprocess.Popen(program.argv(home), env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        watch = ScreenWatch(build, proc.pid)
        try:
            arrived, _, protocol = site.first(ENTRY, t0)
            seen, path, _ = site.first("/site/frame", t0)
            reported = float(parse_qs(urlsplit(path).query)["shown"][0]) / 1000 - wall0
            shown = watch.seen() - t0
            count = lambda times: sum(1 for t in times if t0 <= t <= seen)
            result = {"rtt": round_trip, "setting": setting.key,
                      "looked_up": first_after(names.asked, t0),
                      "connected": first_after(proxy.opened, t0), "arrived": arrived - t0,
                      "shown": shown, "reported": reported, "drawing": shown - (arrived - t0),
                      "questions": count(names.asked),
                      "connections": count(proxy.opened), "protocol": protocol}
            if AFTER_LOAD > 0 and setting.key == TARGETED:
                before = process_tree.cpu_ticks(process_tree.descendants(proc.pid))
                time.sleep(max(0.0, seen + AFTER_LOAD - time.monotonic()))
                tree = process_tree.descendants(proc.pid)
                result["cpu"] = process_tree.cpu_seconds_between(before,
                                                                 process_tree.cpu_ticks(tree))
                result["memory"], result["how"] = process_tree.resident_memory(tree)
            return result
        finally:
            watch.close()
            process_tree.kill_tree(proc, marker=home)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def median_ratio(ours, other):
    base = statistics.median(other) if other else 0
    return f"{statistics.median(ours) / base:.3f}" if ours and base else "–"


def summary(runs, names, round_trips, settings):
    """The site's first frame in every setting, one line each, with the ratios the targets use."""
    col = lambda name, rtt, key: [r["shown"] for r in runs[name]
                                  if r["rtt"] == rtt and r["setting"] == key]
    lines = ["\nThe site's first frame on screen, ms from each program's start\n",
             "| round trip | setting | " + " | ".join(names) +
             f" | ours ÷ {BARE} | ours ÷ {PEER} |", "|---" * (len(names) + 4) + "|"]
    for rtt in round_trips:
        for setting in settings:
            cells = [spread(col(n, rtt, setting.key), 1000, 0) for n in names]
            ratios = [median_ratio(col("ours", rtt, setting.key), col(other, rtt, setting.key))
                      for other in (BARE, PEER)]
            lines.append(f"| {rtt} ms | {setting.label} | " + " | ".join(cells + ratios) + " |")
    return lines


def table(runs, names, round_trip, setting):
    col = lambda name, key: [r[key] for r in runs[name]
                             if r["rtt"] == round_trip and r["setting"] == setting.key and key in r]
    measures = [("site's name first asked of the network", "looked_up", 1000, " ms"),
                ("first connection to the site opened", "connected", 1000, " ms"),
                ("site's document reached the server", "arrived", 1000, " ms"),
                ("first frame of the site, on screen", "shown", 1000, " ms"),
                ("the site's own report of its first frame", "reported", 1000, " ms"),
                ("from the site's document reaching the server to its first frame on screen",
                 "drawing", 1000, " ms"),
                ("questions for the name reaching the network until the frame", "questions", 1, ""),
                ("connections to the site until the frame", "connections", 1, "")]
    if col("ours", "cpu"):
        measures += [("memory, whole tree, pages counted once", "memory", 2 ** -20, " MiB"),
                     (f"CPU in the {AFTER_LOAD:g} s after load", "cpu", 1000, " ms")]
    targets = {"shown": "≤ 1.00 × bare, ≤ 1.00 × Chromium" if round_trip else "",
               "memory": "≤ 1.05 × bare", "cpu": "≤ 1.2 × bare"}
    if setting.key != TARGETED:
        targets = {}
    others = [n for n in names if n != "ours"]
    lines = [f"\nRound trip {round_trip} ms, {setting.label}\n",
             "| measure | " + " | ".join(names) + " | " +
             " | ".join(f"ours ÷ {n}" for n in others) + " | target |",
             "|---" * (len(names) + len(others) + 2) + "|"]
    for label, key, scale, unit in measures:
        cells = [spread(col(n, key), scale, 0) + unit if col(n, key) else "–" for n in names]
        ratios = [median_ratio(col("ours", key), col(n, key)) if unit else "" for n in others]
        lines.append(f"| {label} | " + " | ".join(cells + ratios) + f" | {targets.get(key, '')} |")
    spoken = [", ".join(f"{p} ×{c}" for p, c in Counter(col(n, "protocol")).most_common())
              for n in names]
    lines.append("| site's document served over | " + " | ".join(spoken) +
                 " |" * (len(others) + 2))
    return lines


def main():
    if not private_namespaces():
        sys.exit("latency.py mounts over system files: run it through bench/latency.sh, which "
                 "gives it mount and network namespaces of its own")
    pin_harness()
    build = Path(sys.argv[1]).resolve()
    round_trips = [int(a) for a in sys.argv[2:]] or ROUND_TRIPS
    settings = chosen_settings()
    chromium = chromium_command()
    work = Path(tempfile.mkdtemp(prefix="qorvi-latency-"))
    try:
        authority, certificate, key, spki = make_certificates(work)
        resolv_conf = work / "resolv.conf"
        resolv_conf.write_text(f"nameserver {NAME_SERVER[0]}\n")
        mount_over(resolv_conf, "/etc/resolv.conf")
        (work / "bundle.crt").write_text(BUNDLE.read_text() + authority.read_text())
        mount_over(work / "bundle.crt", BUNDLE)

        iconfont = TestSite(ICONFONT_PORT)
        site = TestSite(SITE_PORT, tls=(certificate, key, f"https://{HOST}"))
        proxy = DelayingProxy(("127.0.0.1", 443), ("127.0.0.1", SITE_PORT), 0)
        name_server = DelayingNameServer(NAME_SERVER, HOST, "127.0.0.1", 0)
        resolver = CachingResolver(CACHE, NAME_SERVER)
        network = Network(site, proxy, name_server, resolver, resolv_conf)
        bare = str(build / "bench/qorvi_bare_window")
        ours = str(build / "shell/qorvi")
        programs = [Program("ours", [ours]), Program(BARE, [bare, site.address])]
        for variant in filter(None, os.environ.get("QORVI_BENCH_VARIANTS", "").split(";")):
            label, values, *program = variant.split(":", 2)
            env = dict(value.split("=", 1) for value in values.split(",") if value)
            programs.append(Program(label, [program[0] if program else ours], env))
        command = [p.replace("{site}", site.address) for p in chromium]
        trust = f"--ignore-certificate-errors-spki-list={spki}"
        programs.append(Program(PEER, command + [trust]))
        try:
            runs = {p.name: [] for p in programs}
            for _ in range(RUNS):
                for round_trip in round_trips:
                    for setting in settings:
                        for program in programs:
                            runs[program.name].append(
                                launch(program, network, setting, round_trip, build))
        finally:
            for server in (resolver, name_server, proxy, site, iconfont):
                server.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    labels = [p.name for p in programs]
    print(f"\n{RUNS} runs each, interleaved; median (min–max), ms from each program's start")
    print(f"The site over HTTPS as https://{HOST}, behind a proxy and a name server that each add "
          "the round trip; the caching resolver: dnsmasq, empty at each start; rendering here: "
          + rendering_choice(build))
    print(ON_SCREEN)
    measured = [r for r in runs["ours"] if "how" in r]
    if measured:
        print("(memory: " + measured[0]["how"] + ")")
    for line in summary(runs, labels, round_trips, settings):
        print(line)
    for round_trip in round_trips:
        for setting in settings:
            for line in table(runs, labels, round_trip, setting):
                print(line)


if __name__ == "__main__":
    main()
