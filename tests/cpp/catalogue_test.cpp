/*
 * Checks how the catalogue table turns the window's list of tool records into rows, and how a
 * double click on a row reaches the detail page. A test passes records to owner(), which makes a
 * new window holding them, and a ToolTable built on an online window fills itself at once. Later
 * fills need populate_tool_table() or the search handler, and they take the search text from the
 * window's catalogue tab. A completed fill leaves the shared list reversed, so the expected row
 * order depends on how many fills came before. Pictures come from the disk cache, the memory cache
 * or the fake helper, which records what was fetched.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTextEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "catalogue/preview_cache.h"
#include "catalogue/preview_fetch.h"
#include "catalogue/preview_image.h"
#include "catalogue_fixture.h"
#include "core/constants.h"
#include "catalogue/tool_information_detail.h"

namespace toklo {
namespace {

using testing::CatalogueFixture;

// Records are strings of "@field:value" parts. KeyLight is the one marked as not public; Plain has
// no such field and is still listed as public, and the last record has no name and gives a row
// with an empty one. The word "keyer" stands outside the names, to show that a search ignores
// those fields.
const QStringList kCatalogue = {
    "@tool_name:Keyvane@tool_public:1@tool_bulletpoints:<ul><li>keyer</li></ul>",
    "@tool_name:KeyLight@tool_public:0",
    "@tool_name:Grain*Pro@tool_public:1",
    "@tool_name:Edge Blur@tool_public:1@tool_description:a keyer",
    "@tool_name:Plain",
    "@tool_public:1@tool_bulletpoints:nameless",
};

// One fill from a new window: the search text, whether the marker file exists beforehand, and the
// names expected from top to bottom.
struct SearchCase {
    const char* search;
    bool marker;
    QStringList rows;
};

class ToolTableTest : public CatalogueFixture {};

// Each case gets its own window and table, so the rows come from a first fill and keep the order
// of kCatalogue. Two leading stars search the tools that are not public as well, but give no rows
// when no letters follow. A single leading star is an ordinary character: "*pro" is found in
// "Grain*Pro".
TEST_F(ToolTableTest, SearchModesSelectByNameVisibilityAndMarker) {
    const QStringList everyPublic{"Keyvane", "Grain*Pro", "Edge Blur", "Plain", ""};
    const SearchCase cases[] = {
        {"", false, everyPublic},
        {"", true, {"Keyvane", "KeyLight", "Grain*Pro", "Edge Blur", "Plain", ""}},
        {"KEY", false, {"Keyvane"}},
        {"kEy", true, {"Keyvane"}},  // the marker only widens the empty search
        {"**", true, {}},
        {"****", true, {}},
        {"**KEY", false, {"Keyvane", "KeyLight"}},
        {"**k*e*y", false, {"Keyvane", "KeyLight"}},
        {"**in*pr", false, {}},  // a star between letters is dropped: "inpr"
        {"*pro", false, {"Grain*Pro"}},
        {" blur", false, {"Edge Blur"}},
        {" edge", false, {}},
        {"keyer", false, {}},  // bullet points and description do not count
        {"zzz", false, {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.search);
        // The maker root lasts for the whole test, so a marker left by the case before would widen
        // this one.
        QFile::remove(QDir(fake.helper.root_dir).filePath(SHOW_NON_PUBLIC_MARKER));
        if (c.marker)
            put_marker();
        Toklor& w = owner(kCatalogue);
        // The search has to be set before the table is built, because the constructor already does
        // the first fill.
        w.catalogue_tab.set_search(QString::fromUtf8(c.search));
        ToolTable table(&w);
        EXPECT_EQ(names(table), c.rows);
        EXPECT_EQ(w.catalogue_tab.get_search(), QString::fromUtf8(c.search));  // the table does not change it
    }
}

// The marker's state is not remembered between fills: a file made after the table was built still
// counts at the next empty search.
TEST_F(ToolTableTest, MarkerIsARegularFileLookedAtInEveryEmptySearch) {
    Toklor& w = owner(kCatalogue);
    QDir(fake.helper.root_dir).mkdir(SHOW_NON_PUBLIC_MARKER);  // a folder of that name does not count
    ToolTable table(&w);
    EXPECT_FALSE(names(table).contains("KeyLight"));

    // The folder must go first, since a file of the same name cannot be created while it is there.
    QDir(fake.helper.root_dir).rmdir(SHOW_NON_PUBLIC_MARKER);
    put_marker();  // made while the window is open: the next empty search lists the tool
    w.catalogue_tab.set_search("key");
    table.populate_tool_table();
    EXPECT_EQ(names(table), QStringList{"Keyvane"});
    w.catalogue_tab.set_search("");
    table.populate_tool_table();
    EXPECT_TRUE(names(table).contains("KeyLight"));
    // With the marker all six records are listed, the five public ones and KeyLight.
    EXPECT_EQ(table.rowCount(), kCatalogue.size());
}

// The table and the detail page work on one list held by the window, not on copies. The order left
// by one of them is therefore the order the other starts from.
TEST_F(ToolTableTest, FillsReverseTheSharedListAndTheDetailPageSortsIt) {
    Toklor& w = owner(QStringList{"@tool_name:B", "@tool_name:A", "@tool_name:C"});
    ToolTable table(&w);  // first fill: the web service's order
    EXPECT_EQ(names(table), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(list(), (QStringList{"@tool_name:C", "@tool_name:A", "@tool_name:B"}));

    ToolInformationDetail page(&w);  // sorts the same list in place
    EXPECT_EQ(list(), (QStringList{"@tool_name:A", "@tool_name:B", "@tool_name:C"}));
    EXPECT_EQ(page.tooldata, "@tool_name:C");

    // The list is A, B, C after the page's sort, so this fill shows that order and leaves C, B, A
    // behind for the next one.
    table.populate_tool_table();
    EXPECT_EQ(names(table), (QStringList{"A", "B", "C"}));
    table.populate_tool_table();  // the same search again: the opposite order
    EXPECT_EQ(names(table), (QStringList{"C", "B", "A"}));
    // Two fills since the sort reverse the list twice, which brings it back to the sorted order.
    EXPECT_EQ(*w.get_db_tool_data(), (QStringList{"@tool_name:A", "@tool_name:B", "@tool_name:C"}));
}

// The row count must follow the number of matches in both directions: one row for "key" and "ke",
// five for the empty search, none for "nothing". A row kept from a longer fill would have no name
// cell and show up as "<empty>".
TEST_F(ToolTableTest, NarrowingAndWideningLeavesNoEmptyRows) {
    Toklor& w = owner(kCatalogue);
    ToolTable table(&w);
    for (const char* search : {"key", "ke", "", "nothing"}) {
        w.catalogue_tab.set_search(search);
        table.populate_tool_table();
        for (const QString& name : names(table))
            EXPECT_NE(name, "<empty>") << search;
    }
    EXPECT_EQ(table.rowCount(), 0);
}

// An absent catalogue (nullopt) and an empty list are different states, but both give a table
// without rows. A fill must not turn the absent one into an empty list.
TEST_F(ToolTableTest, OfflineOrEmptyCatalogueGivesNoRows) {
    ToolTable offline(&owner(std::nullopt, false));
    EXPECT_EQ(offline.rowCount(), 0);
    offline.populate_tool_table();
    EXPECT_EQ(offline.rowCount(), 0);
    EXPECT_FALSE(window->get_db_tool_data().has_value());

    ToolTable empty(&owner(QStringList{}));
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_TRUE(fake.helper.fetched.isEmpty());
}

// Pins the sizes and the view settings, and that the window's "cache" setting of "True" arrives in
// use_cache.
TEST_F(ToolTableTest, ShapeOfTheTableAndItsRows) {
    Toklor& w = owner(QStringList{"@tool_name:Keyvane@tool_bulletpoints:<b>fast</b>"}, true, true);
    ToolTable table(&w);
    EXPECT_EQ(table.columnCount(), 2);
    EXPECT_TRUE(table.verticalHeader()->isHidden());
    EXPECT_TRUE(table.horizontalHeader()->isHidden());
    EXPECT_EQ(table.horizontalHeader()->width(), 700);
    EXPECT_EQ(table.horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
    EXPECT_TRUE(table.dragEnabled());
    EXPECT_TRUE(table.use_cache);
    EXPECT_EQ(table.rowHeight(0), 151);
    EXPECT_EQ(table.columnWidth(0), 266);
    EXPECT_EQ(table.columnWidth(1), 340);
    auto* cell = qobject_cast<ToolInfoShort*>(table.cellWidget(0, 1));
    ASSERT_TRUE(cell);
    // With a single record, the cells that the table keeps in tool_info and label_preview_image
    // have to be the two widgets of row 0.
    EXPECT_EQ(cell, table.tool_info.data());
    EXPECT_EQ(qobject_cast<PreviewImage*>(table.cellWidget(0, 0)), table.label_preview_image.data());
    EXPECT_EQ(cell->label_name->text(), "<font color=#2e88a6><b>Keyvane</b></font>");
    // The bullet points are read as markup, so the bold tags are gone from the plain text.
    EXPECT_EQ(cell->info->toPlainText(), "fast");
    EXPECT_TRUE(cell->info->isReadOnly());
}

// Whether row's name cell is laid out: the name above the text view, within the cell, and the text
// laid out.
::testing::AssertionResult laid_out(const ToolTable& table, int row) {
    auto* cell = qobject_cast<ToolInfoShort*>(table.cellWidget(row, 1));
    if (!cell)
        return ::testing::AssertionFailure() << "row " << row << " has no name cell";
    // A disabled layout would not follow a later resize of the cell, even if the positions happen
    // to be right now.
    if (!cell->layout()->isEnabled())
        return ::testing::AssertionFailure() << "row " << row << ": the layout is left disabled";
    // Both rectangles are in the cell's own coordinates, so they can be compared with each other
    // and with the cell's rect().
    const QRect name = cell->label_name->geometry(), info = cell->info->geometry();
    // QRect::bottom() is the last row of pixels inside the rectangle: a name at 0 with height 20
    // has bottom 19, and the text may start at 20 but not at 19.
    if (name.top() < 0 || info.top() <= name.bottom() || !cell->rect().contains(info))
        return ::testing::AssertionFailure() << "row " << row << ": name " << name.y() << "+" << name.height()
                                             << ", text " << info.y() << "+" << info.height();
    // The text is laid out to the width of the view it shows in.
    if (cell->info->document()->pageSize().width() != cell->info->viewport()->width() ||
        cell->info->document()->size().height() <= 0)
        return ::testing::AssertionFailure() << "row " << row << ": the text is not laid out to its view";
    return ::testing::AssertionSuccess();
}

TEST_F(ToolTableTest, NameCellsAreLaidOutWhenShownAndWhenRefilledOnScreen) {
    Toklor& w = owner(QStringList{"@tool_name:Keyvane@tool_bulletpoints:<b>fast</b>", "@tool_name:Plain"});
    ToolTable table(&w);
    table.resize(700, 400);
    table.show();
    // Waiting for the window handles its pending events, so the first check sees the layout made
    // by showing it. After the second fill there is no such wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    for (int row : {0, 1})
        EXPECT_TRUE(laid_out(table, row));
    table.populate_tool_table();  // on screen: laid out before the fill returns
    for (int row : {0, 1})
        EXPECT_TRUE(laid_out(table, row));
}

// Covers a fill that mixes pictures read from cache files with one that must be fetched. A picture
// placed one row off is noticed by its size.
TEST_F(ToolTableTest, CachedPicturesReadAheadLandInTheirRows) {
    // Each tool's picture of its own size; one cache file is no picture, one is missing (its row
    // fetches it), and the tool that is not public is listed through the marker file.
    const QStringList tools{"Alpha", "Beta", "Broken", "Fetched", "Hidden"};
    // Sizes run from 20x10 for Alpha to 24x14 for Hidden, so a size names its tool.
    QMap<QString, QSize> sizes;
    for (int i = 0; i < tools.size(); ++i)
        sizes[tools[i]] = QSize(20 + i, 10 + i);
    auto file_of = [&](const QString& name) { return preview_cache_file(fake.helper.cache_dir, name); };
    for (const QString name : {"Alpha", "Beta", "Hidden"}) {
        QFile file(file_of(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testing::png(sizes[name].width(), sizes[name].height()));
    }
    QFile broken(file_of("Broken"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<html>not found</html>");
    // Closing writes the buffered bytes out before the table reads the file; the files in the loop
    // above are closed at the end of their scope.
    broken.close();
    fake.helper.downloads[preview_address("Fetched")] = {testing::png(sizes["Fetched"].width(), sizes["Fetched"].height()), {}};
    put_marker();

    QStringList records;
    for (const QString& name : tools)
        records << QStringLiteral("@tool_name:%1@tool_public:%2").arg(name).arg(name == "Hidden" ? 0 : 1);
    Toklor& w = owner(records, true, true);
    // owner() makes a new window, so its cache directory is set here, before the table's
    // constructor starts to read pictures.
    w.values.cache_dir = fake.helper.cache_dir;
    ToolTable table(&w);
    // The checks below use the row number as an index into tools, which holds only if the order is
    // the same.
    ASSERT_EQ(names(table), tools);
    for (int row = 0; row < tools.size(); ++row) {
        SCOPED_TRACE(tools[row].toStdString());
        auto* picture = qobject_cast<PreviewImage*>(table.cellWidget(row, 0));
        ASSERT_TRUE(picture);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        const QPixmap shown = picture->pixmap();
#else
        // In Qt 5 the plain pixmap() returns a pointer; this overload returns a value, as Qt 6
        // does.
        const QPixmap shown = picture->pixmap(Qt::ReturnByValue);
#endif
        // Broken has a cache file that cannot be decoded, so its row shows no picture, and the
        // list of fetches below shows that it is not fetched instead.
        EXPECT_EQ(shown.isNull() ? QSize() : shown.size(), tools[row] == "Broken" ? QSize() : sizes[tools[row]]);
    }
    EXPECT_EQ(fake.helper.fetched, QStringList{preview_address("Fetched")});
    // What was read ahead serves one fill and is dropped when that fill is over.
    EXPECT_EQ(table.picture_store().read_ahead(), nullptr);
}

// The picture each row shows, by tool name.
QMap<QString, QPixmap> row_pictures(const ToolTable& table) {
    // Keyed by name, the result does not depend on row order, which changes with every fill. Tools
    // that share a name would overwrite each other, so the names must differ.
    QMap<QString, QPixmap> out;
    for (int row = 0; row < table.rowCount(); ++row) {
        auto* picture = qobject_cast<PreviewImage*>(table.cellWidget(row, 0));
        auto* cell = qobject_cast<ToolInfoShort*>(table.cellWidget(row, 1));
        if (!picture || !cell)
            continue;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        out[cell->get_name()] = picture->pixmap();
#else
        out[cell->get_name()] = picture->pixmap(Qt::ReturnByValue);
#endif
    }
    return out;
}

// A table decodes a picture once and shows that same picture at every later fill, until the cache
// file is replaced or rewritten, or the memory cache holds other bytes for the tool.
TEST_F(ToolTableTest, RefillsShowThePicturesDecodedBeforeUntilTheirSourceChanges) {
    const struct {
        const char* mode;
        bool disk;
    } cases[] = {{"disk cache", true}, {"memory cache", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The memory cache belongs to the module state and outlives a window, so each case starts
        // by emptying it.
        state().PREVIEW_IMAGE_DATA.clear();
        // Stores a tool's picture in the source this case reads from, either the memory cache or
        // the cache directory.
        auto put = [&](const QString& name, const QByteArray& bytes) {
            if (!c.disk) {
                state().PREVIEW_IMAGE_DATA.insert(name, bytes);
                return;
            }
            // A new file in its place, as a fetch into a flushed cache leaves it.
            const QString file = preview_cache_file(fake.helper.cache_dir, name);
            QFile::remove(file);
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        };
        put("Alpha", testing::png(20, 10));
        put("Beta", testing::png(30, 10));
        Toklor& w = owner(QStringList{"@tool_name:Alpha@tool_public:1", "@tool_name:Beta@tool_public:1"}, true, c.disk);
        w.values.cache_dir = fake.helper.cache_dir;
        ToolTable table(&w);
        const QMap<QString, QPixmap> first = row_pictures(table);
        ASSERT_EQ(first.keys(), (QStringList{"Alpha", "Beta"}));

        table.populate_tool_table();
        const QMap<QString, QPixmap> again = row_pictures(table);
        // Copies of a QPixmap share their cache key, while a newly decoded one gets another. Equal
        // keys therefore prove that the picture was reused.
        for (const QString name : {"Alpha", "Beta"})
            EXPECT_EQ(again[name].cacheKey(), first[name].cacheKey()) << name;  // not decoded again

        // Only Beta's source changes, from 30x10 to 40x12. Alpha must keep its old picture, so the
        // check is made for each tool and not for the table as a whole.
        put("Beta", testing::png(40, 12));
        table.populate_tool_table();
        const QMap<QString, QPixmap> changed = row_pictures(table);
        EXPECT_EQ(changed["Alpha"].cacheKey(), first["Alpha"].cacheKey());
        EXPECT_EQ(changed["Beta"].size(), QSize(40, 12));
        EXPECT_TRUE(fake.helper.fetched.isEmpty());
        EXPECT_EQ(table.picture_store().read_ahead(), nullptr);
    }
}

// A support module whose maker root cannot be had.
class NoRootHelper : public testing::FakeHelper {
public:
    QString get_morvek_root_dir() override { fail(ErrorKind::OS, "no maker root"); }
};

// A is public and needs no look at the marker, so its row is placed. B is not public; asking for
// the maker root throws there, and C is not reached. The three rows already exist by then, which
// is why two are empty, and the list is not reversed.
TEST_F(ToolTableTest, AFailingRowEndsTheFillAndLeavesTheListAsItWas) {
    NoRootHelper broken;
    const QStringList records{"@tool_name:A@tool_public:1", "@tool_name:B@tool_public:0", "@tool_name:C"};
    // The window is made while the working helper is still in place. Being offline, the table does
    // not fill in its constructor, so the error comes from the explicit call below.
    Toklor& w = owner(records, false);  // the window itself shows the maker root
    platform().helper = &broken;
    ToolTable table(&w);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    EXPECT_THROW(table.populate_tool_table(), Error);
    EXPECT_EQ(names(table), (QStringList{"A", "<empty>", "<empty>"}));
    EXPECT_TRUE(laid_out(table, 0));  // the rows placed so far stay whole
    EXPECT_EQ(list(), records);
}

class DoubleClickTest : public CatalogueFixture {
protected:
    // Both widgets point at the fixture's window. As members of the derived class they are
    // destroyed before it.
    std::unique_ptr<ToolTable> table;
    std::unique_ptr<ToolInformationDetail> page;

    // The table is filled before the page sorts the list, so the rows keep the order given here
    // while the lookup by name runs on the sorted records.
    void build() {
        Toklor& w = owner(QStringList{"@tool_name:Twin@tool_description:first", "@tool_name:Other",
                                      "@tool_name:Twin@tool_description:second"});
        table = std::make_unique<ToolTable>(&w);
        page = std::make_unique<ToolInformationDetail>(&w);  // sorts: Other, Twin first, Twin second
        // The double click finds the page to load through this pointer.
        w.catalogue_tab.tool_information = page.get();
        // A text that matches no record, so a test can tell whether anything was loaded.
        page->set_tooldata("none yet");
    }
    // Calls the handler directly at a fixed point, so that only the current cell differs between
    // calls.
    void double_click() {
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        table->mouseDoubleClickEvent(&event);
    }
};

TEST_F(DoubleClickTest, LoadsTheFirstRecordOfTheCurrentRowsName) {
    build();
    ASSERT_EQ(names(*table), (QStringList{"Twin", "Other", "Twin"}));
    // Row 2 was made from the record "second", but the handler looks up the name alone, and
    // "first" comes earlier in the sorted list.
    table->setCurrentCell(2, 0);
    double_click();
    EXPECT_EQ(page->get_tool_data(), "@tool_name:Twin@tool_description:first");
    table->setCurrentCell(1, 1);  // the current row counts, not where the click was
    double_click();
    EXPECT_EQ(page->get_tool_data(), "@tool_name:Other");
}

TEST_F(DoubleClickTest, WithoutACurrentRowNothingHappens) {
    build();
    // Clears the current cell, so the table has no current row.
    table->setCurrentCell(-1, -1);
    double_click();
    EXPECT_EQ(page->get_tool_data(), "none yet");
    EXPECT_TRUE(fake.reporter.reports.isEmpty());
}

// cellDoubleClicked comes from the base class's handling of the event. A count of zero shows that
// the table's handler replaces it and does not pass the event on.
TEST_F(DoubleClickTest, TheTablesOwnDoubleClickDoesNotRun) {
    build();
    table->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table.get()));
    QSignalSpy spy(table.get(), &QTableWidget::cellDoubleClicked);
    table->setCurrentCell(1, 1);
    const QRect cell = table->visualRect(table->model()->index(1, 0));
    // The click goes straight to the viewport, whose coordinates visualRect() uses, so the picture
    // widget lying in the cell does not take it.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(page->get_tool_data(), "@tool_name:Other");
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(ToolTableTest, SearchHandlerStoresTheFieldsTextAndRefills) {
    Toklor& w = owner(kCatalogue);
    // The window is the parent of the field and the table and deletes them.
    w.catalogue_tab.input_tool_search = new QLineEdit(&w);
    w.catalogue_tab.tool_table = new ToolTable(&w);
    w.catalogue_tab.tool_table->setParent(&w);

    w.catalogue_tab.input_tool_search->setText(" KeyV");
    w.catalogue_tab.search_tool_table();
    EXPECT_EQ(w.catalogue_tab.get_search(), " KeyV");  // kept exactly as typed
    // The leading space is part of the search, and no name contains " keyv".
    EXPECT_EQ(w.catalogue_tab.tool_table->rowCount(), 0);

    w.catalogue_tab.input_tool_search->setText("KeyV");
    w.catalogue_tab.search_tool_table();
    EXPECT_EQ(names(*w.catalogue_tab.tool_table), QStringList{"Keyvane"});

    w.catalogue_tab.input_tool_search->clear();
    w.catalogue_tab.search_tool_table();
    EXPECT_EQ(w.catalogue_tab.get_search(), "");
    // The five public tools; without a marker file KeyLight stays out.
    EXPECT_EQ(w.catalogue_tab.tool_table->rowCount(), 5);
}

}  // namespace
}  // namespace toklo
