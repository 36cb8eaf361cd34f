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

announced-room PORT PID FOLDER SAVED: clients that together announce all of the room the
temporary folder FOLDER has for bodies (its free space less what must stay free), four bodies
of 60 MiB from each address (127.10.0.1, 127.10.0.2, ...), send one byte of body each and
wait; meanwhile an honest 1 MiB upload from 127.0.0.1 is sent whole. Prints the number of
waiting clients, "saved" when the upload's answer is the page and its file SAVED holds all
its data (else "refused"), and the seconds its answer took.

Every body carries one file part under one name, so the upload folder holds one file at most.
"""
import os
import resource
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


def unnamed_files_in(pid, folder):
    count = 0
    fd_folder = f"/proc/{pid}/fd"
    for fd in os.listdir(fd_folder):
        try:
            target = os.readlink(os.path.join(fd_folder, fd))
        except OSError:
            continue  # closed while it was looked at
        if target.startswith(folder + "/") and target.endswith(" (deleted)"):
            count += 1
    return count


def announced_room(port, pid, folder, saved):
    folder = os.path.realpath(folder)
    space = os.statvfs(folder)
    free, size = space.f_bavail * space.f_frsize, space.f_blocks * space.f_frsize
    room = max(0, free - min(1 << 30, size // 10))
    each = 60 << 20
    count = max(1, -(-room // each))
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, count + 256)), hard))
    head = b"POST / HTTP/1.0\r\nContent-Length: %d\r\n\r\n" % each
    waiting = []
    try:
        for n in range(count):
            address = n // 4
            source = (f"127.10.{address // 250}.{address % 250 + 1}", 0)
            sock = socket.create_connection(("127.0.0.1", port), source_address=source)
            sock.sendall(head + b"b")
            waiting.append(sock)
        deadline = time.monotonic() + 120
        while unnamed_files_in(pid, folder) < count and time.monotonic() < deadline:
            time.sleep(0.1)
        upload_head, body = request_of(1 << 20)
        start = time.perf_counter()
        with socket.create_connection(("127.0.0.1", port)) as sock:
            sock.sendall(upload_head + body)
            answer = b""
            while chunk := sock.recv(65536):
                answer += chunk
        seconds = time.perf_counter() - start
    finally:
        for sock in waiting:
            sock.close()
    data = body[body.index(b"\r\n\r\n") + 4:body.rindex(b"\r\n--" + BOUNDARY)]
    whole = os.path.exists(saved) and open(saved, "rb").read() == data
    taken = b"ISAPI   ERROR" not in answer and whole
    print(f"{count} {'saved' if taken else 'refused'} {seconds:.2f}")


if __name__ == "__main__":
    mode, port, pid = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    if mode == "in-flight":
        in_flight(port, pid, int(sys.argv[4]), int(sys.argv[5]))
    elif mode == "announced-room":
        announced_room(port, pid, sys.argv[4], sys.argv[5])
    else:
        one_byte_first(port, pid, int(sys.argv[4]), int(sys.argv[5]))
