#!/usr/bin/env python3
"""Hostile-client loads for bench/service/flood, all on loopback, each bounded
in count and time and stopping by itself.

  flood.py hold PORT IDLE TRICKLING SECONDS
      IDLE connections that send nothing, TRICKLING ones that send a header
      line every 2 s, no credential, for SECONDS; each one the service
      closes is opened again, so the counts hold.
  flood.py bodies PORT CREDENTIAL
      300,000 '[' (Content-Length), a 1 GiB chunked body, four 250 MiB
      chunked bodies at once; prints each answer's status.
"""
import selectors
import socket
import sys
import threading
import time


def connect(port):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setblocking(True)
    s.connect(("127.0.0.1", port))
    return s


def hold(port, idle, trickling, seconds):
    """Keeps the counts up: a connection the service closes is opened again."""
    end = time.time() + seconds
    sel = selectors.DefaultSelector()
    first = b"POST /Score.svc/Rest/devid HTTP/1.1\r\n"

    def open_one(kind):
        try:
            s = connect(port)
            if kind == "trickle":
                s.sendall(first)
            sel.register(s, selectors.EVENT_READ, kind)
            return True
        except OSError:
            return False

    opened = sum(open_one("idle") for _ in range(idle)) + sum(open_one("trickle") for _ in range(trickling))
    print(f"hold: {opened} connections open ({idle} idle, {trickling} trickling wanted)", flush=True)
    reopened = 0
    next_line = time.time() + 2
    while time.time() < end:
        for key, _ in sel.select(timeout=0.2):
            s = key.fileobj
            try:
                data = s.recv(4096)
            except OSError:
                data = b""
            if not data:  # closed by the service
                sel.unregister(s)
                s.close()
                reopened += open_one(key.data)
        if time.time() >= next_line:
            next_line += 2
            for key in list(sel.get_map().values()):
                if key.data == "trickle":
                    try:
                        key.fileobj.sendall(b"X-Slow: 1\r\n")
                    except OSError:
                        pass
    print(f"hold: the service closed {reopened} connections, each opened again", flush=True)
    for key in list(sel.get_map().values()):
        key.fileobj.close()


def send_body(port, head, chunks, results, index):
    s = connect(port)
    s.settimeout(30)
    sent = 0
    try:
        s.sendall(head)
        for c in chunks:
            s.sendall(c)
            sent += len(c)
    except OSError:
        pass  # the service answered and closed: expected
    answer = b""
    try:
        while True:
            data = s.recv(4096)
            if not data:
                break
            answer += data
    except OSError:
        pass
    s.close()
    status = answer[9:12].decode() if answer.startswith(b"HTTP/1.1 ") else "none"
    results[index] = f"{status} after {sent / 1048576:.1f} MiB sent"


def chunked(total, size=1 << 20):
    piece = b"[" * size
    frame = b"%x\r\n" % size + piece + b"\r\n"
    for _ in range(total // size):
        yield frame
    yield b"0\r\n\r\n"


def bodies(port, credential):
    auth = b"VelmorAuth: Basic " + credential.encode() + b"\r\n"
    base = b"POST /Score.svc/Rest/topscores HTTP/1.1\r\nHost: x\r\n" + auth
    results = {}
    deep = b"[" * 300000
    send_body(port, base + b"Content-Length: %d\r\n\r\n" % len(deep), [deep], results, "300,000 '['")
    send_body(port, base + b"Transfer-Encoding: chunked\r\n\r\n", chunked(1 << 30), results, "1 GiB chunked")
    threads = []
    for i in range(4):
        t = threading.Thread(target=send_body, args=(port, base + b"Transfer-Encoding: chunked\r\n\r\n",
                                                     chunked(250 << 20), results, f"250 MiB chunked #{i + 1}"))
        t.start()
        threads.append(t)
    for t in threads:
        t.join()
    for k, v in results.items():
        print(f"bodies: {k}: {v}", flush=True)


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "hold":
        hold(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]))
    elif kind == "bodies":
        bodies(int(sys.argv[2]), sys.argv[3])
    else:
        sys.exit(__doc__)
