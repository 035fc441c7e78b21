#!/usr/bin/env python3
"""Slow phones for the load benchmark (measure.sh): COUNT clients on
loopback each ask for a whole song and read it at RATE bytes a second for
SECONDS, through a small receive buffer, as a phone on a slow network
would; the kernel's buffers then hold little of the song, so whatever the
client has not read yet stays with the server. Prints "clients bytes
not-200" once all have stopped. The sessions' cookies come in
TUNORA_BENCH_COOKIES (one "id=..." a line), never on a command line.

    slow_readers.py URL COUNT RATE SECONDS
"""
import asyncio
import os
import socket
import sys
import urllib.parse


async def reader(url, path, cookie, rate, seconds):
    """One client: answers (status, bytes of the body read)."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8192)
    sock.setblocking(False)
    loop = asyncio.get_running_loop()
    await loop.sock_connect(sock, (url.hostname, url.port))
    reader_, writer = await asyncio.open_connection(sock=sock)
    writer.write(f"GET {path} HTTP/1.1\r\nHost: {url.netloc}\r\nCookie: {cookie}\r\n\r\n".encode())
    await writer.drain()
    status = int((await reader_.readline()).split()[1])
    while (await reader_.readline()) not in (b"\r\n", b""):
        pass
    read = 0
    deadline = loop.time() + seconds
    while loop.time() < deadline:
        chunk = await reader_.read(rate // 10)
        if not chunk:
            break
        read += len(chunk)
        await asyncio.sleep(0.1)
    writer.close()
    return status, read


async def main():
    url = urllib.parse.urlparse(sys.argv[1])
    count, rate, seconds = int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    cookies = os.environ["TUNORA_BENCH_COOKIES"].split()
    api = "/3rdparty/Tunora/webUI/stream.cgi?id="
    results = await asyncio.gather(*(reader(url, f"{api}{n % 8 + 1}", cookies[n % len(cookies)], rate, seconds)
                                     for n in range(count)))
    print(count, sum(read for _, read in results), sum(1 for status, _ in results if status != 200))


asyncio.run(main())
