"""Run the stand-in web service on its own, e.g. for the demo:

    /usr/bin/python3 -m standin.webservice --host localhost --port 47443 --cert-dir /tmp/certs

It makes a fresh CA for every run and writes its certificate to <cert-dir>/ca.pem, so
that a client can trust it through SSL_CERT_FILE. Stops on Ctrl-C or SIGTERM.
"""

import argparse
import os
import signal
import sys
import threading

from .catalogue import make_catalogue
from .server import MODES, WebService


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m standin.webservice",
                                     description="Stand-in of the maker's web service (loopback only).")
    parser.add_argument("--host", default="localhost", help="loopback host name or address (default localhost)")
    parser.add_argument("--port", type=int, default=47443, help="port, 0 for any free one (default 47443)")
    parser.add_argument("--mode", choices=MODES, default="both", help="default: both (TLS and HTTP on one port)")
    parser.add_argument("--cert-dir", help="folder for ca.pem (needed unless --mode http)")
    parser.add_argument("--route-protocol", help="protocol named by route discovery")
    parser.add_argument("--route-uri", help="address after the protocol's colon named by route discovery")
    parser.add_argument("--generated-tools", type=int, metavar="N",
                        help="serve N generated tools instead of the sample catalogue")
    parser.add_argument("--file", action="append", default=[], metavar="PATH=FILE",
                        help="answer GET PATH with the bytes of FILE (repeatable)")
    parser.add_argument("--verbose", action="store_true", help="log every request to standard error")
    args = parser.parse_args(argv)
    if args.mode != "http" and not args.cert_dir:
        parser.error("--cert-dir is needed for TLS")
    files = []
    for item in args.file:
        path, _, name = item.partition("=")
        if not path.startswith("/") or not os.path.isfile(name):
            parser.error("--file takes /PATH=FILE of an existing file, not %r" % item)
        files.append((path, name))

    catalogue = make_catalogue(args.generated_tools) if args.generated_tools else None
    try:
        service = WebService(args.host, args.port, args.mode, catalogue=catalogue, route_protocol=args.route_protocol,
                             route_uri=args.route_uri, verbose=args.verbose)
        service.start()
        for path, name in files:
            service.script(path=path, method="GET", body_file=name)
    except (ValueError, OSError) as error:
        print("cannot start the web service: %s" % error, file=sys.stderr)
        return 1

    stop = threading.Event()
    for sig in (signal.SIGINT, signal.SIGTERM):
        signal.signal(sig, lambda *_: stop.set())
    try:
        if service.ca is not None:
            os.makedirs(args.cert_dir, exist_ok=True)
            ca_file = service.write_ca(os.path.join(args.cert_dir, "ca.pem"))
            print("CA certificate: %s (export SSL_CERT_FILE=%s)" % (ca_file, ca_file))
        if args.mode != "http":
            print("web service: %s" % service.url("/", "https"))
        if args.mode != "https":
            print("web service: %s" % service.url("/", "http"))
        print("web host: %s  action endpoint: %s  route answer: %s"
              % (service.web_host, service.action_url, service.route_text().strip().replace("\n", " ")))
        print("ready", flush=True)
        while not stop.wait(1):
            pass
    finally:
        service.stop()
        print("stopped", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
