/*
 * Tests how the tab turns folder names, version lists and the exclusion list into table cells, and
 * how its check boxes write back to the settings file. Most cases set the window's values and the
 * prepared web answer, call a load function and then inspect the widgets in the cells. The
 * manager's row takes its versions from the window's list, whereas the tools table asks the web
 * for its own when online. Object names tie a widget to its data: a descriptor "old:.../new:..."
 * on update buttons, the folder name on check boxes and uninstall buttons.
 */
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>

#include "core/constants.h"
#include "core/folder_names.h"
#include "installed_fixture.h"
#include "expect_error.h"

namespace toklo {
namespace {

using testing::excluded_in;
using testing::InstalledTabTest;

// The first two hints differ only in a line break before "update". The cell texts are compared
// exactly, so both are needed.
const QString kToolHint = "please connect to the web to update or download manually";
const QString kManagerHint = "please connect to the web to\nupdate or download manually";
const QString kUninstallHint = "please connect to the web to uninstall";

// The name is what stands before the first "_v" and the version is the piece up to the next one.
// So "abc_v1.0_v2" gives "abc" and "1.0", and "my_viewer_v1.0" is cut inside the word, into "my"
// and "iewer".
TEST(FolderNames, ToolNameAndVersionText) {
    const struct {
        const char *folder, *tool, *version;
    } cases[] = {
        {"alpha_v1.0", "alpha", "1.0"}, {"abc_v1.0_v2", "abc", "1.0"}, {"tool_v", "tool", ""},
        {"plain", "plain", ""},         {"_v3", "", "3"},           {"my_viewer_v1.0", "my", "iewer"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tool_name_of(c.folder), QString(c.tool)) << c.folder;
        EXPECT_EQ(version_text_of(c.folder), QString(c.version)) << c.folder;
    }
}

TEST(FolderNames, LogoInTheInterpreterFolderFirstThenInTheToolFolder) {
    QTemporaryDir tools;
    const QString dir = tools.path();
    // The interpreter version {3, 11} becomes the folder "cp311", the two numbers joined without a
    // dot.
    const QString versioned = dir + "/ToolA_v1.2/cp311/ToolA/icons/logo.png";
    const QString plain = dir + "/ToolA_v1.2/ToolA/icons/logo.png";
    const auto touch = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };

    EXPECT_EQ(tool_logo_path(dir, "ToolA_v1.2", "ToolA", {3, 11}), plain);  // neither exists: the second, untested
    touch(plain);
    EXPECT_EQ(tool_logo_path(dir, "ToolA_v1.2", "ToolA", {3, 11}), plain);
    touch(versioned);
    EXPECT_EQ(tool_logo_path(dir, "ToolA_v1.2", "ToolA", {3, 11}), versioned);
    // A trailing slash on the tools directory must not lead to a doubled slash in the result.
    EXPECT_EQ(tool_logo_path(dir + "/", "ToolA_v1.2", "ToolA", {3, 11}), versioned);

