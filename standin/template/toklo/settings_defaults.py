"""The settings a product starts with. The support module reads them from here, and so does the
test harness that builds product trees (standin/product.py), so that both start alike.

This file imports nothing: the harness loads it by its path, without the product package."""

# Settings that load_settings() always gives, with the value used when none is stored.
DEFAULT_SETTINGS = (
    ("send_statistics", "True"),
    ("show_update_notification", "True"),
    ("http_proxy", ""),
    ("http_proxy_port", ""),
    ("https_proxy", ""),
    ("https_proxy_port", ""),
)
# Written into a newly created settings file besides the defaults above.
INITIAL_SETTINGS = DEFAULT_SETTINGS + (("cache", "True"), ("online", "True"))
