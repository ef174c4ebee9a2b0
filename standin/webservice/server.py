"""The stand-in of the maker's web service, on loopback only.

One ``WebService`` listens on one loopback address and port, in plain HTTP, TLS,
or both on the same port (a connection whose first byte is 0x16 starts a TLS
handshake). It answers route discovery at "/route.php", every action at its
action endpoint and at the legacy endpoint "/action_.php", and serves tool
archives and preview pictures; every request is recorded in ``journal``.
Tests can script the answer of an action or a path, and make it fail.
"""

import enum
import html
import http.client
import http.server
import ipaddress
import os
import re
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
from dataclasses import dataclass

from .catalogue import Catalogue
from .journal import Journal, Request

MODES = ("http", "https", "both")
ROUTE_PATH = "/route.php"
LEGACY_PATH = "/action_.php"
TEXT = "text/html; charset=UTF-8"
MAX_BODY = 64 * 1024 * 1024
OVERSIZE_DEFAULT = 40 * 1024 * 1024
_PREVIEW = re.compile(r"/tools/([^/]+)/preview\.png")
_ARCHIVE = re.compile(r"/tools/([^/]+)/downloads/([^/]+)")
_DEFAULT_PORT = {"http": 80, "https": 443}
_LEAVES = {}
_LEAVES_LOCK = threading.Lock()


class Fault(enum.Enum):
    """Ways a scripted answer can go wrong (an error status is set with ``status``)."""
    HANG = "hang"          # read the request, never answer (until the service stops)
    TRICKLE = "trickle"    # send the body one byte every ``trickle_interval`` seconds
    TRUNCATE = "truncate"  # announce the whole length, send half of the body, close
    BAD_UTF8 = "bad_utf8"  # put bytes into the body that are not valid UTF-8
    REFUSE = "refuse"      # read the request, close the connection without a word
    OVERSIZE = "oversize"  # send the body padded to ``size`` bytes, without a Content-Length


@dataclass
class Script:
    """A scripted answer. ``action``, ``path``, ``scheme`` and ``method`` select the
    requests it applies to (None: any); the newest matching script wins. ``interval``
    (seconds between the bytes of a trickle) and ``size`` (bytes of an oversized body)
    tune their faults; ``location`` makes the answer a redirect there; ``body_file`` is a
    file whose bytes are the body, streamed from the disk as they are sent."""
    action: str = None
    path: str = None
    scheme: str = None
    method: str = None
    body: bytes = None
    status: int = 200
    fault: Fault = None
    content_type: str = None
    interval: float = None
    size: int = None
    location: str = None
    body_file: str = None

    def matches(self, action, path, scheme, method):
        return all(want is None or want == got for want, got in (
            (self.action, action), (self.path, path), (self.scheme, scheme), (self.method, method)))


class RequestError(Exception):
    def __init__(self, status, message):
        super().__init__(message)
        self.status = status


def resolve_loopback(host, port=0):
    """(family, address) to bind for ``host``; ValueError unless it is a loopback address."""
    try:
        infos = socket.getaddrinfo(host, port, type=socket.SOCK_STREAM)
    except socket.gaierror as error:
        raise ValueError("cannot resolve %r: %s" % (host, error)) from None
    infos.sort(key=lambda info: info[0] != socket.AF_INET)  # IPv4 first
    family, _, _, _, address = infos[0]
    if not ipaddress.ip_address(address[0].split("%")[0]).is_loopback:
        raise ValueError("refusing to listen on %s (%s): not a loopback address" % (host, address[0]))
    return family, address[:2] if family == socket.AF_INET else address


def is_loopback_host(host):
    """Whether every address ``host`` resolves to is a loopback address."""
    try:
        infos = socket.getaddrinfo(host, None, type=socket.SOCK_STREAM)
    except (socket.gaierror, UnicodeError):
        return False
    return bool(infos) and all(ipaddress.ip_address(i[4][0].split("%")[0]).is_loopback for i in infos)


def read_body(rfile, headers):
    """The request body, by Content-Length or chunked transfer coding."""
    if "chunked" in headers.get("Transfer-Encoding", "").lower():
        chunks, total = [], 0
        while True:
            line = rfile.readline(1026)
            try:
                size = int(line.split(b";")[0].strip(), 16)
            except ValueError:
                raise RequestError(400, "bad chunk size") from None
            if size == 0:
                while rfile.readline(65537) not in (b"\r\n", b"\n", b""):
                    pass
                return b"".join(chunks)
            total += size
            if total > MAX_BODY:
                raise RequestError(413, "request body too large")
            chunks.append(_read_exactly(rfile, size))
            rfile.readline(3)
    length = headers.get("Content-Length")
    if length is None:
        return b""
    if not length.strip().isdigit():
        raise RequestError(400, "bad Content-Length")
    if int(length) > MAX_BODY:
        raise RequestError(413, "request body too large")
    return _read_exactly(rfile, int(length))


