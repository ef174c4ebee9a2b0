#pragma once
// The natural-order version key: numbers inside a version text compare by value, so that version
// 1.10 sorts after version 1.9.

#include <QString>
#include <QStringList>

namespace toklo {

// A sequence of parts that alternate text, number, text, ..., text (2k + 1 parts for a text with k
// runs of digits). Text parts are lower-cased; a number part is kept as its digits without leading
// zeros (so "" stands for zero), which orders numbers of any length by value.
class VersionKey {
public:
    VersionKey() : parts_{QString()} {}
    explicit VersionKey(QStringList parts) : parts_(std::move(parts)) {}

    // parts()[i] is a text part for even i, a number part (its digits) for odd i.
    const QStringList& parts() const { return parts_; }
    static bool is_number_part(int index) { return index % 2 == 1; }

    // <0, 0 or >0: part by part from the first; numbers by value, texts by character code; when one
    // key is a beginning of the other, the shorter is the smaller.
    static int compare(const VersionKey& a, const VersionKey& b);

    friend bool operator<(const VersionKey& a, const VersionKey& b) { return compare(a, b) < 0; }
    friend bool operator>(const VersionKey& a, const VersionKey& b) { return compare(a, b) > 0; }
    friend bool operator<=(const VersionKey& a, const VersionKey& b) { return compare(a, b) <= 0; }
    friend bool operator>=(const VersionKey& a, const VersionKey& b) { return compare(a, b) >= 0; }
    friend bool operator==(const VersionKey& a, const VersionKey& b) { return compare(a, b) == 0; }
    friend bool operator!=(const VersionKey& a, const VersionKey& b) { return compare(a, b) != 0; }

private:
    QStringList parts_;
};

// The version key of any text: a version with or without a leading "v", or a whole folder name.
// Only the digits 0 to 9 make number parts.
VersionKey loose_version(const QString& tool_version_name);

}  // namespace toklo
