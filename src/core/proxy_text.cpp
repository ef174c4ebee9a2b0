#include "core/proxy_text.h"

#include <QUrl>
#include <algorithm>
#include <vector>

namespace toklo {

namespace {

const QString MASK = QStringLiteral("****");

bool is_blank(QChar c) {
    return c == QLatin1Char(' ') || (c.unicode() >= 0x09 && c.unicode() <= 0x0d);  // \t \n \v \f \r
}

bool is_ascii_letter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool is_scheme_char(QChar c) {
    return is_ascii_letter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('.') || c == QLatin1Char('-');
}

// The length of the scheme label (a letter, then letters, digits, "+", "." or "-") at `pos`, or 0.
int scheme_length(const QString& text, int pos) {
    if (pos >= text.size() || !is_ascii_letter(text.at(pos)))
        return 0;
    int end = pos + 1;
    while (end < text.size() && is_scheme_char(text.at(end)))
        ++end;
    return end - pos;
}

bool starts_with_at(const QString& text, int pos, QLatin1String what) {
    if (pos + what.size() > text.size())
        return false;
    for (int i = 0; i < what.size(); ++i)
        if (text.at(pos + i) != QLatin1Char(what.at(i)))
            return false;
    return true;
}

// The length of "scheme://" at the start of `text`, or 0.
int scheme_prefix(const QString& text) {
    const int scheme = scheme_length(text, 0);
    return scheme > 0 && starts_with_at(text, scheme, QLatin1String("://")) ? scheme + 3 : 0;
}

// Whether a password cannot run on at `pos`: a line ends, a "://" begins, or ", " and a label
// such as "https: " begin the next address.
bool ends_address(const QString& text, int pos) {
    const QChar c = text.at(pos);
    if (c == QLatin1Char('\n'))
        return true;
    if (c == QLatin1Char(':'))
        return starts_with_at(text, pos, QLatin1String("://"));
    if (c != QLatin1Char(','))
        return false;
    int at = pos + 1;
    const int blanks = at;
    while (at < text.size() && is_blank(text.at(at)))
        ++at;
    if (at == blanks)
        return false;
    const int scheme = scheme_length(text, at);
    if (scheme == 0)
        return false;
    at += scheme;
    return at + 1 < text.size() && text.at(at) == QLatin1Char(':') && is_blank(text.at(at + 1));
}

// Masks the password of every "user:password@" part of `text`, in one pass each way: the
// password runs from a ":" (not one followed by a blank or by "//", which are labels and
// schemes) to the last "@" before the address ends (ends_address). Outside text of any length
// costs time in proportion to its length.
QString mask_credentials(const QString& text) {
    const int n = text.size();
    // last_at[p]: the last "@" at p or after it before the address ends there, or -1.
    std::vector<int> last_at(static_cast<size_t>(n) + 1, -1);
    for (int p = n - 1; p >= 0; --p) {
        if (ends_address(text, p))
            continue;
        const int later = last_at[static_cast<size_t>(p) + 1];
        last_at[static_cast<size_t>(p)] = later >= 0 ? later : (text.at(p) == QLatin1Char('@') ? p : -1);
    }
    QString out;
    out.reserve(n);
    int copied = 0;
    for (int colon = text.indexOf(QLatin1Char(':')); colon >= 0; colon = text.indexOf(QLatin1Char(':'), colon + 1)) {
        const int start = colon + 1;
        if (start >= n || is_blank(text.at(start)) || starts_with_at(text, start, QLatin1String("//")))
            continue;
        const int at = last_at[static_cast<size_t>(start)];
        if (at < 0)
            continue;
        out.append(text.constData() + copied, start - copied);
        out += MASK;
        copied = at;  // the "@" stays
        colon = at;
    }
    out.append(text.constData() + copied, n - copied);
    return out;
}

}  // namespace

ProxyAddress split_proxy_address(const QString& text) {
    ProxyAddress out;
    const int at = text.lastIndexOf(QLatin1Char('@'));
    if (at < 0) {  // no credentials (and no scheme to look for)
        out.address = text;
        return out;
    }
    const int start = scheme_prefix(text);
    if (at < start) {
        out.address = text;
        return out;
    }
    const QString userinfo = text.mid(start, at - start);
    const int colon = userinfo.indexOf(QLatin1Char(':'));
    out.has_user = true;
    out.user = colon < 0 ? userinfo : userinfo.left(colon);
    if (colon >= 0) {
        out.has_password = true;
        out.password = userinfo.mid(colon + 1);
    }
    out.address = text.left(start) + text.mid(at + 1);
    return out;
}

QString mask_proxy_text(const QString& text, const QStringList& passwords) {
    QString masked = text;

    QStringList forms;
    for (const QString& password : passwords) {
        if (password.isEmpty())
            continue;
        forms << password << QUrl::fromPercentEncoding(password.toUtf8());
    }
    forms.removeAll(QString());
    std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& form : std::as_const(forms))
        masked.replace(form, MASK);

    return mask_credentials(masked);
}

QStringList environment_proxy_passwords() {
    QStringList out;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const ProxyAddress proxy = split_proxy_address(qEnvironmentVariable(name));
        if (proxy.has_password && !proxy.password.isEmpty())
            out << proxy.password;
    }
    return out;
}

}  // namespace toklo
