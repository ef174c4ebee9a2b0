/*
 * Turns the web service's blog answer into entries, and derives an entry's date and page address.
 * The answer's data is cut at "||" into pieces and at "|" into fields; title and text then pass
 * through restore_formatting. The time stays raw text, because blog_date parses it and the address
 * uses it as the anchor.
 */
#include "blog/blog.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QVariantMap>

#include "core/constants.h"
#include "core/helpers.h"
#include "core/platform.h"
#include "core/web_client.h"

namespace toklo {

QString restore_formatting(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("[COLON]"), QLatin1String(":"));
    out.replace(QLatin1String("\n"), QLatin1String("<br />"));
    out.replace(QLatin1String("\r"), QLatin1String("<br />"));
    // One pass without rescanning: two CR LF pairs give four breaks and become two, while eight
    // breaks become four.
    out.replace(QLatin1String("<br /><br /><br /><br />"), QLatin1String("<br /><br />"));
    out.replace(QLatin1String("<a href="), QLatin1String("<a style='color: #666666; text-decoration: None;' href="));
    return out;
}

QVariantList load_blog_entries(int number) {
    QVariantList entries;
    if (!helper().check_web_connection())
        return entries;
    const AnswerMap answer = request_to_db({{QStringLiteral("a"), QStringLiteral("get_blog_content")},
                                            {QStringLiteral("number"), QString::number(number)}});
    const QString data = value_at(answer, QStringLiteral("data"));
    for (const QString& piece : data.split(QLatin1String("||"))) {
        const QStringList fields = piece.split(QLatin1Char('|'));
        // Empty data still splits into one piece with one field, so it ends here without an entry.
        // Fields after the third are ignored.
        if (fields.size() < 3)
            continue;
        QVariantMap entry;
        entry.insert(QStringLiteral("time"), fields[0]);
        entry.insert(QStringLiteral("title"), restore_formatting(fields[1]));
        entry.insert(QStringLiteral("text"), restore_formatting(fields[2]));
        entries.append(entry);
    }
    return entries;
}

std::optional<QString> blog_date(const QString& time) {
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (!whole.match(time).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 seconds = time.trimmed().toLongLong(&ok);
    // A digit run too long for 64 bits passes the pattern but fails the conversion.
    if (!ok)
        return std::nullopt;
    const QDate date = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().date();
    // Keeps the year within the four digits of the format below.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

QString blog_entry_address(const QString& timestamp_id) {
    return QStringLiteral("https://%1/blog.php#n_%2").arg(web_host(), timestamp_id);
}

}  // namespace toklo
