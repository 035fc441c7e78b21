#!/usr/bin/env python3
"""The catalogue benchmark's measurement, run by catalog-bench.sh inside
serve.sh (--run): browse, search and queue.cgi on the 11-song demo library
and on a copy of it grown by 50,000 generated songs, one request at a time.

Each request runs the CGI program itself, as lighttpd would (same
environment, the session of a login made through the server), so that its
time from start to exit and its peak memory (the child's maximum resident
set) are the program's own. The two libraries take turns request by request,
so both see the same machine; the demo library is the baseline of the ratio.
Fails on any answer that is not 200 or not the answer asked for.
"""
import json
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

QUICK = os.environ.get("TUNORA_BENCH_QUICK") == "1"
ROUNDS = 5 if QUICK else 30
GENERATED = int(os.environ.get("TUNORA_BENCH_SONGS", "50000"))

url = os.environ["TUNORA_WEB_URL"]
demo_root = os.environ["TUNORA_SIM_ROOT"]
build = os.environ["TUNORA_BUILD_DIR"]
cgi_user = os.environ.get("TUNORA_SERVE_CGI_USER", "")
programs = os.path.join(build, "web", "cgi")
api = url + "/3rdparty/Tunora/webUI/"


def login(user, password):
    body = urllib.parse.urlencode({"user": user, "password": password}).encode()
    request = urllib.request.Request(api + "login.cgi", data=body, headers={"Origin": url})
    with urllib.request.urlopen(request) as answer:
        cookie = answer.headers["Set-Cookie"]
    return cookie.split(";")[0]


def grown_copy():
    """The demo appliance's copy with GENERATED more shared songs: the same
    users (and so the same session), files and covers."""
    root = demo_root + "-grown"
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    for name in os.listdir(demo_root):
        if name.startswith("appliance.db"):
            continue
        source = os.path.join(demo_root, name)
        if os.path.isdir(source):
            shutil.copytree(source, os.path.join(root, name), symlinks=True)
    with sqlite3.connect(os.path.join(demo_root, "appliance.db")) as source, sqlite3.connect(
        os.path.join(root, "appliance.db")
    ) as target:
        source.backup(target)
    started = time.monotonic()
    subprocess.run(
        [os.path.join(build, "sim", "tunora-sim"), "--root", root, "add-generated-songs", str(GENERATED)],
        check=True, stdout=subprocess.DEVNULL)
    made = time.monotonic() - started
    if cgi_user:
        subprocess.run(["chown", "-R", cgi_user + ":", root], check=True)
    return root, made


