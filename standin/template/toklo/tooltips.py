"""Tool-tip texts of the manager's Settings tab."""

TOOLTIPS = {
    "toklo_root": "The folder that holds the manager and the morvek loader script. "
                  "It is set by the installation and cannot be changed here.",
    "http_proxy": "Address of the proxy server used for every connection to morvek, "
                  "as four numbers such as 10.0.0.1. Leave it empty to connect directly.",
    "http_proxy_port": "Port of the proxy server, digits only (for example 8080).",
    "http_proxy_test": "Saves the proxy settings and checks whether the morvek web service "
                       "can be reached through them.",
    "machine_id": "The identifier of this machine (the address of its main network card). "
                  "Quote it when you contact support.",
    "enable_cache": "Keep downloaded preview pictures on disk so the catalogue opens faster.",
    "flush_cache": "Deletes all preview pictures kept on disk; they are downloaded again when needed.",
    "show_update_notifications": "Shows a short notice after Nuke starts when newer versions "
                                 "of your installed tools are available.",
    "use_online": "Lets the manager talk to the morvek web service. Untick it to work offline: "
                  "installed tools still load, but the catalogue, updates and the blog are unavailable.",
    "send_statistics": "Sends anonymous usage statistics (machine id, operating system and Nuke version) "
                       "once per Nuke session. Takes effect at the next start of Nuke.",
    "show_log": "Shows or hides the manager's log file below the settings.",
    "visit_morvek_website": "Opens the morvek website in your web browser.",
    "visit_docs": "Opens the manager's documentation in your web browser.",
    "feedback": "Sends a comment to morvek, optionally with the log file attached.",
}
