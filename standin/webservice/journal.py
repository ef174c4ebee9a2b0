"""A thread-safe record of what a stand-in server received."""

import threading
import time
from dataclasses import dataclass


@dataclass(frozen=True)
class Request:
    """One request the web service received, recorded before it was answered.

    ``pairs`` are the decoded form pairs in the order they came (names and values
    percent-decoded as strict UTF-8, blank values kept), or None when the body is
    not such a form; ``error`` then says why. ``action`` is the value of ``a``.
    """
    method: str
    scheme: str
    host: str
    target: str
    path: str
    headers: tuple
    body: bytes
    pairs: tuple
    error: str
    action: str
    client: tuple
    time: float

    def header(self, name, default=None):
        """The first header of that name (any letter case), or ``default``."""
        lowered = name.lower()
        for key, value in self.headers:
            if key.lower() == lowered:
                return value
        return default

    @property
    def form(self):
        """The pairs as a dict (a later pair of the same name wins)."""
        return dict(self.pairs or ())


@dataclass(frozen=True)
class ProxyRequest:
    """One request the recording proxy received: a CONNECT (``target`` "host:port")
    or an absolute-URI request (``target`` the whole URL). ``allowed`` is False when
    the proxy refused to forward it."""
    method: str
    target: str
    host: str
    port: int
    headers: tuple
    allowed: bool
    client: tuple
    time: float


class Journal:
    """An ordered, thread-safe list of recorded requests."""

    def __init__(self):
        self._entries = []
        self._changed = threading.Condition()

    def add(self, entry):
        with self._changed:
            self._entries.append(entry)
            self._changed.notify_all()

    def clear(self):
        with self._changed:
            self._entries.clear()

    def entries(self, **match):
        """A snapshot of the entries whose attributes equal every given value,
        e.g. ``entries(action="route", scheme="https")``."""
        with self._changed:
            return [e for e in self._entries if _matches(e, match)]

    def wait_for(self, count=1, timeout=5.0, **match):
        """Wait until at least ``count`` matching entries are recorded and return them;
        raise TimeoutError after ``timeout`` seconds."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                found = [e for e in self._entries if _matches(e, match)]
                if len(found) >= count:
                    return found
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError("%d of %d requests matching %r arrived" % (len(found), count, match))
                self._changed.wait(left)

    def __len__(self):
        with self._changed:
            return len(self._entries)

    def __iter__(self):
        return iter(self.entries())

    def __getitem__(self, index):
        with self._changed:
            return self._entries[index]


def _matches(entry, match):
    return all(getattr(entry, key) == value for key, value in match.items())
