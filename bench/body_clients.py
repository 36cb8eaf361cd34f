#!/usr/bin/env python3
"""Clients that post long multipart bodies to the server's main page on 127.0.0.1.

in-flight PORT PID CLIENTS MIB: CLIENTS clients each send all of a body of MIB MiB but its
last bytes, wait until all have, then send the rest and read their answers. Each client comes
from an address of its own (127.0.0.1, 127.0.0.2, ...), since the bodies on their way from one
address are bounded together. Prints the growth of the server's peak resident size over the
run, in MiB.

one-byte-first PORT PID MIB RUNS: the server's CPU time for one body of MIB MiB sent at once
and for the same body sent after a first piece of one byte, the median of RUNS each. Prints
the two figures in seconds and their ratio.

Every body carries one file part under one name, so the upload folder holds one file at most.
"""
import os
import socket
import statistics
import sys
import threading
import time

BOUNDARY = b"XyZbench"
UPLOAD_NAME = b"bench-body.bin"


def request_of(size):
    head_part = (b"--" + BOUNDARY + b"\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" +
                 UPLOAD_NAME + b"\"\r\nContent-Type: application/octet-stream\r\n\r\n")
    tail_part = b"\r\n--" + BOUNDARY + b"--\r\n"
    data = (b"0123456789abcdef" * (size // 16 + 1))[:size - len(head_part) - len(tail_part)]
    body = head_part + data + tail_part
    head = (b"POST / HTTP/1.0\r\nContent-Type: multipart/form-data; boundary=" + BOUNDARY +
            b"\r\nContent-Length: " + str(len(body)).encode() + b"\r\n\r\n")
    return head, body


def read_to_end(sock):
    while sock.recv(65536):
        pass


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def in_flight(port, pid, clients, mib):
    head, body = request_of(mib << 20)
    held_back = 100
    all_sent = threading.Barrier(clients)
    failures = []

    def client(number):
        try:
            source = (f"127.0.0.{number % 250 + 1}", 0)
            with socket.create_connection(("127.0.0.1", port), source_address=source) as sock:
                sock.sendall(head + body[:-held_back])
                all_sent.wait()
                sock.sendall(body[-held_back:])
                read_to_end(sock)
        except Exception as error:  # noqa: BLE001 - reported below
            all_sent.abort()
            failures.append(error)

    try:
        with open(f"/proc/{pid}/clear_refs", "w") as refs:
            refs.write("5")  # the peak starts again from the size now
    except OSError:
        pass
    before = status_kib(pid, "VmRSS")
    threads = [threading.Thread(target=client, args=(n,)) for n in range(clients)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if failures:
        sys.exit(f"a client failed: {failures[0]}")
    print(f"{(status_kib(pid, 'VmHWM') - before) / 1024:.0f}")


def one_exchange(port, pid, head, body, first_piece):
    start = cpu_seconds(pid)
    with socket.create_connection(("127.0.0.1", port)) as sock:
        if first_piece:
            sock.sendall(head + body[:first_piece])
            time.sleep(0.3)  # the server takes the first piece alone
            sock.sendall(body[first_piece:])
        else:
            sock.sendall(head + body)
        read_to_end(sock)
    return cpu_seconds(pid) - start


def one_byte_first(port, pid, mib, runs):
    head, body = request_of((mib << 20) - 1024)  # within the library's limit of 64 MiB
    at_once, after_one = [], []
    for _ in range(runs):
        at_once.append(one_exchange(port, pid, head, body, 0))
        after_one.append(one_exchange(port, pid, head, body, 1))
    a, b = statistics.median(at_once), statistics.median(after_one)
    print(f"{a:.2f} {b:.2f} {b / a if a > 0 else float('inf'):.2f}")


if __name__ == "__main__":
    mode, port, pid = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    if mode == "in-flight":
        in_flight(port, pid, int(sys.argv[4]), int(sys.argv[5]))
    else:
        one_byte_first(port, pid, int(sys.argv[4]), int(sys.argv[5]))
