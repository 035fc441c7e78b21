#!/usr/bin/env python3
"""The cover benchmark's measurement, run by cover-bench.sh inside serve.sh
(--run): one demo song's cover through getcover.cgi, as it is (the
baseline), scaled with an empty cache folder (every picture decoded and
scaled), and scaled from the cache, at a list's size and a player's; and a
song planted with a flat 8192x4096 PNG (about 210 KB), which the scaler
refuses from its header: it should cost what the plain answer costs.

Each request runs the CGI program itself, as lighttpd would, so its time
from start to exit and its peak memory (the child's maximum resident set)
are the program's own. The cases take turns request by request, so all see
the same machine. Fails on an answer that is not 200 or not a picture.
"""
import json
import os
import pwd
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
import zlib

ROUNDS = 5 if os.environ.get("TUNORA_BENCH_QUICK") == "1" else 40

url = os.environ["TUNORA_WEB_URL"]
build = os.environ["TUNORA_BUILD_DIR"]
cgi_user = os.environ.get("TUNORA_SERVE_CGI_USER", "")
program = os.path.join(build, "web", "cgi", "getcover.cgi")


def login(user, password):
    body = urllib.parse.urlencode({"user": user, "password": password}).encode()
    request = urllib.request.Request(url + "/3rdparty/Tunora/webUI/login.cgi", data=body,
                                     headers={"Origin": url})
    with urllib.request.urlopen(request) as answer:
        return answer.headers["Set-Cookie"].split(";")[0]


def flat_png(width, height):
    """A black 8-bit grey PNG: its rows of zeros compress to almost nothing."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = zlib.compressobj(9)
    row = bytes(1 + width)
    idat = b"".join(rows.compress(row) for _ in range(height)) + rows.flush()
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def planted_song(demo_path, picture):
    """A copy of a demo song in the shared library whose tag holds only picture, added to the appliance."""
    with open(demo_path, "rb") as song:
        audio = song.read()
    if audio[:3] == b"ID3":
        size = audio[6] << 21 | audio[7] << 14 | audio[8] << 7 | audio[9]
        audio = audio[10 + size:]
    body = b"\0image/png\0\x03\0" + picture
    frame = b"APIC" + struct.pack(">I", len(body)) + b"\0\0" + body
    size = len(frame)
    tag = b"ID3\x03\0\0" + bytes([size >> 21 & 127, size >> 14 & 127, size >> 7 & 127, size & 127]) + frame
    path = os.path.join(os.environ["TUNORA_SIM_ROOT"], "music", "shared", "planted-flat-picture.mp3")
    with open(path, "wb") as out:
        out.write(tag + audio)
    tool = os.path.join(os.environ["TUNORA_BUILD_DIR"], "sim", "tunora-sim")
    # The tool runs as this process: the CGI account may not enter a clone
    # below a private folder. The appliance is the CGI account's again
    # afterwards, its database and every file SQLite adds beside it, as
    # serve.sh leaves it.
    added = subprocess.run([tool, "--root", os.environ["TUNORA_SIM_ROOT"], "add-song", path, "--title", "Planted"],
                           check=True, stdout=subprocess.PIPE, text=True).stdout
    account = pwd.getpwnam(cgi_user) if cgi_user else None
    if account:
        for folder, _, files in os.walk(os.environ["TUNORA_SIM_ROOT"]):
            for name in [folder] + [os.path.join(folder, f) for f in files]:
                os.lchown(name, account.pw_uid, account.pw_gid)
    return added.split()[-1]


def state_folder(path):
    """A fresh state folder for the programs, as serve.sh makes theirs: the CGI account's, mode 0700."""
    os.mkdir(path, 0o700)
    os.chmod(path, 0o700)
    if cgi_user:
        shutil.chown(path, user=cgi_user)
    return path