    // The cp311 logo exists by now but belongs to another interpreter, so {2, 7} still falls back
    // to the plain path until a cp27 logo is there.
    EXPECT_EQ(tool_logo_path(dir, "ToolA_v1.2", "ToolA", {2, 7}), plain);
    touch(dir + "/ToolA_v1.2/cp27/ToolA/icons/logo.png");
    EXPECT_EQ(tool_logo_path(dir, "ToolA_v1.2", "ToolA", {2, 7}), dir + "/ToolA_v1.2/cp27/ToolA/icons/logo.png");
}

// Dots are refused only when they are the whole name, so "..x" and "x.." pass while "." and ".."
// do not.
TEST(FolderNames, OnlySinglePathComponentsPass) {
    for (const char* good : {"alpha_v1.0", "a b_v1", "..x", "x.."})
        EXPECT_TRUE(is_single_path_component(good)) << good;
    // The null character is appended as a QChar, because inside a plain literal it would end the
    // string.
    for (const QString& bad : {QString(), QString("."), QString(".."), QString("a/b"), QString("..\\x"),
                               QString("/abs"), QString("a") + QChar(0) + "b"})
        EXPECT_FALSE(is_single_path_component(bad)) << bad.toStdString();
}

// ---- The manager's own row ----

struct ManagerCase {
    // When false, the hint is expected whatever the list holds; the first case has a v9.0 on offer
    // and still gets no button.
    bool online;
    // Becomes the window's versions_list: one string for each tool, with its versions separated by
    // commas.
    QStringList versions;
    QString installed;
    QString descriptor;  // the button's, or empty for a label
    QString label;
};

TEST_F(InstalledTabTest, ManagerRowUpdateCell) {
    const ManagerCase cases[] = {
        {false, {"toklo@v9.0"}, "2.4", "", kManagerHint},
        {true, {}, "2.4", "", LATEST_VERSION_INSTALLED},
        {true, {"other@v1.0"}, "2.4", "", LATEST_VERSION_INSTALLED},
        {true, {"toklo@v2.4"}, "2.4", "", LATEST_VERSION_INSTALLED},
        {true, {"toklo@v2.3"}, "2.4", "", LATEST_VERSION_INSTALLED},  // never a downgrade
        {true, {"a@v1", "toklo@v2.3,v2.4,v2.5"}, "2.4", "old:toklo_v2.4/new:toklo_v2.5", ""},
        {true, {"toklo@v2.10"}, "2.9", "old:toklo_v2.9/new:toklo_v2.10", ""},
        {true, {"toklo@v2.4.1"}, "2.4", "old:toklo_v2.4/new:toklo_v2.4.1", ""},
        // Only the entry named "toklo" exactly counts, the last one when there are several.
        {true, {"toklo@v2.5", "mytoklo@v9.0", "toklo2@v9.0", "Toklo@v9.0"}, "2.4", "old:toklo_v2.4/new:toklo_v2.5", ""},
        {true, {"mytoklo@v9.0"}, "2.4", "", LATEST_VERSION_INSTALLED},
        {true, {"toklo@v2.6", "toklo@v2.5"}, "2.4", "old:toklo_v2.4/new:toklo_v2.5", ""},
        // A version that is not safe in a folder name offers nothing.
        {true, {"toklo@v2.5\\..\\..\\x"}, "2.4", "", LATEST_VERSION_INSTALLED},
        {true, {"toklo@v2.5:x"}, "2.4", "", LATEST_VERSION_INSTALLED},
        {true, {"toklo@v2.5\tx"}, "2.4", "", LATEST_VERSION_INSTALLED},
    };
    for (const ManagerCase& c : cases) {
        SCOPED_TRACE(c.versions.join("/").toStdString() + (c.online ? " online" : " offline"));
        // A new table for each case keeps cells and column widths of the previous case from
        // satisfying the checks.
        auto* table = new QTableWidget(window.get());
        window->installed_tab.table_toklo = table;
        window->values.online = c.online;
        window->values.versions_list = c.versions;
        support.version = c.installed;
        window->installed_tab.load_toklo_install_data();

        if (c.descriptor.isEmpty()) {
            auto* label = qobject_cast<QLabel*>(table->cellWidget(0, 4));
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), c.label);
            EXPECT_EQ(label->alignment(), Qt::AlignCenter);
            // Wrapping and the grey style belong to the offline hint alone; the label for an
            // up-to-date manager has neither.
            EXPECT_EQ(label->wordWrap(), !c.online);
            EXPECT_EQ(label->property("style").toString(), c.online ? QString() : QString("grey"));
            // The tab keeps a pointer to the widget it put in the cell, and it must be the same
            // object, not merely an equal text.
            EXPECT_EQ(window->installed_tab.label_update, label);
            EXPECT_EQ(table->columnWidth(4), 200);
        } else {
            auto* button = qobject_cast<QPushButton*>(table->cellWidget(0, 4));
            ASSERT_TRUE(button);
            EXPECT_EQ(button->text(), "update available");
            EXPECT_EQ(button->objectName(), c.descriptor);
            EXPECT_EQ(button->property("actionButton").toString(), "true");
            EXPECT_EQ(window->installed_tab.push_update, button);
            // A button gets a wider column than a text: 230 against 200.
            EXPECT_EQ(table->columnWidth(4), 230);
        }
    }
    EXPECT_TRUE(net.calls.isEmpty());  // the manager's row reads the window's list only
}

