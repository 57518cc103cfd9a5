#!/usr/bin/env python3
"""HTTPS stand-in for the update service, used by the tests on 127.0.0.1 only.

Usage: update_server.py ROOT CERT KEY
ROOT/versions.json    list of raw bodies; the n-th version query gets the n-th, the last repeats
ROOT/packages/TOKEN   package files served for "/app/tavrin-lumo/api/versions/TOKEN"
ROOT/redirects.json   optional {"token": "other token"}, answered with a 302
The chosen port is written to ROOT/port; each request path is appended to ROOT/requests.log.
The server ends by itself after five minutes at the latest.
"""
import http.server
import json
import os
import ssl
import sys
import threading
import urllib.parse

PREFIX = "/app/tavrin-lumo/api/versions/"
root, cert, key = sys.argv[1:4]
lock = threading.Lock()
version_queries = 0


def load(name, default):
    try:
        with open(os.path.join(root, name), encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        return default


class Handler(http.server.BaseHTTPRequestHandler):
    def reply(self, code, body=b"", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        global version_queries
        with lock:
            with open(os.path.join(root, "requests.log"), "a", encoding="utf-8") as log:
                log.write(self.path + "\n")
        path = urllib.parse.urlsplit(self.path).path
        if path == PREFIX:
            bodies = load("versions.json", [])
            with lock:
                index = version_queries
                version_queries += 1
            if not bodies:
                return self.reply(404)
            body = bodies[min(index, len(bodies) - 1)].encode("utf-8")
            return self.reply(200, body, [("Content-Type", "application/json")])
        if path.startswith(PREFIX):
            token = urllib.parse.unquote(path[len(PREFIX):])
            redirects = load("redirects.json", {})
            if token in redirects:
                return self.reply(302, headers=[("Location", PREFIX + redirects[token])])
            package = os.path.join(root, "packages", token)
            if "/" in token or not os.path.isfile(package):
                return self.reply(404)
            with open(package, "rb") as f:
                return self.reply(200, f.read(), [("Content-Type", "application/zip")])
        return self.reply(404)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Timer(300, server.shutdown).start()
port_file = os.path.join(root, "port")
with open(port_file + ".tmp", "w", encoding="utf-8") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