def measure(cookie, song, query, state):
    """One run: (seconds, peak KiB, status line, content type, body)."""
    env = {
        "PATH": os.environ["PATH"], "GATEWAY_INTERFACE": "CGI/1.1", "SERVER_PROTOCOL": "HTTP/1.1",
        "REQUEST_METHOD": "GET", "QUERY_STRING": query, "PATH_INFO": f"/ebdart/{song}.jpg",
        "REMOTE_ADDR": "127.0.0.1", "HTTP_HOST": urllib.parse.urlparse(url).netloc,
        "SCRIPT_NAME": "/3rdparty/Tunora/webUI/getcover.cgi", "HTTP_COOKIE": cookie,
        "TUNORA_SIM_ROOT": os.environ["TUNORA_SIM_ROOT"], "TUNORA_CGI_USER": cgi_user,
        "TUNORA_WEB_STATE_DIR": state,
    }
    # GNU time's own small process starts the program: a child of this one
    # would carry Python's peak memory over its exec.
    with tempfile.NamedTemporaryFile("r") as peak:
        started = time.perf_counter()
        child = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name, program], env=env,
                               stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        seconds = time.perf_counter() - started
        kib = int(peak.read().split()[-1])
    head, _, body = child.stdout.partition(b"\r\n\r\n")
    lines = head.decode(errors="replace").split("\r\n")
    kind = next((line.split(":", 1)[1].strip() for line in lines if line.lower().startswith("content-type:")), "")
    return seconds, kib, lines[0], kind, body


def main():
    users = json.loads(os.environ["TUNORA_DEMO_USERS"])
    alice = next(u for u in users if u["user"] == "alice")
    cookie = login("alice", alice["password"])
    demo = next(s for s in json.loads(os.environ["TUNORA_DEMO_SONGS"]) if s["cover"] and s["library"] == "shared")
    song = demo["id"]
    planted = planted_song(demo["path"], flat_png(8192, 4096))
    # The cover cache lies in the programs' state folder: a fresh one for
    # every cold run (this /tmp is serve.sh's private one).
    warm = state_folder("/tmp/cover-bench-warm." + os.urandom(6).hex())
    print(f"cover: song {song}'s cover, {ROUNDS} rounds, one request at a time")
    cases = [("as it is", song, "", None)]
    # Both below the demo covers' 320 px, so both are scaled.
    for size in (96, 256):
        cases += [(f"size={size}, empty cache", song, f"size={size}", "cold"),
                  (f"size={size}, cached", song, f"size={size}", warm)]
    # Refused from its header: the default picture, nothing decoded.
    refused = "planted 8192x4096 PNG, size=96"
    cases += [(refused, planted, "size=96", "cold")]
    results = {}
    for round_ in range(ROUNDS + 1):
        for name, which, query, cache in cases:
            folder = state_folder("/tmp/cover-bench-cold." + os.urandom(6).hex()) if cache == "cold" else warm
            seconds, peak, status, kind, body = measure(cookie, which, query, folder)
            if cache == "cold":
                shutil.rmtree(folder, ignore_errors=True)
            if (not status.endswith("200 OK") or not kind.startswith("image/") or not body or
                    (name == refused) != (kind == "image/svg+xml")):
                print(f"cover: {name}: {status} {kind} {body[:200]!r}", file=sys.stderr)
                return 1
            # The first round fills the warm cache.
            if round_ > 0:
                results.setdefault(name, []).append((seconds, peak))
    base = statistics.median(s for s, _ in results["as it is"])
    base_peak = max(p for _, p in results["as it is"])
    print(f"{'':32} {'ms':>8} {'ratio':>6} {'peak KiB':>9} {'ratio':>6}")
    for name, *_ in cases:
        ms = statistics.median(s for s, _ in results[name])
        peak = max(p for _, p in results[name])
        print(f"{name:32} {ms * 1000:8.2f} {ms / base:6.2f} {peak:9d} {peak / base_peak:6.2f}")
    shutil.rmtree(warm, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
