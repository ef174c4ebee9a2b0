#pragma once
// A transport that records the requests and answers them from a function, for tests of what goes
// over the network without a network. Installs itself for its lifetime.

#include <QList>
#include <functional>

#include "core/web_client.h"

namespace toklo::testing {

class FakeTransport : public Transport {
public:
    struct Call {
        QString url;
        QByteArray body;
        ProxyChoice proxy;
    };
    QList<Call> calls;
    // Answers a request (or throws); by default every request gets an empty answer.
    std::function<QByteArray(const QString& url, const QByteArray& body)> answer = [](const QString&, const QByteArray&) {
        return QByteArray();
    };

    FakeTransport() : previous_(set_transport(this)) {}
    ~FakeTransport() override { set_transport(previous_); }

    QByteArray post(const QString& url, const QByteArray& body, const ProxyChoice& proxy) override {
        calls.append({url, body, proxy});
        return answer(url, body);
    }

private:
    Transport* previous_;
};

// Clears the environment variables the web client reads, before and after a test.
class CleanWebEnvironment {
public:
    CleanWebEnvironment() { clear(); }
    ~CleanWebEnvironment() { clear(); }

private:
    static void clear() {
        for (const char* name : {"MORVEK_ROUTE", "MORVEK_USE_LEGACY_API", "MORVEK_SEND_STATISTICS"})
            qunsetenv(name);
    }
};

}  // namespace toklo::testing
