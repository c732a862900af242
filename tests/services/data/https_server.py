#!/usr/bin/python3
# A local HTTPS server for the web request tests: 127.0.0.1, a port the system picks (written to
# PORTFILE once it listens), every request logged as "METHOD PATH" to LOGFILE. Files are served
# from ROOT; a few paths answer in the ways the tests need.
#   usage: https_server.py CERT KEY ROOT PORTFILE LOGFILE
import http.server
import os
import ssl
import sys
import time

cert, key, root, port_file, log_file = sys.argv[1:6]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def record(self):
        with open(log_file, "a") as f:
            f.write(self.command + " " + self.path + "\n")

    def answer(self, status, body, ctype="application/octet-stream", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record()
        port = self.server.server_address[1]
        if self.path == "/redirect-https":
            return self.answer(302, b"", extra=[("Location", "https://127.0.0.1:%d/hello.txt" % port)])
        if self.path == "/redirect-http":
            return self.answer(302, b"", extra=[("Location", "http://127.0.0.1:%d/hello.txt" % port)])
        if self.path.startswith("/chunked/"):
            # A body without a length, in chunks, as a server that does not announce one sends it.
            total = int(self.path.split("/")[2])
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            sent = 0
            try:
                while sent < total:
                    n = min(65536, total - sent)
                    self.wfile.write(b"%x\r\n" % n + b"x" * n + b"\r\n")
                    sent += n
                self.wfile.write(b"0\r\n\r\n")
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            return
        if self.path == "/slow":
            time.sleep(4)
            return self.answer(200, b"late")
        name = os.path.normpath(self.path.split("?")[0]).lstrip("/")
        full = os.path.join(root, name)
        if name and not name.startswith("..") and os.path.isfile(full):
            with open(full, "rb") as f:
                return self.answer(200, f.read())
        return self.answer(404, b"not here\n", "text/plain")

    def do_POST(self):
        self.record()
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with open(log_file, "a") as f:
            f.write("BODY %d %s\n" % (len(body), self.headers.get("X-Test", "")))
        if self.path == "/api/crash":
            # The crash upload: its headers and body are logged whole; it answers with the status
            # on the first line of ROOT/crash-answer and the rest as the body (200 and a
            # reference when that file is missing).
            with open(log_file, "a") as f:
                for name, value in self.headers.items():
                    f.write("HEADER %s: %s\n" % (name, value))
                f.write("JSON %s\n" % body.decode("utf-8", "replace"))
            status, answer = 200, b'{"reference":"R-1"}'
            answer_file = os.path.join(root, "crash-answer")
            if os.path.isfile(answer_file):
                with open(answer_file, "rb") as f:
                    first, _, answer = f.read().partition(b"\n")
                status = int(first)
            return self.answer(status, answer, "application/json")
        if self.path == "/api/update":
            # The update check: the body is logged whole; the answer is the status on the first
            # line of ROOT/update-answer and the rest as the body (404 when that file is missing).
            with open(log_file, "a") as f:
                f.write("JSON %s\n" % body.decode("utf-8", "replace"))
            answer_file = os.path.join(root, "update-answer")
            if not os.path.isfile(answer_file):
                return self.answer(404, b"", "text/plain")
            with open(answer_file, "rb") as f:
                first, _, answer = f.read().partition(b"\n")
            return self.answer(int(first), answer, "application/json")
        if self.path == "/fail":
            return self.answer(500, b'{"error":"the service broke"}', "application/json")
        if self.path == "/echo":
            return self.answer(200, body, "application/octet-stream")
        if self.path == "/slow":
            time.sleep(4)
            return self.answer(200, b"late")
        if self.path == "/big":
            return self.answer(200, b"y" * (5 << 20))
        return self.answer(404, b"", "text/plain")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
