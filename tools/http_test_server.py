#!/usr/bin/env python3
"""Local stand-in for the vendor's web and update servers in the Windows tests.

    http_test_server.py [--timeout SECONDS] -- COMMAND [ARGS...]

Serves a fresh root folder on 127.0.0.1 (a free port) while COMMAND runs, then stops and removes
it; exits with COMMAND's exit code (124 when it overran the timeout and was killed). COMMAND
finds the server through its environment:

    QUILLET_TEST_HTTP        http://127.0.0.1:PORT
    QUILLET_TEST_HTTP_ROOT   the root folder (a POSIX path)
    QUILLET_TEST_HTTP_DOWN   http://127.0.0.1:PORT2, a port where nothing listens

A test makes a case folder NAME in the root and puts files in it; GET /NAME/FILE answers with
ROOT/NAME/FILE (the query is ignored) or 404. Every request line is appended to
ROOT/NAME/requests.log. While ROOT/NAME/hold exists, answers wait until ROOT/NAME/release
appears (at most 30 s). Requests through the server as an HTTP proxy (absolute addresses)
belong to the case folder "proxy" and are logged with the whole address.

A slow or endless answer: instead of FILE, a file FILE.stream holding JSON
    {"body": "text sent first", "chunk": bytes, "interval": seconds, "total": bytes,
     "length": announced Content-Length (optional)}
sends the body, then chunks of "x" every interval until total bytes went out (-1: without end),
or until the client goes away; at most 120 s in any case.
"""
import argparse
import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HOLD_LIMIT_S = 30
LOG_LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    timeout = 10  # seconds a client may take to send its request
    root = ""

    def log_message(self, fmt, *args):
        sys.stderr.write("[http] " + (fmt % args) + "\n")

    def _case_and_file(self):
        if self.path.startswith("http://") or self.path.startswith("https://"):
            case, rel = "proxy", urllib.parse.urlsplit(self.path).path
        else:
            parts = urllib.parse.urlsplit(self.path).path.lstrip("/").split("/", 1)
            case, rel = parts[0], (parts[1] if len(parts) > 1 else "")
        return urllib.parse.unquote(case), urllib.parse.unquote(rel).lstrip("/")

    def _log(self, case, line):
        folder = os.path.join(self.root, case)
        if not case or case in (".", "..") or not os.path.isdir(folder):
            folder = self.root
        with LOG_LOCK, open(os.path.join(folder, "requests.log"), "a", encoding="utf-8") as log:
            log.write(line + "\n")

    def _hold(self, case):
        folder = os.path.join(self.root, case)
        deadline = time.monotonic() + HOLD_LIMIT_S
        while (os.path.exists(os.path.join(folder, "hold"))
               and not os.path.exists(os.path.join(folder, "release"))
               and time.monotonic() < deadline):
            time.sleep(0.05)

    def do_GET(self):
        case, rel = self._case_and_file()
        self._log(case, "GET " + self.path)
        self._hold(case)
        path = os.path.normpath(os.path.join(self.root, case, rel))
        inside = path.startswith(os.path.join(self.root, case) + os.sep)
        if inside and not os.path.isfile(path) and os.path.isfile(path + ".stream"):
            self._stream(path + ".stream")
            return
        if not inside or not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _stream(self, rule_path):
        with open(rule_path, encoding="utf-8") as f:
            rule = json.load(f)
        body = rule.get("body", "").encode("utf-8")
        chunk = b"x" * int(rule.get("chunk", 1))
        interval = float(rule.get("interval", 1))
        total = int(rule.get("total", -1))
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if "length" in rule:
            self.send_header("Content-Length", str(rule["length"]))
        self.end_headers()
        end = time.monotonic() + 120
        sent = 0
        try:
            self.wfile.write(body)
            self.wfile.flush()
            sent = len(body)
            while (total < 0 or sent < total) and time.monotonic() < end:
                piece = chunk if total < 0 else chunk[: total - sent]
                self.wfile.write(piece)
                self.wfile.flush()
                sent += len(piece)
                if interval > 0:
                    time.sleep(interval)
        except (BrokenPipeError, ConnectionResetError, ConnectionAbortedError):
            pass
        self._log(os.path.basename(os.path.dirname(rule_path)), "SENT %d" % sent)
        self.close_connection = True

    def do_CONNECT(self):
        self._log("proxy", "CONNECT " + self.path)
        self.send_error(502)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--timeout", type=float, default=540)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("a command to run is needed after --")

    root = os.path.realpath(tempfile.mkdtemp(prefix="quillet-http-"))
    Handler.root = root
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    # Bound but never listening: connections to it are refused.
    down = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    down.bind(("127.0.0.1", 0))
    serving = threading.Thread(target=server.serve_forever, daemon=True)
    serving.start()

    env = dict(os.environ)
    env["QUILLET_TEST_HTTP"] = "http://127.0.0.1:%d" % server.server_address[1]
    env["QUILLET_TEST_HTTP_ROOT"] = root
    env["QUILLET_TEST_HTTP_DOWN"] = "http://127.0.0.1:%d" % down.getsockname()[1]

    child = subprocess.Popen(command, env=env, start_new_session=True)

    def stop_child(*_):
        try:
            os.killpg(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    signal.signal(signal.SIGTERM, lambda *a: (stop_child(), sys.exit(143)))
    try:
        rc = child.wait(timeout=args.timeout)
    except subprocess.TimeoutExpired:
        sys.stderr.write("[http] %s ran longer than %g s: stopped\n" % (command[0], args.timeout))
        stop_child()
        child.wait()
        rc = 124
    finally:
        server.shutdown()
        server.server_close()
        down.close()
        shutil.rmtree(root, ignore_errors=True)
    return rc


if __name__ == "__main__":
    sys.exit(main())
