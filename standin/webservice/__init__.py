"""Stand-in of the maker's web service for tests and the demo (loopback only).

    from standin.webservice import WebService, Fault

    with WebService("localhost", 0, mode="both") as web:      # TLS and HTTP on one port
        web.script("load_all_tool_versions", status=500)       # or body=..., fault=Fault.HANG
        ...                                                    # talk to web.action_url
        web.journal.wait_for(1, action="load_all_tool_versions")

See README.md beside this file.
"""

from .catalogue import Catalogue, Tool, BlogEntry, MANAGER_NAME, make_catalogue
from .journal import Journal, Request, ProxyRequest
from .proxy import RecordingProxy
from .server import Fault, Script, WebService, LEGACY_PATH, ROUTE_PATH

__all__ = ["BlogEntry", "Catalogue", "Fault", "Journal", "LEGACY_PATH", "MANAGER_NAME", "ProxyRequest",
           "RecordingProxy", "ROUTE_PATH", "Request", "Script", "Tool", "WebService", "make_catalogue"]
