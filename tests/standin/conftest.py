import os
import sys

import pytest

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
if REPO not in sys.path:
    sys.path.insert(0, REPO)
HOST = os.path.join(REPO, "standin", "host")
if HOST not in sys.path:
    sys.path.insert(0, HOST)

from standin import product  # noqa: E402
import run_host  # noqa: E402

# Qt's notes about what the offscreen platform cannot do stay out of the captured output.
run_host.quiet_offscreen_notes()

ENVIRONMENT = ("MORVEK_NO_WEB", "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
               "no_proxy", "NO_PROXY", "SSL_CERT_FILE", "SSL_CERT_DIR")


@pytest.fixture
def make_tree(tmp_path, monkeypatch):
    """Build a product tree under tmp_path and point this process at it."""
    for name in ENVIRONMENT:
        monkeypatch.delenv(name, raising=False)
    count = [0]

    def make(**options):
        count[0] += 1
        tree = product.make_product(str(tmp_path / "product{}".format(count[0])), **options)
        product.use_product(tree)
        return tree
    yield make
    import toklo.helper
    toklo.helper.record_message_boxes(False)
    del toklo.helper.MESSAGE_BOXES[:]


@pytest.fixture
def tree(make_tree):
    return make_tree()


@pytest.fixture
def helper(tree):
    import toklo.helper
    return toklo.helper
