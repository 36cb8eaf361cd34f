#!/usr/bin/env python3
"""The server's resident size after a burst of clients while a trickle of requests goes on.

Usage: burst_trickle.py PORT PID [CLIENTS]

The server at 127.0.0.1:PORT (process PID) has the extension as its main page. After one whole
post and one GET, and a quiet moment, its resident size is taken; then CLIENTS clients (2,000
by default) each post half of an announced 64 KiB body and hold it until every one of them is
held by the server, and all close at once. From then on a GET of /small.htm goes every 400 ms
(a file: a request to the extension would wait for its one request slot behind every body
that was cut); 10 s after the burst the resident size is taken again. Prints the size before and
after in MiB, how far after is over before in MiB, and the longest any GET of the trickle
waited for its whole answer in milliseconds.
"""
import resource
import socket
import sys
import time

ANNOUNCED = 64 * 1024
TRICKLE_EVERY = 0.4
MEASURE_AFTER = 10.0


def status_field(pid, name):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def exchange(port, request):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(request)
    while s.recv(65536):
        pass
    s.close()


def main():
    port, pid = int(sys.argv[1]), int(sys.argv[2])
    clients = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, clients + 256)), hard))
    head = b"POST / HTTP/1.0\r\nContent-Length: %d\r\n\r\n" % ANNOUNCED
    get = b"GET /small.htm HTTP/1.0\r\n\r\n"
    exchange(port, head + b"w" * ANNOUNCED)
    exchange(port, get)
    time.sleep(2)  # past the server's idle hand-back
    before = status_field(pid, "VmRSS")
    threads = status_field(pid, "Threads")

    held = []
    for _ in range(clients):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(head + b"b" * (ANNOUNCED // 2))
        held.append(s)
    deadline = time.monotonic() + 30
    while status_field(pid, "Threads") < threads + clients and time.monotonic() < deadline:
        time.sleep(0.05)
    for s in held:
        s.close()
    ended = time.monotonic()

    longest = 0.0
    while time.monotonic() < ended + MEASURE_AFTER:
        start = time.monotonic()
        exchange(port, get)
        longest = max(longest, time.monotonic() - start)
        time.sleep(max(0.0, start + TRICKLE_EVERY - time.monotonic()))
    after = status_field(pid, "VmRSS")
    print("%.1f %.1f %.1f %.0f" % (before / 1024, after / 1024, (after - before) / 1024,
                                   longest * 1000))


if __name__ == "__main__":
    main()
