#include <gtest/gtest.h>

#include "core/tool_records.h"

namespace toklo {
namespace {

TEST(SplitCatalogue, CutsAtToolEndsAndDropsEmptyPieces) {
    struct Case {
        const char* name;
        const char* answer;
        QStringList records;
    };
    const Case cases[] = {
        {"two records", "@tool_name:A</tool>@tool_name:B</tool>", {"@tool_name:A", "@tool_name:B"}},
        {"empty answer", "", {}},
        {"ends in a row", "A</tool></tool>B</tool></tool>", {"A", "B"}},
        {"text after the last end", "A</tool>tail", {"A", "tail"}},
        {"blank pieces stay", "A</tool> </tool>", {"A", " "}},
        {"lines joined with nothing between", "@tool_description:one\r\ntwo\nthree</tool>\n",
         {"@tool_description:onetwothree"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split_catalogue(QString::fromUtf8(c.answer)), c.records) << c.name;
}

TEST(ExtractToolData, ReadsOneFieldOrNothing) {
    const QString tricky = QString::fromUtf8("@tool_name:A\t\"q\" 'q' \\ \u00e9\u30c4<b>x</b>");
    struct Case {
        const char* name;
        QString record;
        const char* key;
        QString value;
    };
    const Case cases[] = {
        {"one field", "@tool_name:Keyvane@tool_public:1", "tool_name", "Keyvane"},
        {"last field runs to the end", "@tool_name:Keyvane@tool_public:1", "tool_public", "1"},
        {"text before the first @ is a segment too", "tool_name:X@tool_public:1", "tool_name", "X"},
        {"missing key", "@tool_name:A", "tool_buy_url", ""},
        {"repeated key", "@tool_name:A@tool_name:B", "tool_name", ""},
        {"value cut at @", "@tool_buy_url:mail me@host@tool_name:A", "tool_buy_url", "mail me"},
        {"key inside a description", "@tool_name:A@tool_description:see tool_name: here", "tool_name", ""},
        {"longer key ending in the key", "@xtool_name:A", "tool_name", "A"},
        {"case-sensitive", "@Tool_Name:A", "tool_name", ""},
        {"pattern twice in one segment", "@tool_name:A tool_name:B", "tool_name", "A "},
        {"characters come back unchanged", tricky, "tool_name", tricky.mid(11)},
        {"colons inside the value stay", "@tool_morvek_url:https://h/x", "tool_morvek_url", "https://h/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extract_tool_data(c.record, QString::fromUtf8(c.key)), c.value) << c.name;
}

TEST(VersionList, EntriesAndNewestVersions) {
    const QString list = "Keyvane@v1.0,v1.1,v1.2/Camjolt@v2.0/toklo@v2.1.0,v2.3.1/";
    const QList<VersionEntry> entries = read_version_list(list);
    ASSERT_EQ(entries.size(), 3);  // the empty last entry is no tool
    EXPECT_EQ(entries[0].name, "Keyvane");
    EXPECT_EQ(entries[0].versions, (QStringList{"v1.0", "v1.1", "v1.2"}));
    EXPECT_EQ(entries[2].newest(), "v2.3.1");

    struct Case {
        const char* name;
        QString list;
        const char* tool;
        std::optional<QString> newest;
    };
    const Case cases[] = {
        {"plain entry", list, "Camjolt", QString("v2.0")},
        {"unknown tool", list, "Nope", std::nullopt},
        {"a longer name is another tool", "MyKeyvane@v9/Keyvane@v1/Keyvane2@v8", "Keyvane", QString("v1")},
        {"the last exact entry counts", "A@v1/A@v2", "A", QString("v2")},
        {"name twice in an entry", "toklo@v1,toklo2", "toklo", QString("toklo2")},
        {"empty name matches nothing", list, "", std::nullopt},
        {"second @", "A@v1@v7", "A", QString("v1")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newest_version_of(c.list, c.tool), c.newest) << c.name;
}

}  // namespace
}  // namespace toklo