def main():
    users = json.loads(os.environ["TUNORA_DEMO_USERS"])
    alice = next(u for u in users if u["user"] == "alice")
    cookie = login("alice", alice["password"])
    grown, made = grown_copy()
    print(f"catalog: {GENERATED} generated songs made in {made:.1f} s; {ROUNDS} rounds, one request at a time")

    songs = json.loads(os.environ["TUNORA_DEMO_SONGS"])
    demo_ids = [s["id"] for s in songs]
    # 20 ids: on the demo library its songs in turn, on the grown one shared
    # songs spread over all of it, both with the demo's personal songs.
    personal = [i for i in demo_ids if i.startswith("PersonalLibrary_")][:2]
    demo_queue = (demo_ids * 20)[:18] + personal
    grown_queue = [str(1 + k * (GENERATED // 18)) for k in range(18)] + personal
    joined = "_VANOSPTR_".join
    total = {demo_root: len(demo_ids), grown: len(demo_ids) + GENERATED}
    cases = [
        ("browse albums", "browse.cgi", lambda r: "by=musiclib_music_album", None),
        ("browse artists", "browse.cgi", lambda r: "by=musiclib_music_aa", None),
        ("browse all songs", "browse.cgi", lambda r: "by=musiclib_music_all", None),
        ("browse page at 80%", "browse.cgi", lambda r: f"by=musiclib_music_all&offset={total[r] * 4 // 5}", None),
        ("search \"night\"", "search.cgi", lambda r: "q=night", None),
        ("queue of 20 ids", "queue.cgi", lambda r: "",
         lambda r: "ids=" + urllib.parse.quote(joined(demo_queue if r == demo_root else grown_queue))),
    ]
    results = {}
    for round_ in range(ROUNDS):
        for name, program, query, body in cases:
            roots = (demo_root, grown) if round_ % 2 == 0 else (grown, demo_root)
            for root in roots:
                command = [program, query(root), body(root) if body else None]
                seconds, peak, status, text = measure(root, cookie, *command)
                if not status.endswith("200 OK") or not answered(program, json.loads(text or b"null")):
                    print(f"catalog: {name} on {root}: {status} {text[:300]!r}", file=sys.stderr)
                    return 1
                results.setdefault((name, root), []).append((seconds, peak))
    print(f"{'':22} {'11 songs ms':>12} {'50k ms':>9} {'ratio':>6} {'11 songs KiB':>13} {'50k KiB':>9} {'ratio':>6}")
    worst = 0.0
    for name, *_ in cases:
        small, large = results[(name, demo_root)], results[(name, grown)]
        t_small = statistics.median(s for s, _ in small) * 1000
        t_large = statistics.median(s for s, _ in large) * 1000
        m_small = max(p for _, p in small)
        m_large = max(p for _, p in large)
        worst = max(worst, t_large / t_small, m_large / m_small)
        print(f"{name:22} {t_small:12.2f} {t_large:9.2f} {t_large / t_small:6.2f} {m_small:13d} {m_large:9d}"
              f" {m_large / m_small:6.2f}")
    print(f"largest ratio: {worst:.2f} (goal: at most 2)")
    shutil.rmtree(grown, ignore_errors=True)
    return 0


def answered(program, body):
    """Whether an answer holds what was asked: a full queue, a page of items, matches."""
    if not isinstance(body, dict):
        return False
    if program == "queue.cgi":
        return len(body.get("items", [])) == 20
    if program == "search.cgi":
        return len(body.get("songs", [])) > 0
    return len(body.get("items", [])) > 0


def measure(root, cookie, program, query, body):
    """One run of a program: (seconds, peak KiB, status line, body)."""
    host = urllib.parse.urlparse(url).netloc
    env = {
        "PATH": os.environ["PATH"], "GATEWAY_INTERFACE": "CGI/1.1", "SERVER_PROTOCOL": "HTTP/1.1",
        "REQUEST_METHOD": "POST" if body is not None else "GET", "QUERY_STRING": query,
        "REMOTE_ADDR": "127.0.0.1", "HTTP_HOST": host, "SCRIPT_NAME": "/3rdparty/Tunora/webUI/" + program,
        "HTTP_COOKIE": cookie, "TUNORA_SIM_ROOT": root, "TUNORA_CGI_USER": cgi_user,
        "TUNORA_WEB_STATE_DIR": os.environ["TUNORA_WEB_STATE_DIR"],
    }
    data = body.encode() if body is not None else b""
    if body is not None:
        env.update({"HTTP_ORIGIN": url, "CONTENT_LENGTH": str(len(data)),
                    "CONTENT_TYPE": "application/x-www-form-urlencoded"})
    # GNU time's own small process starts the program: a child of this
    # one would carry Python's peak memory over its exec.
    with tempfile.NamedTemporaryFile("r") as peak:
        started = time.perf_counter()
        child = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name, os.path.join(programs, program)],
                               env=env, input=data, stdout=subprocess.PIPE)
        seconds = time.perf_counter() - started
        kib = int(peak.read().split()[-1])
    head, _, text = child.stdout.partition(b"\r\n\r\n")
    status = head.split(b"\r\n")[0].decode(errors="replace")
    return seconds, kib, status, text


if __name__ == "__main__":
    sys.exit(main())
