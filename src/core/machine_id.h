#pragma once
// The machine identifier: the primary network interface's MAC address, as the MAC-address package
// gives it, in one of three forms.

#include <QString>
#include <optional>

namespace toklo {

// mode "plain": twelve digits without separators; "-": pairs joined by "-"; ":": the package's text
// unchanged. Any other mode gives nothing. The address is asked for whatever the mode; when the
// package finds none, the plain and dashed forms fail (ErrorKind::Value) and ":" gives nothing.
std::optional<QString> get_primary_mid(const QString& mode = QStringLiteral("plain"));

// The plain form with "-" after every second character (none at the end).
QString get_mac_dotted();

}  // namespace toklo
