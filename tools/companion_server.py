#!/usr/bin/env python3
"""A stand-in for the companion program (and, with --tls, for the game's icon servers) on 127.0.0.1.

Run by hand it serves one live view text on the companion's port, so the sandbox host shows it:
    python3 tools/companion_server.py --port 47321 --text some_live_view_text.txt

The tests start it once as a controller (--daemon --port-file F); every test asks the controller for a
server of its own on a free port:
    POST /__control/new[?tls=1]              -> "<port>"
and steers that server on its own port:
    POST /__control/mode?m=text|stall|500|big|close|trickle|endless-header|short-body|long-body|redirect
                              |negative-length|two-lengths|two-lengths-last|chunked|chunked-trickle|chunked-stall|chunked-cut
                              |chunked-cut-inside|long-header-line|many-headers|many-continues
    POST /__control/body[?prefix=/api/...]   request body = the answer for paths starting with prefix
    POST /__control/status?code=N&prefix=... answer status for paths starting with prefix
    GET  /__control/requests                 every other request so far, one hex line each (raw bytes)
    POST /__control/quit                     stops this server
    GET  /__control/cert                     (controller) path of the PEM certificate the TLS servers use
Modes: "text" answers 200 with the body; "stall" reads the request and never answers; "500" answers
status 500; "big" answers 200 with 5 MiB; "close" closes the connection without a word. Hostile
answers: "trickle" sends a 200 answer one byte every 50 ms (never a silence, but it takes minutes);
"endless-header" sends a status line and then header lines without end, as fast as the client reads;
"short-body" announces Content-Length 1000 and sends the body (shorter) and closes; "long-body"
announces Content-Length 3 and sends the whole body; "redirect" answers 302 to "/moved" (which
answers 200 with the body, so a client that follows gets a usable answer); "negative-length" sends
Content-Length -1; "two-lengths" sends two Content-Length lines that disagree (the body's length
first), "two-lengths-last" the same with the body's length last. "chunked" answers 200 with the
body in chunked coding (two chunks and the final one);
"chunked-trickle" sends a chunked answer a byte at a time, every 5 ms, its final chunk after 10 s;
"chunked-stall" sends one chunk and then nothing; "chunked-cut" sends the body as one chunk and
closes without the final chunk; "chunked-cut-inside" announces a chunk 100 bytes longer than the
body and closes after the body. Oversize headers: "long-header-line" sends one header line of
200 KB; "many-headers" sends 60 KB of header lines (under the 64 KB limit); "many-continues" sends
2,000 "100 Continue" answers before the 200; each then sends the body with its length.

Only loopback is ever bound. Every server stops by itself after --lifetime seconds.
"""
import argparse
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

BIG_BODY = b"x" * (5 * 1024 * 1024)


