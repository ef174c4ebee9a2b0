#pragma once
// "This call fails with a toklo::Error of this kind", for the C++ tests:
//
//     EXPECT_TRUE(fails_with(ErrorKind::Key, [&] { load_blog_entries(10); }));
//
// The failure message says what happened instead: no error, another kind, another exception.

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <utility>

#include "core/errors.h"

namespace toklo::testing {

inline const char* kind_name(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Runtime: return "Runtime";
    case ErrorKind::Index: return "Index";
    case ErrorKind::Key: return "Key";
    case ErrorKind::Value: return "Value";
    case ErrorKind::Type: return "Type";
    case ErrorKind::Unicode: return "Unicode";
    case ErrorKind::OS: return "OS";
    case ErrorKind::Connection: return "Connection";
    case ErrorKind::Timeout: return "Timeout";
    case ErrorKind::HttpStatus: return "HttpStatus";
    case ErrorKind::Import: return "Import";
    case ErrorKind::NotImplemented: return "NotImplemented";
    }
    return "?";
}

// Whether `call` throws a toklo::Error of `kind`. The error it throws, of whatever kind, is kept
// in `thrown` when one is given, so that a test can look at its message.
template <typename F>
::testing::AssertionResult fails_with(ErrorKind kind, F&& call, std::optional<Error>* thrown = nullptr) {
    try {
        std::forward<F>(call)();
    } catch (const Error& e) {
        if (thrown)
            thrown->emplace(e);
        if (e.kind() == kind)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "failed with an error of kind " << kind_name(e.kind()) << " instead of "
                                             << kind_name(kind) << ": " << e.what();
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "threw " << e.what() << " instead of an error of kind "
                                             << kind_name(kind);
    }
    return ::testing::AssertionFailure() << "did not fail (expected an error of kind " << kind_name(kind) << ")";
}

}  // namespace toklo::testing