TEST_F(InstalledTabTest, ManagerRowFixedCells) {
    const QString logo = dir.filePath("toklo_logo.png");
    QImage picture(30, 120, QImage::Format_ARGB32);  // higher than the row: shown unscaled
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(logo));
    // The map gives the path of the picture, so replacing this entry is enough to put the test's
    // own image in the row.
    support.icons["icon_logo"] = logo;
    support.version = "2.4";
    QTableWidget* table = window->installed_tab.table_toklo;
    // Read before loading and compared with column 0 afterwards, which shows that the logo column
    // keeps its default width while columns 1 to 3 get fixed ones.
    const int default_width = table->horizontalHeader()->defaultSectionSize();
    window->installed_tab.load_toklo_install_data();

    EXPECT_EQ(header(table), (QStringList{"", "tool", "version", "load", "update"}));
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->rowHeight(0), 80);
    EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
    auto* logo_cell = qobject_cast<QLabel*>(cell(table, 0, 0));
    ASSERT_TRUE(logo_cell);
    // The full 120 pixels are expected although the row is only 80 high; a pixmap fitted to the
    // row would have another size.
    EXPECT_EQ(logo_cell->pixmap(Qt::ReturnByValue).size(), QSize(30, 120));
    EXPECT_EQ(logo_cell->alignment(), Qt::AlignCenter);
    EXPECT_EQ(text_at(table, 0, 1), "toklo");
    EXPECT_EQ(text_at(table, 0, 2), "2.4");  // without a "v"
    EXPECT_EQ(text_at(table, 0, 3), ALWAYS_LOAD);
    EXPECT_EQ(window->installed_tab.label_load, cell(table, 0, 3));
    EXPECT_EQ(table->columnWidth(0), default_width);
    EXPECT_EQ(table->columnWidth(1), 380);
    EXPECT_EQ(table->columnWidth(2), 100);
    EXPECT_EQ(table->columnWidth(3), 200);
}

TEST_F(InstalledTabTest, ManagerRowWithoutItsLogoEntryFails) {
    support.icons.remove("icon_logo");
    EXPECT_TRUE(testing::fails_with(ErrorKind::Key, [&] { window->installed_tab.load_toklo_install_data(); }));
    // The failure leaves a half-built table: the row has been added by the time the logo is looked
    // up, but the name and update cells are still empty.
    EXPECT_EQ(window->installed_tab.table_toklo->rowCount(), 1);
    EXPECT_EQ(cell(window->installed_tab.table_toklo, 0, 1), nullptr);
    EXPECT_EQ(cell(window->installed_tab.table_toklo, 0, 4), nullptr);
}

// ---- The installed-tools table ----

TEST_F(InstalledTabTest, OfflineRowsInReverseOrderWithTheirCells) {
    // The online value is not set here, so the expected offline texts rely on the value the window
    // starts with. The last folder, beta_v2.3, becomes row 0 and the first, alpha_v1.0, row 3.
    window->values.installed_folders = QStringList{"alpha_v1.0", "abc_v1.0_v2", "tool_v", "beta_v2.3"};
    window->values.excluded_folders = QStringList{"abc_v1.0_v2", "ALPHA_v1.0"};
    const QByteArray before = settings();
    QTableWidget* table = window->installed_tab.table_installed_tools;
    window->installed_tab.load_installed_tools();

    EXPECT_TRUE(net.calls.isEmpty());
    EXPECT_EQ(header(table), (QStringList{"", "tool", "version", "load", "update", "uninstall"}));
    EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
    // An ASSERT, because the loop below uses the cell widgets without a null check and a missing
    // row would crash it.
    ASSERT_EQ(table->rowCount(), 4);
    const struct {
        const char *tool, *version, *folder;
        bool ticked;
    } rows[] = {{"beta", "2.3", "beta_v2.3", true},
                {"tool", "", "tool_v", true},
                {"abc", "1.0", "abc_v1.0_v2", false},
                {"alpha", "1.0", "alpha_v1.0", true}};  // an entry of another letter case does not count
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(text_at(table, r, 1), rows[r].tool);
        EXPECT_EQ(text_at(table, r, 2), rows[r].version);
        // The cell holds a wrapper widget whose layout centres the box, so the box has to be
        // searched for inside it.
        auto* box = cell(table, r, 3)->findChild<QCheckBox*>();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->objectName(), rows[r].folder);
        EXPECT_EQ(box->isChecked(), rows[r].ticked);
        EXPECT_EQ(box->text(), QString());
        EXPECT_EQ(text_at(table, r, 4), kToolHint);
        auto* hint = qobject_cast<QLabel*>(cell(table, r, 4));
        EXPECT_TRUE(hint->wordWrap());
        EXPECT_EQ(hint->property("style").toString(), "grey");
        EXPECT_EQ(text_at(table, r, 5), kUninstallHint);
        EXPECT_EQ(cell(table, r, 5)->property("style").toString(), "grey");
        EXPECT_EQ(table->rowHeight(r), 80);
    }
    EXPECT_EQ(table->columnWidth(1), 380);
    EXPECT_EQ(table->columnWidth(2), 100);
    EXPECT_EQ(table->columnWidth(3), 80);
    EXPECT_EQ(table->columnWidth(4), 200);
    EXPECT_EQ(table->columnWidth(5), 120);
    // Fields such as checkbox_load and load_cell are overwritten row by row. After loading they
    // refer to the bottom row, which comes from the first folder in the list.
    EXPECT_EQ(window->installed_tab.checkbox_load->objectName(), "alpha_v1.0");  // the row built last
    auto* layout = qobject_cast<QHBoxLayout*>(window->installed_tab.load_cell->layout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->alignment(), Qt::AlignCenter);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    // Building the table neither edits the settings file nor counts as a change.
    EXPECT_EQ(settings(), before);
    // Equal bytes alone could also result from a rewrite with the same content, so the list of
    // written documents is checked too.
    EXPECT_TRUE(support.written.isEmpty());
    EXPECT_FALSE(window->installed_tab.tools_load_changed);
}

