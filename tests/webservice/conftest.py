import ssl

import pytest
import trustme

from standin.webservice import WebService


@pytest.fixture(scope="session")
def ca():
    return trustme.CA()


@pytest.fixture
def make_service(ca):
    """Start web services on ephemeral loopback ports; all are stopped after the test."""
    started = []

    def make(mode="http", **options):
        options.setdefault("ca", ca)
        service = WebService("127.0.0.1", 0, mode, **options).start()
        started.append(service)
        return service

    yield make
    for service in started:
        service.stop()


@pytest.fixture
def client_context(ca):
    context = ssl.create_default_context()
    ca.configure_trust(context)
    return context
