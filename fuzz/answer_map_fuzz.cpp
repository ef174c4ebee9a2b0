// The answer of the web service: strict UTF-8 decoding, then the answer map.

#include <cstdint>

#include "core/answer_map.h"
#include "core/errors.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QString page;
    try {
        page = toklo::decode_answer(body, QStringLiteral("fuzz"));
        // Valid UTF-8 decodes without loss.
        FUZZ_CHECK(page.toUtf8() == body);
        FUZZ_CHECK(toklo::first_invalid_utf8(body) < 0);
    } catch (const toklo::Error& e) {
        FUZZ_CHECK(e.kind() == toklo::ErrorKind::Unicode);
        const qsizetype bad = toklo::first_invalid_utf8(body);
        FUZZ_CHECK(bad >= 0 && bad < body.size());
        // Everything before the first bad byte is valid on its own.
        FUZZ_CHECK(toklo::first_invalid_utf8(body.left(static_cast<int>(bad))) < 0);
        page = fuzz_text(data, size);
    }

    try {
        const toklo::AnswerMap map = toklo::get_keys(page);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            FUZZ_CHECK(!it.key().contains(QLatin1Char('@')) && !it.key().contains(QLatin1Char(':')));
            for (const QString& s : {it.key(), it.value()})
                FUZZ_CHECK(!s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\t')));
            FUZZ_CHECK(!it.value().contains(QLatin1Char(':')));
        }
    } catch (const toklo::Error& e) {
        FUZZ_CHECK(e.kind() == toklo::ErrorKind::Index);
    }
    return 0;
}