TEST_F(InstalledTabTest, EmptyFolderListKeepsDefaultWidths) {
    QTableWidget* table = window->installed_tab.table_installed_tools;
    const int default_width = table->horizontalHeader()->defaultSectionSize();
    // No folders are set, so only the header is built: the fixed widths come with the rows, and
    // without one the columns stay at their defaults.
    window->installed_tab.load_installed_tools();
    EXPECT_EQ(header(table), (QStringList{"", "tool", "version", "load", "update", "uninstall"}));
    EXPECT_EQ(table->rowCount(), 0);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(table->columnWidth(c), default_width) << c;
}

TEST_F(InstalledTabTest, FoldersToDeleteGetNoRowAndTheOthersKeepTheirs) {
    // The fake support module marks names ending with "--"; rows are built from the last entry.
    QTableWidget* table = window->installed_tab.table_installed_tools;
    // Row numbers must count only the folders that are kept. Going backwards, e_v1-- is skipped,
    // d_v1 becomes row 0, c_v1-- is skipped, b_v1 becomes row 1 and a_v1 row 2. Numbers taken from
    // the position in the list would put b_v1 in row 3 and leave gaps.
    window->values.online = true;
    version_answer = "b@v1,v2";
    window->values.installed_folders = QStringList{"a_v1", "b_v1", "c_v1--", "d_v1", "e_v1--"};
    window->installed_tab.load_installed_tools();
    ASSERT_EQ(table->rowCount(), 3);  // no empty rows
    const char* tools[] = {"d", "b", "a"};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(text_at(table, r, 1), tools[r]);
        EXPECT_EQ(table->rowHeight(r), 80);
        for (int c = 0; c < 6; ++c)
            EXPECT_NE(cell(table, r, c), nullptr) << c;
    }
    // Checks that the buttons moved up together with their row: both must name b_v1 and not a
    // skipped neighbour.
    EXPECT_EQ(cell(table, 1, 4)->objectName(), "old:b_v1/new:b_v2");
    EXPECT_EQ(cell(table, 1, 5)->objectName(), "b_v1");

    auto* all_marked = new QTableWidget(window.get());
    window->installed_tab.table_installed_tools = all_marked;
    window->values.installed_folders = QStringList{"a_v1--", "z_v1--"};
    window->installed_tab.load_installed_tools();
    EXPECT_EQ(all_marked->rowCount(), 0);
    // A list in which every folder is marked behaves like an empty one, down to the untouched
    // widths.
    EXPECT_EQ(all_marked->columnWidth(1), all_marked->horizontalHeader()->defaultSectionSize());
}

