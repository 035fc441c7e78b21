#!/usr/bin/env python3
"""The worker memory benchmark's measurement, run by worker-memory-bench.sh
inside serve.sh (--run): each program the page calls often, started as one
FastCGI worker on a socket of its own, answers the same request over and
over; its resident memory and open descriptors after 1,000 requests are the
baseline, and after the last (100,000; 3,000 with --quick; 10,000 of covers
scaled afresh) they must stay within 1.2 times and equal. The requests go straight to the worker
(worker_memory, a small FastCGI client), not through the web servers.
Fails on any answer that is not 200 or 206 and on a figure past its bound.
"""
import json
import os
import shutil
import subprocess
import sys
import urllib.parse
import urllib.request

QUICK = os.environ.get("TUNORA_BENCH_QUICK") == "1"
REQUESTS = 3000 if QUICK else 100000
# A cover scaled afresh each time costs milliseconds: fewer of those.
SCALED_REQUESTS = 2000 if QUICK else 10000
BASELINE = 1000
BOUND = 1.2

url = os.environ["TUNORA_WEB_URL"]
build = os.environ["TUNORA_BUILD_DIR"]
programs = os.path.join(build, "web", "cgi")
driver = os.path.join(build, "bench", "web", "worker_memory")
host = urllib.parse.urlparse(url).netloc


def login(user, password):
    body = urllib.parse.urlencode({"user": user, "password": password}).encode()
    request = urllib.request.Request(url + "/3rdparty/Tunora/webUI/login.cgi", data=body, headers={"Origin": url})
    with urllib.request.urlopen(request) as answer:
        return answer.headers["Set-Cookie"].split(";")[0]


def uncached_state_folder():
    """A state folder for the programs whose cover cache cannot be used (a
    plain file where its folder goes), so every cover is scaled afresh."""
    path = "/tmp/worker-memory-state." + os.urandom(6).hex()
    os.mkdir(path, 0o700)
    open(os.path.join(path, "covers"), "w").close()
    user = os.environ.get("TUNORA_SERVE_CGI_USER", "")
    if user:
        for name in (path, os.path.join(path, "covers")):
            shutil.chown(name, user=user)
    return path


def measure(program, variables, requests, settings):
    """[(requests, rss KiB, fds)] at the checkpoints."""
    env = {"PATH": os.environ["PATH"]}
    for name in ("TUNORA_SIM_ROOT", "TUNORA_WEB_STATE_DIR"):
        env[name] = os.environ[name]
    env["TUNORA_CGI_USER"] = os.environ.get("TUNORA_SERVE_CGI_USER", "")
    env.update(settings)
    checkpoints = sorted({BASELINE, 10000 if requests >= 10000 else requests, requests})
    command = [driver, os.path.join(programs, program), str(requests)] + [str(c) for c in checkpoints] + ["--"]
    command += [f"{name}={value}" for name, value in variables.items()]
    run = subprocess.run(command, env=env, stdout=subprocess.PIPE, text=True)
    if run.returncode != 0:
        raise SystemExit(f"worker-memory: {program} failed")
    return [tuple(int(x) for x in line.split()) for line in run.stdout.split("\n") if line.strip()]


def main():
    users = json.loads(os.environ["TUNORA_DEMO_USERS"])
    alice = next(u for u in users if u["user"] == "alice")
    cookie = login("alice", alice["password"])
    songs = json.loads(os.environ["TUNORA_DEMO_SONGS"])
    song = next(s["id"] for s in songs if s["cover"] and s["library"] == "shared")
    ids = "_VANOSPTR_".join(str(s["id"]) for s in songs if s["library"] == "shared")
    base = {
        "GATEWAY_INTERFACE": "CGI/1.1", "SERVER_PROTOCOL": "HTTP/1.1", "REQUEST_METHOD": "GET",
        "REMOTE_ADDR": "127.0.0.1", "HTTP_HOST": host, "HTTP_COOKIE": cookie, "QUERY_STRING": "",
    }
    post = dict(base, REQUEST_METHOD="POST", CONTENT_TYPE="application/x-www-form-urlencoded",
                HTTP_ORIGIN=url)
    cases = [
        ("session check", "session.cgi", dict(base)),
        ("root menu", "menu.cgi", dict(base, QUERY_STRING="menu=root")),
        ("album list", "browse.cgi", dict(base, QUERY_STRING="by=musiclib_music_album")),
        ("search", "search.cgi", dict(base, QUERY_STRING="q=a")),
        ("queue", "queue.cgi", dict(post, REQUEST_BODY="ids=" + urllib.parse.quote(ids))),
        ("64 KiB range", "stream.cgi", dict(base, QUERY_STRING=f"id={song}", HTTP_RANGE="bytes=0-65535")),
        ("cached cover", "getcover.cgi", dict(base, QUERY_STRING="size=64", PATH_INFO=f"/ebdart/{song}.jpg")),
        ("embedded cover", "getcover.cgi", dict(base, PATH_INFO=f"/ebdart/{song}.jpg")),
        ("scaled cover", "getcover.cgi", dict(base, QUERY_STRING="size=64", PATH_INFO=f"/ebdart/{song}.jpg"),
         SCALED_REQUESTS, {"TUNORA_WEB_STATE_DIR": uncached_state_folder()}),
    ]
    print(f"worker-memory: one FastCGI worker per program, {REQUESTS} requests each ({SCALED_REQUESTS} of "
          f"covers scaled afresh); resident KiB and open descriptors after {BASELINE} and after the last")
    print(f"worker-memory: {'request':<14} {'KiB@1k':>8} {'KiB@10k':>8} {'KiB@end':>8} {'ratio':>6} "
          f"{'fds@1k':>6} {'fds@end':>7}")
    failed = []
    for name, program, variables, *more in cases:
        requests = more[0] if more else REQUESTS
        points = {p[0]: p for p in measure(program, variables, requests, more[1] if more else {})}
        first, last = points[BASELINE], points[requests]
        middle = points.get(10000, last)
        ratio = last[1] / first[1]
        print(f"worker-memory: {name:<14} {first[1]:>8} {middle[1]:>8} {last[1]:>8} {ratio:>6.3f} "
              f"{first[2]:>6} {last[2]:>7}", flush=True)
        if ratio > BOUND or last[2] != first[2]:
            failed.append(name)
    if failed:
        print("worker-memory: not flat: " + ", ".join(failed))
        sys.exit(1)
    print(f"worker-memory: every worker within {BOUND}x its memory at {BASELINE} requests, descriptors equal")


main()
