#!/usr/bin/env python3
"""The REST sync benchmark's measurement, run by subsonic-sync-bench.sh
inside serve.sh (--run).

An app password is made for alice through the page; every request carries
u, a fresh salt s and t = md5(password + s), as Amperfy sends them, and asks
for XML (Amperfy's format). A sync: getArtists, then getAlbumList2
alphabeticalByName pages of 500, 4 requests in flight, until a page comes
back short, then getAlbum of every album listed, 8 in flight. The demo library
syncs ROUNDS times, then the served library grows by GENERATED songs
(tunora-sim add-generated-songs) and syncs once more, then once again with
nothing changed (the rows "again": the answers kept by the sync before);
cost per album is the sync's wall time over its albums.

Each kind of request is reported apart: getAlbumList2's full pages (PAGE
albums) apart from its short last pages (the demo library's 5 albums, and the
empty pages after the end), so a p50 is never a median over answers of very
different sizes. Each row's baseline is a static file of the same servers, of
the row's median answer size, fetched with the same number in flight: the
ratio compares the work of answering with sending as many bytes.
Fails on any answer that is not a 200 "ok" answer of the kind asked.
"""
import hashlib
import http.client
import json
import os
import secrets
import statistics
import subprocess
import sys
import threading
import time
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ElementTree
from concurrent.futures import ThreadPoolExecutor

QUICK = os.environ.get("TUNORA_BENCH_QUICK") == "1"
ROUNDS = 3 if QUICK else 10
GENERATED = int(os.environ.get("TUNORA_BENCH_SONGS", "5000" if QUICK else "50000"))
PAGE = 500
NS = "{http://subsonic.org/restapi}"

url = os.environ["TUNORA_WEB_URL"]
root = os.environ["TUNORA_SIM_ROOT"]
build = os.environ["TUNORA_BUILD_DIR"]
cgi_user = os.environ.get("TUNORA_SERVE_CGI_USER", "")
webui = url + "/3rdparty/Tunora/webUI/"
host = urllib.parse.urlparse(url)
local = threading.local()


def app_password(name="alice"):
    users = json.loads(os.environ["TUNORA_DEMO_USERS"])
    user = next(u for u in users if u["user"] == name)
    body = urllib.parse.urlencode({"user": name, "password": user["password"]}).encode()
    with urllib.request.urlopen(urllib.request.Request(webui + "login.cgi", data=body, headers={"Origin": url})) as a:
        cookie = a.headers["Set-Cookie"].split(";")[0]
    made = urllib.request.Request(webui + "app_passwords.cgi", data=b"name=sync+bench",
                                  headers={"Origin": url, "Cookie": cookie})
    with urllib.request.urlopen(made) as answer:
        return json.load(answer)["password"]


def get(path):
    """One GET on this thread's kept-alive connection: (seconds, status, body)."""
    if not hasattr(local, "connection"):
        local.connection = http.client.HTTPConnection(host.hostname, host.port, timeout=120)
    started = time.perf_counter()
    local.connection.request("GET", path)
    answer = local.connection.getresponse()
    body = answer.read()
    return time.perf_counter() - started, answer.status, body


class Sync:
    def __init__(self, password):
        self.password = password
        self.times = {}  # row -> seconds of each answer
        self.sizes = {}  # row -> bytes of each answer

    def call(self, endpoint, **params):
        salt = secrets.token_hex(6)
        token = hashlib.md5((self.password + salt).encode()).hexdigest()
        query = urllib.parse.urlencode({"u": "alice", "t": token, "s": salt, "v": "1.16.1", "c": "bench", **params})
        seconds, status, body = get(f"/rest/{endpoint}.view?{query}")
        tree = ElementTree.fromstring(body) if status == 200 else None
        if tree is None or tree.get("status") != "ok":
            raise RuntimeError(f"{endpoint} {params}: {status} {body[:300]!r}")
        row = endpoint
        if endpoint == "getAlbumList2":
            full = len(list(tree.iter(NS + "album"))) == int(params["size"])
            row = f"getAlbumList2 {'full' if full else 'short'}"
        self.times.setdefault(row, []).append(seconds)
        self.sizes.setdefault(row, []).append(len(body))
        return tree

    def run(self):
        started = time.perf_counter()
        self.call("getArtists")
        albums, offset, done = [], 0, False
        with ThreadPoolExecutor(4) as pages:
            while not done:
                batch = [pages.submit(self.call, "getAlbumList2", type="alphabeticalByName", size=PAGE,
                                      offset=offset + k * PAGE) for k in range(4)]
                offset += 4 * PAGE
                for page in batch:
                    found = [a.get("id") for a in page.result().iter(NS + "album")]
                    albums += found
                    done = done or len(found) < PAGE
        with ThreadPoolExecutor(8) as getters:
            songs = sum(getters.map(lambda i: len(list(self.call("getAlbum", id=i).iter(NS + "song"))), albums))
        self.albums = albums
        return time.perf_counter() - started, len(albums), songs

    def one_at_a_time(self, count):
        """getAlbum of the first albums listed, one request at a time: its p50."""
        times = []
        for k in range(count):
            started = time.perf_counter()
            self.call("getAlbum", id=self.albums[k % len(self.albums)])
            times.append(time.perf_counter() - started)
        return statistics.median(times)