TEST_F(InstalledTabTest, LogoIsLookedForInTheInterpreterFolderFirst) {
    // Fixes the interpreter folder as cp311, so the result does not depend on the environment the
    // test runs in.
    platform().interpreter = {3, 11};
    auto picture = [](const QString& path, int size) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(path, "PNG"));
    };
    const QString tools = support.tools_dir;
    // Each picture has its own size, so the size of the pixmap in a cell tells which file was
    // loaded. For both_v1, 11 means the interpreter folder and 22 the plain one.
    picture(tools + "/both_v1/cp311/both/icons/logo.png", 11);
    picture(tools + "/both_v1/both/icons/logo.png", 22);
    picture(tools + "/plain_v1/plain/icons/logo.png", 33);
    // mkpath creates a directory that is itself called logo.png. A mere check for existence would
    // stop there and never reach the 44-pixel file.
    QDir().mkpath(tools + "/folder_v1/cp311/folder/icons/logo.png");  // a folder is no logo
    picture(tools + "/folder_v1/folder/icons/logo.png", 44);
    window->values.installed_folders = QStringList{"none_v1", "folder_v1", "plain_v1", "both_v1"};
    window->installed_tab.load_installed_tools();
    QTableWidget* table = window->installed_tab.table_installed_tools;
    auto size_at = [&](int row) {
        return qobject_cast<QLabel*>(cell(table, row, 0))->pixmap(Qt::ReturnByValue).size();
    };
    // Rows run against the list: both_v1 is row 0, plain_v1 row 1, folder_v1 row 2 and none_v1 row
    // 3.
    EXPECT_EQ(size_at(0), QSize(11, 11));
    EXPECT_EQ(size_at(1), QSize(33, 33));
    EXPECT_EQ(size_at(2), QSize(44, 44));
    // Without a logo the cell still holds a label, only with an empty pixmap, and the rest of the
    // row is built as usual.
    EXPECT_TRUE(size_at(3).isEmpty());
    EXPECT_EQ(text_at(table, 3, 1), "none");
}

struct UpdateCase {
    // The list as the web answer carries it: "/" separates tools, "@" the name from its versions
    // and "," the versions.
    const char* versions_all_tools;
    const char* folder;
    const char* descriptor;  // empty: the status label
};

