#include "core/answer_map.h"

#include <QStringList>
#include <cstdint>
#include <cstring>

#include "core/errors.h"

namespace toklo {

AnswerMap get_keys(const QString& page) {
    AnswerMap answer;
    const QStringList lines = page.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line.remove(QLatin1Char('\t'));
        line.remove(QStringLiteral("<br />"));
        if (!line.contains(QLatin1Char('@')))
            continue;
        const int first = line.indexOf(QLatin1Char(':'));
        if (first < 0) {
            fail(ErrorKind::Index,
                 QStringLiteral("answer line without a value (no \":\"): %1").arg(line.left(200)));
        }
        QString name = line.left(first);
        name.remove(QLatin1Char('@'));
        const int second = line.indexOf(QLatin1Char(':'), first + 1);
        const QString value = second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
        answer.insert(name, value);
    }
    return answer;
}

namespace {

// The offset of the first byte that is not part of valid UTF-8, or -1; `units` receives the number
// of UTF-16 code units of the text.
qsizetype check_utf8(const QByteArray& bytes, qsizetype* units) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype count = 0;
    qsizetype i = 0;
    while (i < n) {
        // Plain ASCII, eight bytes at a time: every byte one code unit.
        while (n - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            count += 8;
            i += 8;
        }
        if (i == n)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++count;
            ++i;
            continue;
        }
        // The lead byte gives the number of continuation bytes and the allowed range of the first
        // of them, which rules out over-long forms, surrogates and code points above U+10FFFF.
        int more = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return i;
        }
        if (i + more >= n)  // cut off by the end
            return i;
        if (s[i + 1] < lo || s[i + 1] > hi)
            return i;
        for (int k = 2; k <= more; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return i;
        count += more == 3 ? 2 : 1;
        i += more + 1;
    }
    if (units)
        *units = count;
    return -1;
}

}  // namespace

qsizetype first_invalid_utf8(const QByteArray& bytes) { return check_utf8(bytes, nullptr); }

QString decode_answer(const QByteArray& body, const QString& source) {
    qsizetype units = 0;
    const qsizetype bad = check_utf8(body, &units);
    if (bad >= 0) {
        fail(ErrorKind::Unicode,
             QStringLiteral("the answer of %1 is not valid UTF-8 (byte 0x%2 at offset %3)")
                 .arg(source)
                 .arg(static_cast<unsigned char>(body.at(static_cast<int>(bad))), 2, 16, QLatin1Char('0'))
                 .arg(bad));
    }
    QString text = QString::fromUtf8(body.constData(), static_cast<int>(body.size()));  // NUL bytes included
    // Qt may drop a byte-order mark at the start; the answer keeps every character.
    if (text.size() + 1 == units)
        text.prepend(QChar(0xFEFF));
    return text;
}

}  // namespace toklo
