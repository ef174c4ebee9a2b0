#include "core/version_key.h"

namespace toklo {

namespace {

bool is_digit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// The code point at i (a surrogate pair counts as one) and how many UTF-16 units it takes.
char32_t code_point_at(const QString& s, int i, int* width) {
    const QChar c = s.at(i);
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(c, s.at(i + 1));
    }
    *width = 1;
    return c.unicode();
}

// Texts by character code (code points, not UTF-16 units); a beginning of the other is smaller.
int compare_text(const QString& a, const QString& b) {
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        int wa = 0, wb = 0;
        const char32_t ca = code_point_at(a, i, &wa);
        const char32_t cb = code_point_at(b, j, &wb);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        i += wa;
        j += wb;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// Digit runs without leading zeros: the longer is the larger, equal lengths compare digit by digit.
int compare_number(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = QString::compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int VersionKey::compare(const VersionKey& a, const VersionKey& b) {
    const int common = std::min(a.parts_.size(), b.parts_.size());
    for (int i = 0; i < common; ++i) {
        const int c = is_number_part(i) ? compare_number(a.parts_[i], b.parts_[i])
                                        : compare_text(a.parts_[i], b.parts_[i]);
        if (c != 0)
            return c;
    }
    if (a.parts_.size() == b.parts_.size())
        return 0;
    return a.parts_.size() < b.parts_.size() ? -1 : 1;
}

VersionKey loose_version(const QString& tool_version_name) {
    const QString& s = tool_version_name;
    QStringList parts;
    int i = 0;
    const int n = s.size();
    while (true) {
        const int textStart = i;
        while (i < n && !is_digit(s.at(i)))
            ++i;
        parts.append(s.mid(textStart, i - textStart).toLower());
        if (i >= n)
            break;
        int digitStart = i;
        while (i < n && is_digit(s.at(i)))
            ++i;
        while (digitStart < i && s.at(digitStart) == QLatin1Char('0'))
            ++digitStart;
        parts.append(s.mid(digitStart, i - digitStart));
    }
    return VersionKey(std::move(parts));
}

}  // namespace toklo
