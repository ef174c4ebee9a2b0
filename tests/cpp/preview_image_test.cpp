#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextEdit>

#include "catalogue/preview_image.h"
#include "catalogue_fixture.h"
#include "core/constants.h"
#include "catalogue/tool_information_detail.h"

namespace toklo {
namespace {

QPixmap shown(const QLabel& label) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return label.pixmap();
#else
    return label.pixmap(Qt::ReturnByValue);
#endif
}

class PreviewImageTest : public testing::CatalogueFixture {
protected:
    QByteArray picture = testing::png(300, 200);

    void serve(const QString& name, const QByteArray& body) {
        fake.helper.downloads[preview_address(name)] = {body, {}};
    }
    QString cache_file(const QString& name) const { return preview_cache_file(fake.helper.cache_dir, name); }
    QStringList cache_entries() const {
        return QDir(fake.helper.cache_dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

TEST_F(PreviewImageTest, AddressAndCacheFileOfAName) {
    EXPECT_EQ(preview_address("Keyvane"), "https://" + web_host() + "/tools/Keyvane/preview.png");
    EXPECT_EQ(preview_address("A B#?%"), "https://" + web_host() + "/tools/A%20B%23%3F%25/preview.png");
    EXPECT_EQ(preview_cache_file("/c", "Keyvane"), "/c/Keyvane_preview.png");
}

TEST_F(PreviewImageTest, DiskCacheFetchesOnceAndLogsWhereItStored) {
    serve("Keyvane", picture);
    PreviewImage first("@tool_name:Keyvane@tool_public:1", true);
    EXPECT_EQ(fake.helper.fetched, QStringList{preview_address("Keyvane")});
    EXPECT_EQ(fake.helper.log_lines(), QStringList{"cached image to: " + cache_file("Keyvane")});
    EXPECT_EQ(cache_entries(), QStringList{"Keyvane_preview.png"});  // no temporary file left
    QFile stored(cache_file("Keyvane"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), picture);
    // Not scaled: the picture keeps its size inside the fixed 266 x 150 label.
    EXPECT_EQ(shown(first).size(), QSize(300, 200));
    EXPECT_EQ(first.size(), QSize(266, 150));
    EXPECT_FALSE(first.hasScaledContents());
    EXPECT_TRUE(first.acceptDrops());

    PreviewImage again("@tool_name:Keyvane", true);
    EXPECT_EQ(fake.helper.fetched.size(), 1);
    EXPECT_EQ(fake.helper.log_lines().size(), 1);
    EXPECT_FALSE(shown(again).isNull());
    EXPECT_TRUE(state().PREVIEW_IMAGE_DATA.isEmpty());
}

TEST_F(PreviewImageTest, ACacheFileThatHoldsNoPictureIsUsedAsItIs) {
    QFile file(cache_file("Keyvane"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html>not found</html>");
    file.close();
    PreviewImage image("@tool_name:Keyvane", true);
    EXPECT_TRUE(shown(image).isNull());
    EXPECT_TRUE(fake.helper.fetched.isEmpty());
    EXPECT_TRUE(fake.helper.log_lines().isEmpty());
}

TEST_F(PreviewImageTest, MemoryCacheFetchesOncePerRunAndWritesNoFile) {
    serve("Keyvane", picture);
    QFile(cache_file("Keyvane")).open(QIODevice::WriteOnly);  // not read with the disk cache off
    PreviewImage first("@tool_name:Keyvane", false);
    PreviewImage second("@tool_name:Keyvane", false);
    EXPECT_EQ(fake.helper.fetched, QStringList{preview_address("Keyvane")});
    EXPECT_EQ(state().PREVIEW_IMAGE_DATA.value("Keyvane"), picture);
    EXPECT_EQ(shown(second).size(), QSize(300, 200));
    EXPECT_EQ(cache_entries(), QStringList{"Keyvane_preview.png"});
    EXPECT_TRUE(fake.helper.log_lines().isEmpty());
}

TEST_F(PreviewImageTest, AnEmptyBodyShowsNothingAndIsFetchedAgain) {
    serve("Keyvane", QByteArray());
    PreviewImage first("@tool_name:Keyvane", false);
    EXPECT_TRUE(shown(first).isNull());
    PreviewImage second("@tool_name:Keyvane", false);
    EXPECT_EQ(fake.helper.fetched.size(), 2);
}

TEST_F(PreviewImageTest, AMissingPictureShowsAnEmptyLabelAndIsLogged) {
    for (bool disk : {true, false}) {
        SCOPED_TRACE(disk);
        fake.helper.log.clear();
        PreviewImage image("@tool_name:Gone", disk);  // nothing served: the fetch fails
        EXPECT_TRUE(shown(image).isNull());
        ASSERT_EQ(fake.helper.log_lines().size(), 1);
        EXPECT_TRUE(fake.helper.log_lines()[0].startsWith("preview picture of 'Gone' not available: cannot open"));
        EXPECT_TRUE(cache_entries().isEmpty());
        EXPECT_FALSE(state().PREVIEW_IMAGE_DATA.contains("Gone"));
    }
    EXPECT_EQ(fake.helper.fetched.size(), 2);
}

// A support module whose transfer breaks after half of the picture was written.
class BrokenTransferHelper : public testing::FakeHelper {
public:
    QString retrieve(const QString& path, const QString&) override {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("\x89PNG half");
        fail(ErrorKind::Connection, "the transfer broke");
    }
};

TEST_F(PreviewImageTest, ABrokenTransferLeavesNoPictureFile) {
    BrokenTransferHelper broken;
    broken.cache_dir = fake.helper.cache_dir;
    platform().helper = &broken;
    PreviewImage image("@tool_name:Keyvane", true);
    EXPECT_TRUE(shown(image).isNull());
    EXPECT_TRUE(cache_entries().isEmpty());
    ASSERT_EQ(broken.log_lines().size(), 1);
    EXPECT_TRUE(broken.log_lines()[0].endsWith("the transfer broke"));
}

TEST_F(PreviewImageTest, AnUnsafeNameIsNeitherFetchedNorWritten) {
    const QString names[] = {"", ".", "..", "a/b", "..\\up", "two\nlines", QString::fromUtf8("nul\0x", 5), "bell\x07"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(is_safe_tool_name(name));
        for (bool disk : {true, false}) {
            fake.helper.log.clear();
            PreviewImage image("@tool_name:" + name, disk);
            EXPECT_TRUE(shown(image).isNull());
            ASSERT_EQ(fake.helper.log_lines().size(), 1);
            EXPECT_FALSE(fake.helper.log_lines()[0].contains('\n'));
        }
    }
    EXPECT_TRUE(fake.helper.fetched.isEmpty());
    EXPECT_TRUE(cache_entries().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(state().PREVIEW_IMAGE_DATA.isEmpty());
    for (const char* name : {"Keyvane", "Edge Blur", "a..b", ".hidden", "ÄÖ"})
        EXPECT_TRUE(is_safe_tool_name(QString::fromUtf8(name))) << name;
}

TEST_F(PreviewImageTest, DraggingThePictureCarriesItsRecordOntoTheDetailPage) {
    const QString record = "@tool_name:Keyvane@tool_description:drag me";
    serve("Keyvane", picture);
    Toklor& w = owner(QStringList{"@tool_name:Other"});
    ToolInformationDetail page(&w);
    PreviewImage image(record, false);

    // The offscreen platform ends every drag at once; the drag object stays until the event loop
    // deletes it, and carries what a real drag would bring to the page.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), QPointF(20, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    image.mouseMoveEvent(&move);
    QDrag* drag = image.findChild<QDrag*>();
    ASSERT_TRUE(drag);
    const QString dragged = drag->mimeData()->text();
    EXPECT_EQ(drag->supportedActions(), Qt::MoveAction);
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&page, &enter);
    const bool pageAccepted = enter.isAccepted();

    EXPECT_EQ(dragged, record);
    EXPECT_EQ(page.get_tool_data(), record);
    EXPECT_EQ(page.info->toPlainText(), "drag me");
    EXPECT_FALSE(pageAccepted);  // the drop itself is refused
}

}  // namespace
}  // namespace toklo
