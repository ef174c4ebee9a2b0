"""MAC address of the machine's primary network interface."""
from .getmac import get_mac_address  # noqa: F401