def static_p50(count, in_flight, path):
    with ThreadPoolExecutor(in_flight) as pool:
        results = list(pool.map(lambda _: get(path), range(count)))
    if any(status != 200 for _, status, _ in results):
        raise RuntimeError("the static file did not answer 200")
    return statistics.median(seconds for seconds, _, _ in results)


class StaticFiles:
    """Static files of the sizes asked, in the served web folder, and the p50
    of each with a number in flight (the lower of two runs: the machine is
    shared)."""

    def __init__(self):
        self.folder = os.path.join(os.environ["TUNORA_WEB_DOCROOT"], "3rdparty/Tunora/webUI")
        self.kept = {}

    def p50(self, size, in_flight):
        name = f"bench-{size}.bin"
        path = os.path.join(self.folder, name)
        if not os.path.exists(path):
            with open(path, "wb") as file:
                file.write(os.urandom(size))
        key = (size, in_flight)
        if key not in self.kept:
            self.kept[key] = min(static_p50(200, in_flight, "/3rdparty/Tunora/webUI/" + name) for _ in range(2))
        return self.kept[key]


def grow():
    started = time.monotonic()
    subprocess.run([os.path.join(build, "sim", "tunora-sim"), "--root", root, "add-generated-songs", str(GENERATED)],
                   check=True, stdout=subprocess.DEVNULL)
    if cgi_user:
        subprocess.run(["chown", "-R", cgi_user + ":", root], check=True)
    return time.monotonic() - started


def main():
    password = app_password()
    demo = Sync(password)
    demo_runs = [demo.run() for _ in range(ROUNDS)]
    demo_single = demo.one_at_a_time(60)
    made = grow()
    grown = Sync(password)
    grown_runs = [grown.run()]
    grown_single = grown.one_at_a_time(60)
    # The same sync again with nothing changed: the answers kept by the first.
    again = Sync(password)
    again.run()
    static = StaticFiles()

    print(f"subsonic-sync: {GENERATED} generated songs made in {made:.1f} s; demo library synced {ROUNDS} times,"
          f" the grown one twice (again: nothing changed in between). Each p50 beside that of a static file of the row's median answer size, with as"
          f" many in flight; getAlbumList2 full: pages of {PAGE} albums, short: the last, shorter pages")
    in_flight = {"getArtists": 4, "getAlbumList2 full": 4, "getAlbumList2 short": 4, "getAlbum": 8}
    print(f"{'request':20} {'library':8} {'answers':>8} {'KB':>8} {'p50 ms':>8} {'static ms':>10} {'ratio':>6}")
    for row in in_flight:
        for library, sync in (("demo", demo), ("grown", grown), ("again", again)):
            if row not in sync.times:
                print(f"{row:20} {library:8} {0:8d}   (no answer of this kind)")
                continue
            size = int(statistics.median(sync.sizes[row]))
            p50 = statistics.median(sync.times[row]) * 1000
            floor = static.p50(size, in_flight[row]) * 1000
            print(f"{row:20} {library:8} {len(sync.times[row]):8d} {size / 1000:8.1f} {p50:8.2f} {floor:10.2f}"
                  f" {p50 / floor:6.2f}")
    demo_seconds, demo_albums, demo_songs = min(demo_runs)
    grown_seconds, grown_albums, grown_songs = grown_runs[0]
    per_demo = demo_seconds / demo_albums * 1000
    per_grown = grown_seconds / grown_albums * 1000
    print(f"sync of {demo_albums} albums ({demo_songs} songs): {demo_seconds:.2f} s, {per_demo:.2f} ms per album")
    print(f"sync of {grown_albums} albums ({grown_songs} songs): {grown_seconds:.2f} s, {per_grown:.2f} ms per album")
    print(f"getAlbum one at a time: p50 {demo_single * 1000:.2f} ms on the demo library,"
          f" {grown_single * 1000:.2f} ms grown ({grown_single / demo_single:.2f});"
          f" 8 in flight: {statistics.median(grown.times['getAlbum']) / statistics.median(demo.times['getAlbum']):.2f}"
          " (the demo library's 5 albums never fill 8)")
    print(f"cost per album, grown / demo: {per_grown / per_demo:.2f} (goal: at most 1.2)")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except RuntimeError as error:
        print(f"subsonic-sync: {error}", file=sys.stderr)
        sys.exit(1)
