#pragma once
// Shared helpers of the fuzz targets: a failed check aborts, so libFuzzer keeps the input.

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                             \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

// The input as text, however its bytes are formed (invalid UTF-8 becomes replacement characters).
inline QString fuzz_text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
}
