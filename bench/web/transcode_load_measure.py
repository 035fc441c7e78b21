#!/usr/bin/env python3
"""The transcode load benchmark's measurement, run by transcode-load-bench.sh
inside serve.sh (--run).

alice streams the longest demo song at maxBitRate=32 from timeOffset=1 on 8
threads, one request after another (a refusal, a subsonic-response, counts and is asked
again a second later); bob pings on one connection. bob's ping p50 alone, then under
that load, and their ratio; how many of alice's streams were answered and
how many refused.
"""
import json
import os
import statistics
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import subsonic_sync_measure as served  # noqa: E402  (the served run's address and app passwords)

QUICK = os.environ.get("TUNORA_BENCH_QUICK") == "1"
PINGS = 100 if QUICK else 400
STREAMS = 8


def rest(key, name, extra=""):
    return f"/rest/{name}.view?v=1.16.1&c=bench&f=json&apiKey={urllib.parse.quote(key)}{extra}"


def ping_p50(key):
    seconds = []
    for _ in range(PINGS):
        took, status, body = served.get(rest(key, "ping"))
        if status != 200 or json.loads(body)["subsonic-response"]["status"] != "ok":
            raise SystemExit(f"transcode-load: a ping failed: {status} {body[:200]!r}")
        seconds.append(took)
    return statistics.median(seconds)


def main():
    alice = served.app_password("alice")
    bob = served.app_password("bob")
    _, _, body = served.get(rest(alice, "search3", "&query=&songCount=100&artistCount=0&albumCount=0"))
    songs = json.loads(body)["subsonic-response"]["searchResult3"]["song"]
    song = max((s for s in songs if s.get("bitRate", 0) > 32), key=lambda s: s.get("duration", 0))
    path = rest(alice, "stream", f"&id={urllib.parse.quote(song['id'])}&maxBitRate=32&timeOffset=1")

    alone = ping_p50(bob)
    stop = threading.Event()
    counts = {"answered": 0, "refused": 0}
    lock = threading.Lock()

    def stream():
        while not stop.is_set():
            _, status, body = served.get(path)
            # A refusal is a subsonic-response; an answer is MP3.
            refused = body[:1] == b"{"
            if status != 200:
                raise SystemExit(f"transcode-load: a stream answered {status}")
            with lock:
                counts["refused" if refused else "answered"] += 1
            # A refused app tries again a little later, not at once.
            if refused:
                stop.wait(1)

    threads = [threading.Thread(target=stream, daemon=True) for _ in range(STREAMS)]
    for thread in threads:
        thread.start()
    time.sleep(1)
    loaded = ping_p50(bob)
    stop.set()
    for thread in threads:
        thread.join(timeout=120)
    print(f"transcode-load: {STREAMS} streams of \"{song['title']}\" ({song.get('duration', 0)} s) at 32 kbit/s"
          f" by one user, {PINGS} pings by another")
    print(f"transcode-load: ping p50 alone {alone * 1000:.2f} ms, under the streams {loaded * 1000:.2f} ms,"
          f" ratio {loaded / alone:.2f}; streams answered {counts['answered']}, refused {counts['refused']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