TEST_F(InstalledTabTest, OnlineUpdateCellsFollowTheTablesOwnVersionList) {
    const UpdateCase cases[] = {
        {"mytool@v1.9,v1.10", "mytool_v1.9", "old:mytool_v1.9/new:mytool_v1.10"},
        {"mytool@v1.0,v1.2,v1.3", "mytool_v1.2", "old:mytool_v1.2/new:mytool_v1.3"},
        {"mytool@v1.2", "mytool_v1.2", ""},           // a single version
        {"mytool@v1.2", "mytool_v1.3", ""},           // newer than the list: no downgrade
        {"MyTool@v1.2", "mytool_v1.1", ""},           // the name is looked for with its case
        {"other@v9", "mytool_v1.0", ""},
        {"", "mytool_v1.0", ""},                      // one empty entry
        // Only the entry named exactly as the tool counts; of several, the last.
        {"mytool@v2.0/othermytool@v9.0/mytool2@v9.0/my@v9.0", "mytool_v1.5", "old:mytool_v1.5/new:mytool_v2.0"},
        {"othermytool@v9.0/mytoolx@v9.0", "mytool_v1.5", ""},
        {"mytool@v3.0/mytool@v2.0", "mytool_v1.5", "old:mytool_v1.5/new:mytool_v2.0"},
        {"mytool@v1.1,v1.2@v9.9", "mytool_v1.1", "old:mytool_v1.1/new:mytool_v1.2"},  // versions end at a second "@"
        // A newest version that is not safe in a folder name offers no update.
        {"mytool@v1.0,v2\\..\\..\\evil", "mytool_v1.0", ""},
        {"mytool@v1.0,v2..", "mytool_v1.0", ""},
        {"mytool@v1.0,v2<x>", "mytool_v1.0", ""},
        {"mytool@v1.0,v2\"x", "mytool_v1.0", ""},
        {"mytool@v1.0,v2|x", "mytool_v1.0", ""},
        {"mytool@v1.0,v2?", "mytool_v1.0", ""},
        {"mytool@v1.0,v2*", "mytool_v1.0", ""},
        {"mytool@v1.0,v2\x01", "mytool_v1.0", ""},
        {"mytool@v1.0,v2\x7f", "mytool_v1.0", ""},
        {"mytool@v1.0,v2\x1b[0m", "mytool_v1.0", ""},
        {"mytool@v1.0,v2\\x", "mytool_v1.0", ""},
        {"mytool@v1.0,", "mytool_v1.0", ""},          // an empty newest version
        {"mytool@v5/@v5", "_v1", ""},                 // an empty tool name matches nothing
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(std::string(c.versions_all_tools) + " " + c.folder);
        auto* table = new QTableWidget(window.get());
        window->installed_tab.table_installed_tools = table;
        window->values.online = true;
        window->values.versions_list = QStringList{"mytool@v0.1"};  // the window's own list plays no part
        window->values.installed_folders = QStringList{c.folder};
        version_answer = c.versions_all_tools;
        // Cleared for each case, so the count below shows that one load makes exactly one request.
        net.calls.clear();
        window->installed_tab.load_installed_tools();

        ASSERT_EQ(net.calls.size(), 1);
        EXPECT_EQ(net.calls[0].body, "a=load_all_tool_versions");
        QWidget* update = cell(table, 0, 4);
        // A first character of zero means an empty descriptor, which stands for the status label.
        if (*c.descriptor) {
            auto* button = qobject_cast<QPushButton*>(update);
            ASSERT_TRUE(button);
            EXPECT_EQ(button->text(), "update available");
            EXPECT_EQ(button->objectName(), c.descriptor);
            EXPECT_EQ(button->property("actionButton").toString(), "true");
            EXPECT_EQ(table->columnWidth(4), 230);
        } else {
            EXPECT_EQ(text_at(table, 0, 4), LATEST_VERSION_INSTALLED);
            EXPECT_EQ(table->columnWidth(4), 200);
        }
        auto* uninstall = qobject_cast<QPushButton*>(cell(table, 0, 5));
        ASSERT_TRUE(uninstall);
        // The text uses the name without its version, while the object name keeps the whole
        // folder. For "_v1" the name is empty and the text ends in a blank.
        EXPECT_EQ(uninstall->text(), "uninstall " + tool_name_of(c.folder));
        EXPECT_EQ(uninstall->objectName(), c.folder);
        EXPECT_EQ(table->columnWidth(5), 120);
    }
}

// The width belongs to the whole column but is set again with each row. Row 0 holds a button and
// asks for 230, then row 1 holds a label and sets 200, which stays.
TEST_F(InstalledTabTest, ColumnFourTakesTheWidthOfTheLastRowBuilt) {
    window->values.online = true;
    version_answer = "a@v1,v2/b@v1";
    window->values.installed_folders = QStringList{"b_v1", "a_v1"};  // row 0: a (button), row 1: b (label)
    window->installed_tab.load_installed_tools();
    QTableWidget* table = window->installed_tab.table_installed_tools;
    EXPECT_TRUE(qobject_cast<QPushButton*>(cell(table, 0, 4)));
    EXPECT_TRUE(qobject_cast<QLabel*>(cell(table, 1, 4)));
    EXPECT_EQ(table->columnWidth(4), 200);
}

TEST_F(InstalledTabTest, UpdateButtonsPassTheirOwnDescriptor) {
    window->values.online = true;
    // The manager's row reads this list and the tools table reads version_answer, so both need an
    // entry that offers an update.
    window->values.versions_list = QStringList{"toklo@v2.5"};
    version_answer = "a@v1,v2/b@v1,v3/toklo@v2.5";
    window->values.installed_folders = QStringList{"b_v1", "a_v1"};
    window->installed_tab.load_toklo_install_data();
    window->installed_tab.load_installed_tools();
    auto* manager = qobject_cast<QPushButton*>(cell(window->installed_tab.table_toklo, 0, 4));
    auto* first = qobject_cast<QPushButton*>(cell(window->installed_tab.table_installed_tools, 0, 4));
    ASSERT_TRUE(manager && first);
    // push_update is shared by both tables and now refers to the button of b_v1. A click that read
    // it would ask about the wrong tool.
    EXPECT_EQ(window->installed_tab.push_update->objectName(), "old:b_v1/new:b_v3");  // the row built last
    // The request for toklo expected below shows that the descriptor was fixed when the button was
    // made and is not read from its object name at the click.
    manager->setObjectName("changed later");
    // Loading the tools table has already made a request, so the clicks are counted from here.
    const int before = net.calls.size();
    manager->click();
    first->click();
    // Each click asks for the changes of the tool its own descriptor names (the answers here hold
    // none, which each click reports).
    ASSERT_EQ(net.calls.size(), before + 2);
    EXPECT_EQ(net.calls[before].body, "a=tool_info&tool=toklo");
    EXPECT_EQ(net.calls[before + 1].body, "a=tool_info&tool=a");
    // One message for each click and no report: an answer without changes is handled as an
    // expected outcome and not as an unexpected error.
    EXPECT_EQ(support.messages.size(), 2);
    EXPECT_TRUE(fake.reporter.reports.isEmpty());
}

