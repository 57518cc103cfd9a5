#!/usr/bin/env python3
"""A local update service on 127.0.0.1, to try an update by hand and for the tests.

  update_service.py offer PACKAGE.zip VERSION [--folder DIR] [--port N] [--bad-checksum]
      Makes a certificate for 127.0.0.1 (openssl), offers PACKAGE.zip as VERSION, prints the two
      settings that point the program at it and serves until Ctrl-C. DIR (default: a new folder
      under $TMPDIR, removed at the end) keeps the certificate, the answers and a request log.
      --bad-checksum announces a digest the package does not have.

  update_service.py serve ROOT CERT KEY
      Serves what ROOT holds; the tests prepare ROOT themselves:
      ROOT/versions.json    list of raw bodies; the n-th version query gets the n-th, the last repeats
      ROOT/packages/TOKEN   package files served for "/app/tavrin-lumo/api/versions/TOKEN"
      ROOT/redirects.json   optional {"token": "other token"}, answered with a 302
      ROOT/endless.json     optional ["token", ...]: answered with zeros, no length, until the client stops
      The chosen port is written to ROOT/port; each request path is appended to ROOT/requests.log.
      The server ends by itself after five minutes at the latest.
"""
import argparse
import hashlib
import http.server
import json
import os
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import urllib.parse

PREFIX = "/app/tavrin-lumo/api/versions/"
TOKEN = "package"


class Service:
    def __init__(self, root):
        self.root = root
        self.lock = threading.Lock()
        self.version_queries = 0

    def load(self, name, default):
        try:
            with open(os.path.join(self.root, name), encoding="utf-8") as f:
                return json.load(f)
        except FileNotFoundError:
            return default

    def handler(self):
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def reply(self, code, body=b"", headers=()):
                self.send_response(code)
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                with service.lock:
                    with open(os.path.join(service.root, "requests.log"), "a", encoding="utf-8") as log:
                        log.write(self.path + "\n")
                path = urllib.parse.urlsplit(self.path).path
                if path == PREFIX:
                    bodies = service.load("versions.json", [])
                    with service.lock:
                        index = service.version_queries
                        service.version_queries += 1
                    if not bodies:
                        return self.reply(404)
                    body = bodies[min(index, len(bodies) - 1)].encode("utf-8")
                    return self.reply(200, body, [("Content-Type", "application/json")])
                if path.startswith(PREFIX):
                    token = urllib.parse.unquote(path[len(PREFIX):])
                    redirects = service.load("redirects.json", {})
                    if token in redirects:
                        return self.reply(302, headers=[("Location", PREFIX + redirects[token])])
                    if token in service.load("endless.json", []):
                        return self.endless()
                    package = os.path.join(service.root, "packages", token)
                    if "/" in token or not os.path.isfile(package):
                        return self.reply(404)
                    with open(package, "rb") as f:
                        return self.reply(200, f.read(), [("Content-Type", "application/zip")])
                return self.reply(404)

            def endless(self):
                self.send_response(200)
                self.send_header("Content-Type", "application/zip")
                self.end_headers()
                self.close_connection = True
                chunk = bytes(64 * 1024)
                try:
                    while True:
                        self.wfile.write(chunk)
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                    pass

            def log_message(self, *args):
                pass

        return Handler

    def server(self, cert, key, port=0):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), self.handler())
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        return server


def serve(root, cert, key):
    server = Service(root).server(cert, key)
    threading.Timer(300, server.shutdown).start()
    port_file = os.path.join(root, "port")
    with open(port_file + ".tmp", "w", encoding="utf-8") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


def make_certificate(folder):
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "30", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
    os.chmod(key, 0o600)
    return cert, key


def stop_on_terminate(signum, frame):
    raise KeyboardInterrupt


def offer(args):
    signal.signal(signal.SIGTERM, stop_on_terminate)
    own_folder = args.folder is None
    folder = tempfile.mkdtemp(prefix="lumo-update-service-") if own_folder else args.folder
    try:
        os.makedirs(os.path.join(folder, "packages"), exist_ok=True)
        cert, key = make_certificate(folder)
        shutil.copyfile(args.package, os.path.join(folder, "packages", TOKEN))
        with open(args.package, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        if args.bad_checksum:
            digest = hashlib.sha256(b"not the package").hexdigest()
        answer = {"message": "successful", "result": {"token": TOKEN, "notified": True, "upgradeMode": "normal",
                                                       "newVersion": args.version, "checksum": digest}}
        with open(os.path.join(folder, "versions.json"), "w", encoding="utf-8") as f:
            json.dump([json.dumps(answer)], f)
        server = Service(folder).server(cert, key, args.port)
        url = "https://127.0.0.1:%d" % server.server_address[1]
        print("Offering %s as version %s at %s" % (args.package, args.version, url))
        print("Add these lines to the [General] group of ~/.config/Tavrin/TavrinLumo.conf:")
        print("updateServiceUrl=%s" % url)
        print("updateCaBundle=%s" % cert, flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    finally:
        if own_folder:
            shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description="A local update service on 127.0.0.1.")
    commands = parser.add_subparsers(dest="command", required=True)
    offering = commands.add_parser("offer", help="offer a package by hand")
    offering.add_argument("package")
    offering.add_argument("version")
    offering.add_argument("--folder")
    offering.add_argument("--port", type=int, default=0)
    offering.add_argument("--bad-checksum", action="store_true")
    serving = commands.add_parser("serve", help="serve a prepared folder (tests)")
    serving.add_argument("root")
    serving.add_argument("cert")
    serving.add_argument("key")
    args = parser.parse_args()
    if args.command == "offer":
        offer(args)
    else:
        serve(args.root, args.cert, args.key)


if __name__ == "__main__":
    sys.exit(main())
