#!/usr/bin/env python3
"""A scriptable HTTPS server on 127.0.0.1 that stands in for the update server and the messaging service.

    tls_server.py CERT KEY ROUTES LOG PORTFILE

ROUTES is a JSON file read at every request: {"/path": {"status": 200, "body": "<base64>",
"delay": seconds before anything is sent, "cut": bytes after which the connection is dropped,
"location": a Location header}}. Paths without a route answer 404. Every request is appended to LOG as
one JSON line (method, path, headers, body in base64). The chosen port is written to PORTFILE.
"""
import base64
import http.server
import json
import os
import ssl
import sys
import threading
import time

cert, key, routes_path, log_path, port_path = sys.argv[1:6]
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def _record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": base64.b64encode(body).decode("ascii"),
        }
        with log_lock, open(log_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    def _answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self._record(body)
        try:
            with open(routes_path, encoding="utf-8") as f:
                routes = json.load(f)
        except (OSError, ValueError):
            routes = {}
        route = routes.get(self.path.split("?")[0])
        if route is None:
            route = {"status": 404, "body": base64.b64encode(b"not here").decode("ascii")}
        if route.get("delay"):
            time.sleep(route["delay"])
        payload = base64.b64decode(route.get("body", ""))
        try:
            self.send_response(route.get("status", 200))
            if route.get("location"):
                self.send_header("Location", route["location"])
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            cut = route.get("cut")
            if cut is not None:
                self.wfile.write(payload[:cut])
                self.wfile.flush()
                self.close_connection = True
                return
            self.wfile.write(payload)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass

    def do_GET(self):
        self._answer()

    def do_POST(self):
        self._answer()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes are part of the tests


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
tmp = port_path + ".tmp"
with open(tmp, "w") as f:
    f.write(str(server.server_address[1]))
os.replace(tmp, port_path)
server.serve_forever()