TEST_F(InstalledTabTest, FailedVersionListLeavesTheTableUnset) {
    window->values.online = true;
    window->values.installed_folders = QStringList{"a_v1"};
    // The return type is spelled out because the body has no return statement from which it could
    // be deduced.
    net.answer = [](const QString&, const QByteArray&) -> QByteArray { fail(ErrorKind::Connection, "refused"); };
    EXPECT_THROW(window->installed_tab.load_installed_tools(), Error);
    // An answer that arrives but lacks the expected key must fail as well, here with a Key error
    // instead of a connection error.
    net.answer = [](const QString&, const QByteArray&) { return QByteArray("@other:1\n"); };
    EXPECT_TRUE(testing::fails_with(ErrorKind::Key, [&] { window->installed_tab.load_installed_tools(); }));
    // Even the header is missing, so the version list is fetched before the table is touched and a
    // failure leaves no partly filled table behind.
    EXPECT_EQ(window->installed_tab.table_installed_tools->columnCount(), 0);
    EXPECT_EQ(window->installed_tab.table_installed_tools->rowCount(), 0);
}

// ---- Load check boxes and the exclusion list ----

TEST_F(InstalledTabTest, LoadBoxesEditTheExclusionList) {
    window->values.installed_folders = QStringList{"b_v1", "a_v1"};
    window->installed_tab.load_installed_tools();
    // Looks the box up by row at each call; a_v1 is in row 0 and b_v1 in row 1, the reverse of the
    // folder list.
    auto box = [&](int row) { return cell(window->installed_tab.table_installed_tools, row, 3)->findChild<QCheckBox*>(); };

    ::testing::internal::CaptureStdout();
    // Changing the state in code sends the same signal as a click, so this goes through the box's
    // own connection.
    box(0)->setChecked(false);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "<tool>a_v1</tool>\n");
    EXPECT_TRUE(window->installed_tab.tools_load_changed);
    EXPECT_EQ(excluded_in(settings()), QStringList{"a_v1"});

    box(1)->setChecked(false);  // every change reads the file anew: both stay listed
    EXPECT_EQ(excluded_in(settings()), (QStringList{"a_v1", "b_v1"}));
    // Unticking appends at the end, so taking a_v1 out and putting it back turns the order a, b
    // into b, a.
    box(0)->setChecked(true);
    box(0)->setChecked(false);
    box(0)->setChecked(true);
    box(0)->setChecked(false);
    EXPECT_EQ(excluded_in(settings()), (QStringList{"b_v1", "a_v1"}));
    // One document for each change of state: two for the first untickings and four for the toggles
    // of a_v1.
    EXPECT_EQ(support.written.size(), 6);
    EXPECT_TRUE(fake.reporter.reports.isEmpty());
    // The rest of the settings document is kept.
    EXPECT_TRUE(settings().contains("<setting name=\"cache\">True</setting>"));
}

