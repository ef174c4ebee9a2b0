/*
 * Pins down how the web service's answers are turned from bytes into text and from text into
 * key-value maps. Tables of inputs run through get_keys and first_invalid_utf8, and whole results
 * are compared, so leftovers such as a kept carriage return show up. Bytes must be strict UTF-8,
 * while the line format tolerates extra text but fails on a marked line without a colon.
 */
#include <gtest/gtest.h>

#include "core/answer_map.h"
#include "core/errors.h"
#include "expect_error.h"

namespace toklo {
namespace {

struct KeysCase {
    const char* name;
    const char* page;
    AnswerMap expected;
};

TEST(GetKeys, ReadsNamedValueLines) {
    const KeysCase cases[] = {
        {"empty text", "", {}},
        {"no line with @", "hello\nworld: x\n", {}},
        {"plain lines", "@a:1\n@b:two\n", {{"a", "1"}, {"b", "two"}}},
        {"text after the second colon is lost", "@uri://host:8080/path", {{"uri", "//host"}}},
        {"@ after other text, before the colon", "x@y:1", {{"xy", "1"}}},
        {"@ only in the value", "name:a@b", {{"name", "a@b"}}},
        {"tabs and <br /> vanish", "@na\tme:va<br />l\tue\n", {{"name", "value"}}},
        {"carriage return stays at the end of the value", "@a:1\r\n", {{"a", "1\r"}}},
        {"later line wins", "@a:1\n@a:2\n", {{"a", "2"}}},
        {"empty name and value", "@:\n", {{"", ""}}},
        {"[COLON] left as it is", "@data:10[COLON]30", {{"data", "10[COLON]30"}}},
        {"non-ASCII", "@n\u00e4me:\u30c4\u00e9", {{QString::fromUtf8("n\u00e4me"), QString::fromUtf8("\u30c4\u00e9")}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_keys(QString::fromUtf8(c.page)), c.expected) << c.name;
}

// One bad line discards the good ones around it: "@a:1" before "@broken" does not yield a partial
// map.
TEST(GetKeys, LineWithAtButNoColonFailsTheWholeParse) {
    for (const char* page : {"@broken", "@a:1\n@broken\n@b:2", "@a:1\nx@y\n"}) {
        EXPECT_TRUE(testing::fails_with(ErrorKind::Index, [&] { get_keys(QString::fromUtf8(page)); })) << page;
    }
    // A tab or "<br />" removed first can leave a line without "@".
    EXPECT_EQ(get_keys(QStringLiteral("<br />\n\t\n")), AnswerMap{});
}

TEST(DecodeAnswer, AcceptsExactlyValidUtf8) {
    struct Case {
        QByteArray bytes;
        // Index where the faulty sequence starts, not where it breaks off: "x\xe3\x83" gives 1
        // although the bytes end at 3.
        qsizetype bad;  // -1: valid
    };
    const Case cases[] = {
        {"", -1},
        {"plain ascii\n", -1},
        {"\xc3\xa4\xe3\x83\x84\xf0\x9f\x98\x80", -1},  // 2, 3 and 4 bytes
        {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", -1},          // U+FFFF, U+10FFFF
        {"ab\xff", 2},                                  // never valid
        {"\xc3", 0},                                    // cut off
        {"x\xe3\x83", 1},                               // cut off
        {"\xc0\xaf", 0},                                // over-long "/"
        {"\xe0\x80\xaf", 0},                            // over-long
        {"\xed\xa0\x80", 0},                            // an encoded surrogate
        {"\xf4\x90\x80\x80", 0},                        // above U+10FFFF
        {"\xc3\x28", 0},                                // bad continuation
        {"a\x80", 1},                                   // stray continuation
        // Long runs of ASCII are checked a word at a time: a bad byte within, after or before one.
        {"0123456789abcdef\xc3\xa4tail of ascii", -1},
        {"0123456\x80" "89abcdef", 7},
        {"0123456789abcdef\xff", 16},
        {"\xc3\xa4" "0123456789abcdef\xe3\x83", 18},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first_invalid_utf8(c.bytes), c.bad) << c.bytes.toHex().constData();
}

TEST(DecodeAnswer, KeepsEveryCharacterAndNamesTheSourceOnFailure) {
    // Both byte order marks are kept, and the four-byte character becomes two UTF-16 units, 0xD83D
    // and 0xDE00.
    const QByteArray bom_twice = "\xef\xbb\xbf\xef\xbb\xbfx\r\n\xf0\x9f\x98\x80";
    const QString expected = QString(QChar(0xFEFF)) + QChar(0xFEFF) + "x\r\n" + QChar(0xD83D) + QChar(0xDE00);
    EXPECT_EQ(decode_answer(bom_twice, "u"), expected);
    // The length 3 is passed because the constructor would otherwise stop at the zero byte.
    EXPECT_EQ(decode_answer(QByteArray("a\0b", 3), "u"), QString(QStringLiteral("a")) + QChar(0) + "b");
    const QByteArray long_text = "\xef\xbb\xbf" + QByteArray(21, 'x') + "\xc3\xa4";
    EXPECT_EQ(decode_answer(long_text, "u"), QString(QChar(0xFEFF)) + QString(21, 'x') + QChar(0xE4));
    std::optional<Error> error;
    // ASSERT leaves the test here on failure, so the lines below do not dereference an empty
    // optional.
    ASSERT_TRUE(testing::fails_with(ErrorKind::Unicode, [] { decode_answer("ok\xff", "https://host/action.php"); }, &error));
    EXPECT_TRUE(error->message().contains("https://host/action.php")) << error->what();
    EXPECT_TRUE(error->message().contains("0xff")) << error->what();
}

}  // namespace
}  // namespace toklo