class Server:
    def __init__(self, port=0, tls_context=None, controller=False, cert_path=""):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(64)
        self.port = self.sock.getsockname()[1]
        self.tls = tls_context
        self.controller = controller
        self.cert_path = cert_path
        self.lock = threading.Lock()
        self.mode = "text"
        self.bodies = {"": b"live view text\n"}
        self.statuses = {}
        self.requests = []
        self.children = []
        self.stopped = threading.Event()
        self.held = []
        self.held_file = ""

    def start(self):
        threading.Thread(target=self.accept_loop, daemon=True).start()
        return self

    def stop(self):
        self.stopped.set()
        try:
            self.sock.close()
        except OSError:
            pass
        with self.lock:
            held, self.held = self.held, []
            children = list(self.children)
        for c in held:
            try:
                c.close()
            except OSError:
                pass
        for child in children:
            child.stop()

    def accept_loop(self):
        while not self.stopped.is_set():
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def serve(self, conn):
        try:
            conn.settimeout(10)
            if self.tls is not None:
                try:
                    conn = self.tls.wrap_socket(conn, server_side=True)
                except (ssl.SSLError, OSError):
                    conn.close()
                    return
            raw = read_request(conn)
            if raw is None:
                conn.close()
                return
            self.handle(conn, raw)
        except OSError:
            try:
                conn.close()
            except OSError:
                pass

    def handle(self, conn, raw):
        head = raw.split(b"\r\n", 1)[0].decode("latin-1")
        parts = head.split(" ")
        verb, target = (parts[0], parts[1]) if len(parts) >= 2 else ("", "")
        url = urllib.parse.urlsplit(target)
        query = urllib.parse.parse_qs(url.query)
        body = raw.split(b"\r\n\r\n", 1)[1] if b"\r\n\r\n" in raw else b""
        if url.path.startswith("/__control/"):
            answer(conn, 200, self.control(url.path[len("/__control/"):], query, body))
            return
        with self.lock:
            self.requests.append(raw)
            mode = self.mode
            answer_body = pick(self.bodies, url.path + ("?" + url.query if url.query else ""))
            status = pick(self.statuses, url.path + ("?" + url.query if url.query else ""), 200)
        if mode == "stall":
            with self.lock:
                self.held.append(conn)
                if self.held_file:
                    with open(self.held_file, "a") as f:
                        f.write(target + "\n")
            self.stopped.wait(600)
            return
        if mode == "close":
            conn.close()
            return
        if mode == "500":
            answer(conn, 500, b"error\n")
            return
        if mode == "big":
            answer(conn, 200, BIG_BODY)
            return
        if mode in HOSTILE:
            if mode == "redirect" and url.path == "/moved":
                answer(conn, 200, answer_body)
                return
            HOSTILE[mode](conn, answer_body, self.stopped)
            return
        answer(conn, status, answer_body)

    def control(self, name, query, body):
        first = lambda key, default="": query.get(key, [default])[0]
        with self.lock:
            if name == "mode":
                self.mode = first("m", "text")
            elif name == "body":
                self.bodies[first("prefix")] = body
            elif name == "status":
                self.statuses[first("prefix")] = int(first("code", "200"))
            elif name == "requests":
                return b"".join(r.hex().encode() + b"\n" for r in self.requests)
            elif name == "cert":
                return self.cert_path.encode()
            elif name == "new" and self.controller:
                tls = make_tls_context(self.cert_path) if first("tls") == "1" else None
                child = Server(0, tls).start()
                self.children.append(child)
                return str(child.port).encode()
            elif name == "quit":
                threading.Thread(target=self.stop, daemon=True).start()
            else:
                return b"unknown"
        return b"ok"


def pick(table, path, default=b""):
    best = None
    for prefix in table:
        if path.startswith(prefix) and (best is None or len(prefix) > len(best)):
            best = prefix
    return table[best] if best is not None else default


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        data += chunk
        if len(data) > 1 << 20:
            return None
    head, rest = data.split(b"\r\n\r\n", 1)
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip() or b"0")
    while len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        rest += chunk
    return head + b"\r\n\r\n" + rest


def answer(conn, status, body):
    reason = {200: "OK", 206: "Partial Content", 404: "Not Found", 500: "Internal Server Error"}.get(status, "Status")
    head = "HTTP/1.1 %d %s\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (
        status, reason, len(body))
    try:
        conn.sendall(head.encode() + body)
        conn.close()
    except OSError:
        pass


def send_raw(conn, data):
    try:
        conn.sendall(data)
        conn.close()
    except OSError:
        pass


def trickle(conn, body, stopped):
    data = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (
        len(body) + 100000) + body + b"x" * 100000
    try:
        for i in range(len(data)):
            if stopped.wait(0.05):
                break
            conn.sendall(data[i:i + 1])
    except OSError:
        pass
    try:
        conn.close()
    except OSError:
        pass


def endless_header(conn, body, stopped):
    line = b"X-Fill: " + b"a" * 1000 + b"\r\n"
    block = line * 64
    try:
        conn.sendall(b"HTTP/1.1 200 OK\r\n")
        while not stopped.is_set():
            conn.sendall(block)
    except OSError:
        pass
    try:
        conn.close()
    except OSError:
        pass


def with_lengths(lengths, status=200, extra=b""):
    def send(conn, body, stopped):
        head = b"HTTP/1.1 %d Status\r\nContent-Type: text/plain\r\n" % status
        for n in lengths(body):
            head += b"Content-Length: " + n + b"\r\n"
        send_raw(conn, head + extra + b"Connection: close\r\n\r\n" + body)
    return send


def chunked(conn, body, stopped):
    half = len(body) // 2
    data = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
    for part in (body[:half], body[half:]):
        if part:
            data += b"%x\r\n" % len(part) + part + b"\r\n"
    send_raw(conn, data + b"0\r\n\r\n")


