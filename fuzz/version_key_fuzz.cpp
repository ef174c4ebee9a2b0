// The version key: the order must be a strict weak order that agrees with equality, and a key's
// shape must alternate text and number parts. The input holds up to three texts separated by NUL.

#include <cstdint>

#include "core/version_key.h"
#include "fuzz_common.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

void check_shape(const QString& text, const toklo::VersionKey& key) {
    const QStringList& parts = key.parts();
    FUZZ_CHECK(parts.size() % 2 == 1);
    for (int i = 0; i < parts.size(); ++i) {
        bool all_digits = true;
        for (const QChar c : parts[i])
            all_digits = all_digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (toklo::VersionKey::is_number_part(i)) {
            FUZZ_CHECK(all_digits && !parts[i].startsWith(QLatin1Char('0')));
        } else {
            for (const QChar c : parts[i])
                FUZZ_CHECK(!(c >= QLatin1Char('0') && c <= QLatin1Char('9')));
            FUZZ_CHECK(i == 0 || i == parts.size() - 1 || !parts[i].isEmpty());
        }
    }
    // Letter case does not count.
    FUZZ_CHECK(toklo::loose_version(text.toLower()) == key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList texts = fuzz_text(data, size).split(QChar(0));
    QList<toklo::VersionKey> keys;
    for (int i = 0; i < texts.size() && i < 3; ++i) {
        keys.append(toklo::loose_version(texts[i]));
        check_shape(texts[i], keys.last());
    }
    for (const auto& a : keys) {
        FUZZ_CHECK(toklo::VersionKey::compare(a, a) == 0);
        for (const auto& b : keys) {
            const int ab = sign(toklo::VersionKey::compare(a, b));
            FUZZ_CHECK(ab == -sign(toklo::VersionKey::compare(b, a)));
            FUZZ_CHECK((ab == 0) == (a == b) && (ab < 0) == (a < b) && (ab > 0) == (a > b));
            for (const auto& c : keys)
                if (a < b && b < c)
                    FUZZ_CHECK(a < c);
        }
    }
    return 0;
}
