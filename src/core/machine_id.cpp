/*
 * Turns the address that getmac() supplies into a chosen text form; get_mac_dotted starts from the
 * plain form and puts separators back in.
 */
#include "core/machine_id.h"

#include "core/errors.h"
#include "core/platform.h"

namespace toklo {

std::optional<QString> get_primary_mid(const QString& mode) {
    const std::optional<QString> address = getmac().get_mac_address();
    const bool plain = mode == QLatin1String("plain");
    const bool dashed = mode == QLatin1String("-");
    if ((plain || dashed) && !address)
        fail(ErrorKind::Value, QStringLiteral("no MAC address was found for the primary network interface"));
    if (plain)
        return QString(*address).remove(QLatin1Char(':'));
    if (dashed)
        return QString(*address).replace(QLatin1Char(':'), QLatin1Char('-'));
    if (mode == QLatin1String(":"))
        return address;
    return std::nullopt;
}

QString get_mac_dotted() {
    // Plain mode either fails or returns a value, so this dereference never meets an empty
    // optional.
    const QString plain = *get_primary_mid(QStringLiteral("plain"));
    QString dotted;
    int counter = 1;
    for (const QChar c : plain) {
        dotted.append(c);
        // The counter goes 1, 2 and is then set back, so "a1b2c3" becomes "a1-b2-c3-", and the
        // chop below takes off the last dash.
        if (counter % 2 == 0) {
            dotted.append(QLatin1Char('-'));
            counter = 0;
        }
        ++counter;
    }
    if (dotted.endsWith(QLatin1Char('-')))
        dotted.chop(1);
    return dotted;
}

}  // namespace toklo