def chunked_trickle(conn, body, stopped):
    head = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
    try:
        conn.sendall(head)
        # One-byte chunks, each sent a byte at a time: never a silence; the final chunk only after 10 s.
        for c in b"1\r\nx\r\n" * 285 + b"0\r\n\r\n":
            if stopped.wait(0.005):
                raise OSError
            conn.sendall(bytes([c]))
    except OSError:
        pass
    try:
        conn.close()
    except OSError:
        pass


def chunked_stall(conn, body, stopped):
    head = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
    try:
        conn.sendall(head + b"%x\r\n" % len(body) + body + b"\r\n")
        stopped.wait(600)
        conn.close()
    except OSError:
        pass


def chunked_cut(extra):
    def send(conn, body, stopped):
        head = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
        data = b"%x\r\n" % (len(body) + extra) + body + (b"" if extra else b"\r\n")
        send_raw(conn, head + data)
    return send


def with_head(before=b"", lines=b""):
    def send(conn, body, stopped):
        head = before + b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + lines
        send_raw(conn, head + b"Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
    return send


HOSTILE = {
    "chunked": chunked,
    "chunked-trickle": chunked_trickle,
    "chunked-stall": chunked_stall,
    "chunked-cut": chunked_cut(0),
    "chunked-cut-inside": chunked_cut(100),
    "long-header-line": with_head(lines=b"X-Fill: " + b"a" * (200 * 1024) + b"\r\n"),
    "many-headers": with_head(lines=(b"X-Fill: " + b"a" * 90 + b"\r\n") * 600),
    "many-continues": with_head(before=b"HTTP/1.1 100 Continue\r\n\r\n" * 2000),
    "trickle": trickle,
    "endless-header": endless_header,
    "short-body": with_lengths(lambda body: [b"1000"]),
    "long-body": with_lengths(lambda body: [b"3"]),
    "redirect": with_lengths(lambda body: [b"%d" % len(body)], 302, b"Location: /moved\r\n"),
    "negative-length": with_lengths(lambda body: [b"-1"]),
    "two-lengths": with_lengths(lambda body: [b"%d" % len(body), b"%d" % (len(body) + 1)]),
    "two-lengths-last": with_lengths(lambda body: [b"%d" % (len(body) + 1), b"%d" % len(body)]),
}


def make_certificate(folder):
    """A self-signed certificate for 127.0.0.1 and localhost, made fresh (never committed)."""
    cert = os.path.join(folder, "server.pem")
    key = os.path.join(folder, "server.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost", "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert


def make_tls_context(cert):
    if not cert:
        return None
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, cert[:-len(".pem")] + ".key")
    return context


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=47321)
    parser.add_argument("--text", help="file whose bytes every GET gets")
    parser.add_argument("--mode", default="text", help="answer mode from the start (see above)")
    parser.add_argument("--held-file", default="", help="in mode stall, each held request's path is added here")
    parser.add_argument("--daemon", action="store_true", help="controller for the tests, in the background")
    parser.add_argument("--port-file", help="the controller writes its port here")
    parser.add_argument("--stop", action="store_true", help="stops the controller named by --port-file")
    parser.add_argument("--lifetime", type=float, default=1800)
    args = parser.parse_args()

    if args.stop:
        try:
            port = int(open(args.port_file).read().strip())
            with socket.create_connection(("127.0.0.1", port), timeout=2) as c:
                c.sendall(b"POST /__control/quit HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n")
                c.recv(100)
        except (OSError, ValueError):
            pass
        return 0

    if args.daemon:
        if os.fork() > 0:
            # The parent waits for the port file so that the tests find the controller ready.
            for _ in range(200):
                if os.path.exists(args.port_file) and open(args.port_file).read().strip():
                    return 0
                time.sleep(0.05)
            return 1
        os.setsid()
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        folder = tempfile.mkdtemp(prefix="qel-test-server-")
        try:
            cert = make_certificate(folder)
        except (OSError, subprocess.CalledProcessError):
            cert = ""
        server = Server(0, None, controller=True, cert_path=cert).start()
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(str(server.port))
        os.replace(tmp, args.port_file)
        server.stopped.wait(args.lifetime)
        server.stop()
        try:
            os.remove(args.port_file)
        except OSError:
            pass
        return 0

    server = Server(args.port)
    server.mode = args.mode
    server.held_file = args.held_file
    if args.text:
        server.bodies[""] = open(args.text, "rb").read()
    server.start()
    print("serving on 127.0.0.1:%d (Ctrl+C stops)" % server.port, flush=True)
    try:
        server.stopped.wait(args.lifetime)
    except KeyboardInterrupt:
        pass
    server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
