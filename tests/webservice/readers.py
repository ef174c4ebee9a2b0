"""How the manager reads the web service's answers, for checking the stand-in's formats,
and a small client for talking to it."""

import http.client
import ssl
import urllib.parse


def get_keys(page):
    """The answer map: lines holding "@", name before the first ":", value up to the second."""
    answer = {}
    for line in page.split("\n"):
        line = line.replace("\t", "").replace("<br />", "")
        if "@" not in line:
            continue
        parts = line.split(":")
        answer[parts[0].replace("@", "")] = parts[1]
    return answer


def split_catalogue(text):
    """The tool records of a catalogue answer."""
    text = text.replace("\n", "").replace("\r", "")
    return [piece for piece in text.split("</tool>") if piece != ""]


def extract_tool_data(record, keyword):
    pattern = keyword + ":"
    found = [segment for segment in record.split("@") if pattern in segment]
    if len(found) != 1:
        return ""
    return found[0].split(pattern)[1]


def exchange(url, pairs=None, *, body=None, context=None, timeout=3.0, method=None, headers=None):
    """One request with http.client: a form POST of ``pairs`` or of the raw ``body``,
    else a GET; returns (status, headers dict, body bytes)."""
    split = urllib.parse.urlsplit(url)
    if split.scheme == "https":
        connection = http.client.HTTPSConnection(split.hostname, split.port, timeout=timeout,
                                                 context=context or ssl.create_default_context())
    else:
        connection = http.client.HTTPConnection(split.hostname, split.port, timeout=timeout)
    try:
        if pairs is not None:
            body = urllib.parse.urlencode(pairs).encode("ascii")
        send_headers = dict(headers or {})
        if body is not None:
            send_headers.setdefault("Content-Type", "application/x-www-form-urlencoded")
        connection.request(method or ("GET" if body is None else "POST"), split.path or "/", body, send_headers)
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read()
    finally:
        connection.close()
