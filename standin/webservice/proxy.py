"""A recording HTTP proxy on loopback: absolute-URI requests and CONNECT tunnels.

Every request is recorded in ``journal`` (``ProxyRequest``) before it is forwarded,
so tests can tell whether traffic went through the proxy. By default it forwards
only to loopback destinations and answers 403 to any other.
"""

import http.client
import select
import socket
import time
import urllib.parse

from .journal import Journal, ProxyRequest
from .server import LoopbackServer, RequestError, is_loopback_host, read_body

_HOP_BY_HOP = {"connection", "keep-alive", "proxy-connection", "proxy-authorization", "proxy-authenticate",
               "te", "trailer", "transfer-encoding", "upgrade"}


class RecordingProxy(LoopbackServer):
    def __init__(self, host="127.0.0.1", port=0, *, allow_remote=False, connect_timeout=5.0, verbose=False):
        super().__init__(host, port)
        self.allow_remote = allow_remote
        self.connect_timeout = connect_timeout
        self.verbose = verbose
        self.journal = Journal()

    @property
    def url(self):
        host = "[%s]" % self.host if ":" in self.host else self.host
        return "http://%s:%d" % (host, self.port)

    def handle_connection(self, sock, client):
        rfile = sock.makefile("rb", buffering=0)  # unbuffered: nothing of a tunnel is read ahead
        try:
            line = rfile.readline(65537).decode("latin-1").rstrip("\r\n")
            parts = line.split()
            if len(parts) != 3:
                return _reply(sock, 400, "bad request line")
            method, target, version = parts
            try:
                headers = http.client.parse_headers(rfile)
            except http.client.HTTPException:
                return _reply(sock, 400, "bad headers")
            if method == "CONNECT":
                host, _, port = target.rpartition(":")
                host = host.strip("[]")
            else:
                split = urllib.parse.urlsplit(target)
                if split.scheme != "http" or not split.hostname:
                    return _reply(sock, 400, "a proxy request names an absolute http address")
                host, port = split.hostname, split.port or 80
            try:
                port = int(port)
            except ValueError:
                return _reply(sock, 400, "bad port")
            allowed = self.allow_remote or is_loopback_host(host)
            self.journal.add(ProxyRequest(method, target, host, port, tuple(headers.items()), allowed, client,
                                          time.time()))
            self.log("proxy %s %s%s" % (method, target, "" if allowed else " (refused)"))
            if not allowed:
                return _reply(sock, 403, "this proxy forwards to loopback addresses only")
            try:
                upstream = socket.create_connection((host, port), timeout=self.connect_timeout)
            except OSError as error:
                return _reply(sock, 502, "cannot reach %s:%d: %s" % (host, port, error))
            self._track(upstream)
            try:
                upstream.settimeout(self.idle_timeout)
                if method == "CONNECT":
                    sock.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                    self._tunnel(sock, upstream)
                else:
                    self._forward(sock, rfile, upstream, method, split, version, headers)
            finally:
                self._untrack(upstream)
        finally:
            rfile.close()

    def _forward(self, sock, rfile, upstream, method, split, version, headers):
        try:
            body = read_body(rfile, headers)
        except RequestError as error:
            return _reply(sock, error.status, str(error))
        path = urllib.parse.urlunsplit(("", "", split.path or "/", split.query, ""))
        lines = ["%s %s %s" % (method, path, version)]
        lines += ["%s: %s" % (k, v) for k, v in headers.items()
                  if k.lower() not in _HOP_BY_HOP and k.lower() != "content-length"]
        if body or method in ("POST", "PUT"):
            lines.append("Content-Length: %d" % len(body))
        lines.append("Connection: close")
        upstream.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body)
        while True:
            data = upstream.recv(65536)
            if not data:
                return
            sock.sendall(data)

    def _tunnel(self, sock, upstream):
        ends = {sock: upstream, upstream: sock}
        while not self._stopping.is_set():
            ready, _, _ = select.select(list(ends), [], [], 0.5)
            for source in ready:
                data = source.recv(65536)
                if not data:
                    return
                ends[source].sendall(data)


def _reply(sock, status, text):
    body = (text + "\n").encode("utf-8")
    head = "HTTP/1.1 %d %s\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: %d\r\n" \
           "Connection: close\r\n\r\n" % (status, http.client.responses.get(status, "Error"), len(body))
    sock.sendall(head.encode("latin-1") + body)