def _read_exactly(rfile, size):
    chunks, left = [], size
    while left:
        data = rfile.read(left)
        if not data:
            raise RequestError(400, "request body ended early")
        chunks.append(data)
        left -= len(data)
    return b"".join(chunks)


def decode_form(body):
    """(pairs, error): the form pairs of an urlencoded body, decoded as strict UTF-8."""
    try:
        text = body.decode("ascii")
        pairs = urllib.parse.parse_qsl(text, keep_blank_values=True, encoding="utf-8", errors="strict")
    except UnicodeDecodeError as error:
        return None, "form body is not valid: %s" % error
    return tuple(pairs), None


def _leaf_cert(ca, identities):
    key = (ca, identities)
    with _LEAVES_LOCK:
        leaf = _LEAVES.get(key)
        if leaf is None:
            leaf = _LEAVES[key] = ca.issue_cert(*identities)
    return leaf


class _Listener(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    block_on_close = False
    allow_reuse_address = True

    def __init__(self, owner, family, address):
        self.address_family = family
        self.owner = owner
        super().__init__(address, None)

    def finish_request(self, request, client_address):
        self.owner._serve_connection(request, client_address)

    def shutdown_request(self, request):
        # the connection thread closes its socket itself
        pass

    def handle_error(self, request, client_address):
        # network errors end in the connection thread; what arrives here is a fault of ours
        super().handle_error(request, client_address)


class LoopbackServer:
    """Listening, connection threads and stopping, shared by the web service and the proxy."""

    idle_timeout = 30.0
    verbose = False

    def __init__(self, host, port):
        self.host = host
        self._family, self._address = resolve_loopback(host, port)
        self._listener = None
        self._thread = None
        self._stopping = threading.Event()
        self._lock = threading.Lock()
        self._sockets = set()
        self._threads = set()

    @property
    def port(self):
        if self._listener is None:
            raise RuntimeError("the server is not started")
        return self._listener.server_address[1]

    def start(self):
        if self._listener is not None or self._stopping.is_set():
            raise RuntimeError("a server is started once")
        self._listener = _Listener(self, self._family, self._address)
        self._thread = threading.Thread(target=self._listener.serve_forever, kwargs={"poll_interval": 0.1},
                                        name="%s-%d" % (type(self).__name__, self.port), daemon=True)
        self._thread.start()
        return self

    def stop(self):
        """Stop listening, end hanging and trickling answers, close every connection."""
        if self._listener is None or self._stopping.is_set():
            self._stopping.set()
            return
        self._stopping.set()
        self._listener.shutdown()
        self._listener.server_close()
        with self._lock:
            sockets, threads = list(self._sockets), list(self._threads)
        for sock in sockets:
            try:
                socket.socket.shutdown(sock, socket.SHUT_RDWR)
            except OSError:
                pass
        for thread in threads:
            thread.join(5)
        self._thread.join(5)

    def __enter__(self):
        if self._listener is None:
            self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def _track(self, sock):
        with self._lock:
            self._sockets.add(sock)

    def _untrack(self, sock):
        with self._lock:
            self._sockets.discard(sock)
        try:
            sock.close()
        except OSError:
            pass

    def _serve_connection(self, sock, client):
        thread = threading.current_thread()
        with self._lock:
            self._threads.add(thread)
        self._track(sock)
        try:
            sock.settimeout(self.idle_timeout)
            if not self._stopping.is_set():
                self.handle_connection(sock, client)
        except OSError as error:  # ssl.SSLError included
            self.log("connection from %s:%s ended: %s" % (client[0], client[1], error))
        finally:
            self._untrack(sock)
            with self._lock:
                self._threads.discard(thread)

    def handle_connection(self, sock, client):
        raise NotImplementedError

    def log(self, text):
        if self.verbose:
            print(text, file=sys.stderr, flush=True)


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "morvek-standin/1.0"

    def __init__(self, sock, client, service, scheme):
        self.service = service
        self.scheme = scheme
        super().__init__(sock, client, service)

    def version_string(self):
        return self.server_version

    def do_GET(self):
        self.service._answer(self)

    do_POST = do_HEAD = do_GET

    def log_message(self, format, *args):
        self.service.log("%s %s" % (self.scheme, format % args))


class WebService(LoopbackServer):
    """The stand-in web service. Use ``start()``/``stop()`` or ``with WebService(...) as ws``.

    mode: "http", "https" or "both" (TLS and plain HTTP on one port).
    TLS: ``certfile``/``keyfile`` (PEM paths), or a trustme ``ca`` from which a server
    certificate for "localhost", "127.0.0.1", "::1", the bound host and ``hostnames`` is
    issued (a fresh CA is made when neither is given; it is then ``self.ca``).
    ``untrusted`` (also settable while running) presents a certificate of another CA.
    """

    def __init__(self, host="127.0.0.1", port=0, mode="http", *, certfile=None, keyfile=None, ca=None,
                 hostnames=(), untrusted=False, catalogue=None, action_path="/action.php",
                 route_protocol=None, route_uri=None, trickle_interval=2.0, verbose=False):
        if mode not in MODES:
            raise ValueError("mode must be one of %s" % ", ".join(MODES))
        super().__init__(host, port)
        self.mode = mode
        self.verbose = verbose
        self.catalogue = catalogue if catalogue is not None else Catalogue()
        self.action_path = action_path
        self.route_protocol = route_protocol
        self.route_uri = route_uri
        self.trickle_interval = trickle_interval
        self._endpoints = {action_path, LEGACY_PATH}
        self.journal = Journal()
        self.handshake_errors = Journal()  # the errors of failed TLS handshakes
        self.downloads = {}
        self.ca = None
        self._scripts = []
        self._context = self._untrusted_context = None
        self._identities = tuple(dict.fromkeys(("localhost", "127.0.0.1", "::1", host) + tuple(hostnames)))
        if mode != "http":
            self._context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            if certfile:
                self._context.load_cert_chain(certfile, keyfile)
            else:
                import trustme
                self.ca = ca if ca is not None else trustme.CA()
                _leaf_cert(self.ca, self._identities).configure_cert(self._context)
        self.untrusted = untrusted

    # --- addresses --------------------------------------------------------

    @property
    def untrusted(self):
        return self._untrusted

    @untrusted.setter
    def untrusted(self, value):
        if value and self._context is None:
            raise ValueError("an untrusted certificate needs a TLS mode")
        if value and self._untrusted_context is None:
            import trustme
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            _leaf_cert(trustme.CA(), self._identities).configure_cert(context)
            self._untrusted_context = context
        self._untrusted = bool(value)

    def host_for(self, scheme):
        """"host" when the service listens on the scheme's default port, else "host:port"."""
        name = "[%s]" % self.host if ":" in self.host else self.host
        return name if self.port == _DEFAULT_PORT[scheme] else "%s:%d" % (name, self.port)

    @property
    def web_host(self):
        """The web host as the manager names it: "host" or "host:port"."""
        return self.host_for("http" if self.mode == "http" else "https")

    def url(self, path="/", scheme=None):
        scheme = scheme or ("http" if self.mode == "http" else "https")
        return "%s://%s%s" % (scheme, self.host_for(scheme), path)

    @property
    def action_url(self):
        return self.url(self.action_path)

    def route_text(self):
        """The answer of route discovery. By default it names this service's own action
        endpoint; on a port that is not the default one the address carries the port,
        which the manager's answer parsing cuts off, so tests on such ports set
        ``route_uri`` (or script the route) or preset the endpoint."""
        protocol = self.route_protocol or ("http" if self.mode == "http" else "https")
        uri = self.route_uri or "//%s%s" % (self.host_for(protocol), self.action_path)
        return "@protocol:%s\n@uri:%s\n" % (protocol, uri)

    def add_endpoint(self, path):
        """Answer actions at ``path`` too, as at the action endpoint; scripts can single it
        out with ``path``, so that tests running side by side fault apart. Returns its URL."""
        with self._lock:
            self._endpoints.add(path)
        return self.url(path)

    def write_ca(self, path):
        """Write the CA certificate (PEM) to ``path``; returns ``path``."""
        if self.ca is None:
            raise RuntimeError("the service has no CA of its own")
        self.ca.cert_pem.write_to_path(str(path))
        return str(path)

    # --- scripting ----------------------------------------------------------

    def script(self, action=None, *, path=None, scheme=None, method=None, body=None, status=200, fault=None,
               content_type=None, interval=None, size=None, location=None, body_file=None):
        """Script the answer to matching requests: a fixed ``body`` (bytes or text),
        a ``status`` (an error status without a body gets a short error page), a
        ``fault``, or a redirect to ``location`` (with ``status``, 307 when it is 200).
        Without ``body`` the usual answer is sent (with the fault applied). ``interval``
        overrides ``trickle_interval`` for this script; ``size`` is the length of an
        OVERSIZE body (default 40 MiB). ``body_file`` answers with the bytes of that file,
        read from the disk in pieces as they are sent (large archives for benchmarks); no
        fault applies to it."""
        if isinstance(body, str):
            body = body.encode("utf-8")
        if fault is not None and not isinstance(fault, Fault):
            fault = Fault(fault)
        if location is not None and status == 200:
            status = 307
        entry = Script(action, path, scheme, method, body, status, fault, content_type, interval, size, location,
                       body_file)
        with self._lock:
            self._scripts.append(entry)
        return entry

    def unscript(self, entry):
        with self._lock:
            self._scripts.remove(entry)

    def clear_scripts(self):
        with self._lock:
            self._scripts.clear()

    def reset(self):
        """Forget scripts, the journal, counted downloads and the untrusted switch."""
        self.clear_scripts()
        self.journal.clear()
        self.handshake_errors.clear()
        with self._lock:
            self.downloads.clear()
        self.untrusted = False

    def _script_for(self, action, path, scheme, method):
        with self._lock:
            for entry in reversed(self._scripts):
                if entry.matches(action, path, scheme, method):
                    return entry
        return None

    # --- connections ------------------------------------------------------

    def handle_connection(self, sock, client):
        if self.mode == "both":
            first = sock.recv(1, socket.MSG_PEEK)
            if not first:
                return
            scheme = "https" if first == b"\x16" else "http"
        else:
            scheme = self.mode
        if scheme == "https":
            context = self._untrusted_context if self._untrusted else self._context
            try:
                tls = context.wrap_socket(sock, server_side=True)
            except OSError as error:
                self.handshake_errors.add(error)
                self.log("TLS handshake with %s:%s failed: %s" % (client[0], client[1], error))
                return
            self._track(tls)
            try:
                _Handler(tls, client, self, scheme)
            finally:
                self._untrack(tls)
        else:
            _Handler(sock, client, self, scheme)

    def _answer(self, handler):
        handler.close_connection = True
        method, target = handler.command, handler.path
        raw_path = urllib.parse.urlsplit(target).path or "/"
        try:
            path = urllib.parse.unquote(raw_path, errors="strict")
        except UnicodeDecodeError:
            path = raw_path
        try:
            body = read_body(handler.rfile, handler.headers)
        except RequestError as error:
            self._send(handler, error.status, TEXT, _error_page(error.status, str(error)))
            return
        pairs, error, action = None, None, None
        if method == "POST":
            pairs, error = decode_form(body)
            action = dict(pairs).get("a") if pairs is not None else None
        self.journal.add(Request(method, handler.scheme, handler.headers.get("Host"), target, path,
                                 tuple(handler.headers.items()), body, pairs, error, action,
                                 handler.client_address, time.time()))
        script = self._script_for(action, path, handler.scheme, method)
        fault = script.fault if script else None
        if fault is Fault.HANG:
            self._stopping.wait()
            return
        if fault is Fault.REFUSE:
            return
        if script is not None and script.body_file is not None:
            self._send_file(handler, script)
            return
        if script is not None and script.location is not None:
            handler.send_response(script.status)
            handler.send_header("Location", script.location)
            handler.send_header("Content-Length", "0")
            handler.send_header("Connection", "close")
            handler.end_headers()
            return
        if script is not None and script.body is not None:
            status, content_type, answer = script.status, script.content_type or TEXT, script.body
        elif script is not None and script.status != 200:
            status, content_type, answer = script.status, TEXT, _error_page(script.status)
        else:
            status, content_type, answer = self._default_answer(method, path, action, pairs, error)
            if script is not None and script.content_type:
                content_type = script.content_type
        if fault is Fault.BAD_UTF8:
            middle = len(answer) // 2
            answer = answer[:middle] + b"\xff\xfe\xc3\x28" + answer[middle:]
        self._send(handler, status, content_type, answer, fault, script)

    def _send(self, handler, status, content_type, body, fault=None, script=None):
        length = len(body)
        if fault is Fault.TRUNCATE:
            body = body[:length // 2]
            length = length if length >= 2 else length + 16
        handler.send_response(status)
        handler.send_header("Content-Type", content_type)
        if fault is not Fault.OVERSIZE:
            handler.send_header("Content-Length", str(length))
        handler.send_header("Connection", "close")
        handler.end_headers()
        if handler.command == "HEAD":
            return
        if fault is Fault.TRICKLE:
            interval = script.interval if script is not None and script.interval is not None \
                else self.trickle_interval
            for i in range(len(body)):
                if i and self._stopping.wait(interval):
                    return
                handler.wfile.write(body[i:i + 1])
        elif fault is Fault.OVERSIZE:
            # The body, then filler lines, made piece by piece: never held whole.
            left = (script.size if script is not None and script.size is not None else OVERSIZE_DEFAULT) - len(body)
            handler.wfile.write(body)
            filler = b"#" * 65535 + b"\n"
            while left > 0 and not self._stopping.is_set():
                handler.wfile.write(filler[:left])
                left -= len(filler)
        else:
            handler.wfile.write(body)

    def _send_file(self, handler, script):
        with open(script.body_file, "rb") as source:
            handler.send_response(script.status)
            handler.send_header("Content-Type", script.content_type or "application/octet-stream")
            handler.send_header("Content-Length", str(os.fstat(source.fileno()).st_size))
            handler.send_header("Connection", "close")
            handler.end_headers()
            if handler.command == "HEAD":
                return
            while not self._stopping.is_set():
                block = source.read(256 * 1024)
                if not block:
                    break
                handler.wfile.write(block)

    # --- the usual answers ----------------------------------------------------

    def _default_answer(self, method, path, action, pairs, error):
        """(status, content type, body) of an unscripted request."""
        with self._lock:
            endpoint = path in self._endpoints
        if path == ROUTE_PATH or endpoint:
            if method != "POST":
                return 405, TEXT, _error_page(405, "send a form POST")
            if pairs is None:
                return 400, TEXT, _error_page(400, error)
            if path == ROUTE_PATH:
                if action != "route":
                    return 400, TEXT, _error_page(400, "route discovery expects a=route")
                return 200, TEXT, self.route_text().encode("utf-8")
            try:
                return 200, TEXT, self._answer_action(action, dict(pairs)).encode("utf-8")
            except RequestError as problem:
                return problem.status, TEXT, _error_page(problem.status, str(problem))
        if method not in ("GET", "HEAD"):
            return 405, TEXT, _error_page(405)
        if path == "/":
            page = "<html><body><h1>morvek</h1><p>Tools for compositing artists.</p></body></html>"
            return 200, TEXT, page.encode("utf-8")
        match = _PREVIEW.fullmatch(path)
        if match:
            data = self.catalogue.preview(match.group(1))
            if data is not None:
                return 200, "image/png", data
        match = _ARCHIVE.fullmatch(path)
        if match:
            data = self.catalogue.archive(match.group(1), match.group(2))
            if data is not None:
                return 200, "application/zip", data
        return 404, TEXT, _error_page(404)

    def _answer_action(self, action, form):
        catalogue = self.catalogue
        if action == "load_tools_data":
            return catalogue.tools_data(self.web_host)
        if action == "load_all_tool_versions":
            return catalogue.versions_answer()
        if action == "get_blog_content":
            number = form.get("number", "10")
            if not number.isdigit():
                raise RequestError(400, "number must be a whole number")
            return catalogue.blog_answer(int(number), self.web_host)
        if action == "tool_info":
            return catalogue.tool_info_answer(form.get("tool", ""))
        if action == "load_license_agreement":
            return catalogue.terms
        if action == "load_all_public_tools_and_headers":
            return catalogue.public_tools_answer()
        if action == "send_statistics":
            return "@statistics:1\n"
        if action == "send_log":
            return "@write_log:1\n"
        if action == "raise_downloads":
            tool = form.get("tool", "")
            with self._lock:
                self.downloads[tool] = count = self.downloads.get(tool, 0) + 1
            return "@downloads:%d\n" % count
        raise RequestError(400, "unknown action")


def _error_page(status, detail=""):
    reason = http.client.responses.get(status, "Error")
    text = "<html><body><h1>%d %s</h1><p>%s</p></body></html>" % (status, reason, html.escape(detail or ""))
    return text.encode("utf-8")