TEST_F(InstalledTabTest, TickingRemovesEveryExactEntryAndNothingElse) {
    write_settings({"a_v1", " a_v1 ", "A_V1", "b_v1", "a_v1"});
    // This box is not connected to the tab, so setting its state does nothing by itself and
    // update_tools_load is called directly. The object name supplies the folder and the check
    // state the direction.
    QCheckBox box;
    box.setObjectName("a_v1");
    box.setChecked(true);
    window->installed_tab.update_tools_load(&box);
    // Both exact entries are gone, the first and the last. The one with blanks around it and the
    // one in capitals stay, since entries are compared without trimming or folding case.
    EXPECT_EQ(excluded_in(settings()), (QStringList{" a_v1 ", "A_V1", "b_v1"}));

    // Ticking a folder that is not listed writes the list back unchanged; unticking one that is
    // listed already lists it twice.
    box.setObjectName("c_v1");
    window->installed_tab.update_tools_load(&box);
    EXPECT_EQ(excluded_in(settings()), (QStringList{" a_v1 ", "A_V1", "b_v1"}));
    EXPECT_EQ(support.written.size(), 2);
    box.setObjectName("b_v1");
    box.setChecked(false);
    window->installed_tab.update_tools_load(&box);
    EXPECT_EQ(excluded_in(settings()), (QStringList{" a_v1 ", "A_V1", "b_v1", "b_v1"}));
}

struct UnstoredCase {
    const char* name;
    QByteArray document;  // the settings file; null: no file
    // When set, the document itself is fine and the failure comes from the support module's
    // write_xml.
    bool write_fails;
    const char* reason;   // part of the reason that the message and the log record give
};

TEST_F(InstalledTabTest, ALoadChangeThatCannotBeStoredIsReportedOnce) {
    const UnstoredCase cases[] = {
        {"no exclusion list", "<toklo><settings/></toklo>", false, "the settings file holds no exclusion list"},
        {"not well-formed", "<toklo><exclude><tool>a</exclude>", false, "not well-formed XML"},
        {"empty file", "", false, "not well-formed XML"},
        {"no file", QByteArray(), false, "cannot read the settings file"},
        {"failing write", "<toklo><exclude/></toklo>", true, "write_xml failed"},
    };
    // Built while the settings file is still intact, so the box starts ticked; each case replaces
    // the file afterwards.
    window->values.installed_folders = QStringList{"a_v1"};
    window->installed_tab.load_installed_tools();
    QCheckBox* box = window->installed_tab.checkbox_load;
    ASSERT_TRUE(box);
    for (const UnstoredCase& c : cases) {
        // Setting a box to the state it already has sends no signal. The box starts ticked, so
        // unticking first makes both passes real changes and leaves it ticked for the next case.
        for (bool tick : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (tick ? ", ticked" : ", unticked"));
            // Null and empty differ here: the null document of "no file" removes the settings
            // file, while the empty one writes a file of zero bytes.
            if (c.document.isNull())
                QFile::remove(support.settings_path);
            else
                write_file(support.settings_path, c.document);
            // A named failure is used up by one call, so it is added again for each pass.
            if (c.write_fails)
                support.failing << "write_xml";
            support.log.clear();
            support.messages.clear();
            // Reset for each pass, to show that the change counts even though it could not be
            // stored.
            window->installed_tab.tools_load_changed = false;
            ::testing::internal::CaptureStdout();
            box->setChecked(tick);  // through the box's own wiring, as the artist does
            ::testing::internal::GetCapturedStdout();

            EXPECT_EQ(box->isChecked(), tick);  // the box keeps the artist's choice
            EXPECT_TRUE(window->installed_tab.tools_load_changed);
            // The file must be left exactly as it was. With no file the read gives an empty array,
            // so this also fails if a file with content had been created.
            EXPECT_EQ(settings(), c.document.isNull() ? QByteArray() : c.document);
            ASSERT_EQ(support.messages.size(), 1);
            EXPECT_TRUE(
                support.messages[0].startsWith("Whether Nuke loads a_v1 could not be stored in the settings file.\n"));
            EXPECT_TRUE(support.messages[0].contains(c.reason)) << support.messages[0].toStdString();
            ASSERT_EQ(support.log_lines().size(), 1);
            EXPECT_TRUE(support.log_lines()[0].startsWith("load selection: the change of a_v1 was not stored: "));
            EXPECT_TRUE(support.log_lines()[0].contains(c.reason));
            EXPECT_TRUE(fake.reporter.reports.isEmpty()) << fake.reporter.reports.join('\n').toStdString();
            // A failure that was not used up must not reach the next pass.
            support.failing.clear();
        }
    }
    // In the failing write case the support module fails before it records the document, and in
    // the other cases the tab must give up before it writes, so the list stays empty throughout.
    EXPECT_TRUE(support.written.isEmpty());
}

}  // namespace
}  // namespace toklo
