#include "catalogue/preview_fetch.h"

#include <QElapsedTimer>
#include <QImage>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "catalogue/preview_fill.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/helpers.h"
#include "core/platform.h"
#include "core/web_limits.h"

namespace toklo {

namespace {

// The length the answer names, if it names one.
std::optional<qint64> declared_length(HttpResponse& response) {
    std::optional<qint64> declared;
    for (const auto& field : response.headers()) {
        bool ok = false;
        const qint64 length = field.second.trimmed().toLongLong(&ok);
        if (field.first.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) == 0 && ok && length >= 0)
            declared = length;
    }
    return declared;
}

}  // namespace

QByteArray fetch_preview(const QString& url) {
    const WebLimits& limits = web_limits();
    QElapsedTimer clock;
    clock.start();
    auto check_time = [&] {
        if (clock.elapsed() >= limits.preview_ms)
            fail(ErrorKind::Timeout, QStringLiteral("the picture at %1 did not arrive within the %2 s limit")
                                         .arg(url)
                                         .arg(limits.preview_ms / 1000));
    };
    auto too_large = [&] {
        fail(ErrorKind::Connection,
             QStringLiteral("the picture at %1 is larger than the %2 limit").arg(url, size_text(limits.preview_bytes)));
    };

    const std::unique_ptr<HttpResponse> response = helper().urlopen_response(url);
    if (!response)
        fail(ErrorKind::Connection, QStringLiteral("the picture at %1 cannot be opened").arg(url));
    const std::optional<qint64> declared = declared_length(*response);
    if (declared && *declared > limits.preview_bytes)
        too_large();
    check_time();

    // The support module's read blocks until it has all it was asked for, so the pieces follow
    // the rate seen: at first one byte, then what arrives in about 100 ms, growing at most
    // fourfold a piece. A trickling server is then asked for little at a time and the time limit
    // is checked often; a fast one is read in large pieces. Never more than one byte past the
    // size limit is asked for.
    constexpr qint64 LARGEST_PIECE = 256 * 1024;
    QByteArray bytes;
    qint64 piece = 1;
    for (;;) {
        const qint64 wanted = std::min(piece, limits.preview_bytes - bytes.size() + 1);
        QElapsedTimer read_clock;
        read_clock.start();
        const QByteArray block = response->read(wanted);
        const qint64 took_us = std::max<qint64>(1, read_clock.nsecsElapsed() / 1000);
        if (block.isEmpty())
            break;
        if (bytes.size() + block.size() > limits.preview_bytes)
            too_large();
        bytes.append(block);
        check_time();
        const qint64 in_100_ms = static_cast<qint64>(block.size()) * 100'000 / took_us;
        piece = std::clamp<qint64>(in_100_ms, 1, std::min(LARGEST_PIECE, 4 * wanted));
    }
    if (declared && bytes.size() != *declared)
        fail(ErrorKind::Connection,
             QStringLiteral("the picture at %1 ended after %2 of %3 bytes").arg(url).arg(bytes.size()).arg(*declared));
    return bytes;
}

std::optional<QByteArray> fetch_preview_picture(const QString& name, PreviewFill* fill) {
    if (fill && fill->timed_out) {
        if (!fill->skip_logged) {
            fill->skip_logged = true;
            helper().write_log(QStringLiteral(
                "preview pictures of the remaining tools not fetched: a preview fetch of this list timed out"));
        }
        return std::nullopt;
    }
    QElapsedTimer clock;
    clock.start();
    try {
        QByteArray bytes = fetch_preview(preview_address(name));
        if (QImage::fromData(bytes).isNull())
            fail(ErrorKind::Value, QStringLiteral("the answer of %1 is not a picture").arg(preview_address(name)));
        return bytes;
    } catch (const std::exception&) {
        // A time-out: its own, the support module's, or a failure that took as long as the
        // preview limit anyway.
        if (fill && (is_time_out(std::current_exception()) || clock.elapsed() >= web_limits().preview_ms))
            fill->timed_out = true;
        log_preview_unavailable(name);
        return std::nullopt;
    }
}

bool is_safe_tool_name(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0 ||
            c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString preview_address(const QString& name) {
    return QStringLiteral("https://%1/tools/%2/preview.png")
        .arg(web_host(), QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

QString log_printable(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    return out;
}

void log_preview_unavailable(const QString& name) {
    write_log_quietly(QStringLiteral("preview picture of '%1' not available: %2")
                          .arg(log_printable(name), failure_text(std::current_exception())));
}

}  // namespace toklo
