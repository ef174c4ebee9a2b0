/*
 * Tests drive the preview picture of a tool from its record text to the label that shows it. A
 * `PreviewImage` takes the name from the record, looks in a disk file or in `PREVIEW_IMAGE_DATA`,
 * and fetches through `platform().helper` when neither has it. The fixture's fake helper answers
 * from a table, while `ResponseHelper` makes streamed or failing answers; a test that installs one
 * must do so before it builds a preview. The fetch happens inside the constructor, so the checks
 * follow it without an event loop. Further tests cover batches, files read ahead, refused names
 * and dragging.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextEdit>
#include <functional>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "catalogue/picture_read_ahead.h"
#include "catalogue/preview_cache.h"
#include "catalogue/preview_fetch.h"
#include "catalogue/preview_fill.h"
#include "catalogue/preview_image.h"
#include "catalogue_fixture.h"
#include "core/constants.h"
#include "catalogue/tool_information_detail.h"
#include "core/errors.h"
#include "core/web_limits.h"

namespace toklo {
namespace {

// Returns the picture by value on both Qt generations; before Qt 6 the plain `pixmap()` returned a
// pointer, so the tag picks the other overload. A null result is how the tests recognise a label
// without a picture.
QPixmap shown(const QLabel& label) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return label.pixmap();
#else
    return label.pixmap(Qt::ReturnByValue);
#endif
}

// Shared base of the tests here. It adds the served picture and ways to look into the cache folder
// to the catalogue fixture, whose fake helper is the default source of downloads.
class PreviewImageTest : public testing::CatalogueFixture {
protected:
    // Larger than the 266 x 150 label in both directions, so a picture scaled to the label could
    // not pass the size checks.
    QByteArray picture = testing::png(300, 200);

    // The table is keyed by the full address, so the name goes through the same encoding as in the
    // fetch. Serving a name again replaces its body.
    void serve(const QString& name, const QByteArray& body) {
        fake.helper.downloads[preview_address(name)] = {body, {}};
    }
    QString cache_file(const QString& name) const { return preview_cache_file(fake.helper.cache_dir, name); }
    // Hidden and system entries are listed too, so a leftover with a leading dot or a special file
    // would show up. Folders are not listed.
    QStringList cache_entries() const {
        return QDir(fake.helper.cache_dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

TEST_F(PreviewImageTest, AddressAndCacheFileOfAName) {
    EXPECT_EQ(preview_address("Keyvane"), "https://" + web_host() + "/tools/Keyvane/preview.png");
    // Unencoded, `#` or `?` would end the path of the address and `%` would start an escape. Here
    // the space becomes %20, `#` %23, `?` %3F and `%` %25.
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

    // The record differs from the first but has the same name, and the name alone picks the file.
    // Both counts stay at 1 because this preview is read from the disk.
    PreviewImage again("@tool_name:Keyvane", true);
    EXPECT_EQ(fake.helper.fetched.size(), 1);
    EXPECT_EQ(fake.helper.log_lines().size(), 1);
    EXPECT_FALSE(shown(again).isNull());
    // With the disk cache on, the memory cache is left untouched.
    EXPECT_TRUE(state().PREVIEW_IMAGE_DATA.isEmpty());
}

// The presence of the file decides, not its content: a file that does not decode still counts as
// cached, so the label stays empty with neither a fetch nor a log line.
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
    // Opening for writing creates an empty file, and the temporary closes it at the end of the
    // statement. It is the one entry that the listing below expects.
    QFile(cache_file("Keyvane")).open(QIODevice::WriteOnly);  // not read with the disk cache off
    PreviewImage first("@tool_name:Keyvane", false);
    PreviewImage second("@tool_name:Keyvane", false);
    EXPECT_EQ(fake.helper.fetched, QStringList{preview_address("Keyvane")});
    // The memory cache holds the bytes as downloaded, keyed by tool name, not a decoded picture.
    EXPECT_EQ(state().PREVIEW_IMAGE_DATA.value("Keyvane"), picture);
    EXPECT_EQ(shown(second).size(), QSize(300, 200));
    EXPECT_EQ(cache_entries(), QStringList{"Keyvane_preview.png"});
    EXPECT_TRUE(fake.helper.log_lines().isEmpty());
}

// Empty bytes do not count as a cached picture, so the second preview asks the helper again.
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
    // One fetch for each cache mode: the failure in the first pass is not remembered for the
    // second.
    EXPECT_EQ(fake.helper.fetched.size(), 2);
}

// A support module whose responses are made by a function of the address.
class ResponseHelper : public testing::FakeHelper {
public:
    // Must be set before the first fetch, since calling an empty `std::function` throws. What it
    // captures by reference has to outlive the previews built with it.
    std::function<std::unique_ptr<HttpResponse>(const QString& url)> respond;
    // The address is recorded before `respond` runs, so a fetch that fails there still counts in
    // `fetched`.
    std::unique_ptr<HttpResponse> urlopen_response(const QString& url) override {
        fetched << url;
        return respond(url);
    }
};

// A body of `size` bytes made as it is read (without Content-Length unless `declared`), that
// counts what it handed out and can break after `break_after` bytes.
class MadeResponse : public HttpResponse {
public:
    // The counter belongs to the test and is only added to here, so it can be checked after the
    // response is gone and sums up over several responses. A negative `break_after` turns the
    // break off.
    MadeResponse(qint64 size, std::optional<qint64> declared, qint64* handed, qint64 break_after = -1)
        : left_(size), declared_(declared), handed_(handed), break_after_(break_after) {}
    QByteArray read(qint64 maxBytes) override {
        // Checked before a read, so the piece that crosses the mark is still handed out whole and
        // the next read fails. The mark is compared with the shared counter, which includes bytes
        // from earlier responses.
        if (break_after_ >= 0 && *handed_ >= break_after_)
            fail(ErrorKind::Connection, "the transfer broke");
        // Once nothing is left this gives 0, and the empty array tells the reader that the body
        // has ended.
        const qint64 n = std::min(maxBytes, left_);
        left_ -= n;
        *handed_ += n;
        return QByteArray(static_cast<int>(n), 'x');
    }
    HeaderList headers() override {
        return declared_ ? HeaderList{{"content-length", QString::number(*declared_)}} : HeaderList{};
    }

private:
    qint64 left_;
    std::optional<qint64> declared_;
    qint64* handed_;
    qint64 break_after_;
};

// Puts a `ResponseHelper` in place of the fixture's fake, so each test chooses how the answer goes
// wrong.
class RefusedPreview : public PreviewImageTest {
protected:
    ResponseHelper helper;
    qint64 handed = 0;

    void SetUp() override {
        // The base must run first: it sets up the fake and its cache folder. Sharing that folder
        // keeps `cache_entries()`, which looks in the fake's folder, valid for this helper.
        PreviewImageTest::SetUp();
        helper.cache_dir = fake.helper.cache_dir;
        platform().helper = &helper;
    }
    // Builds the preview from disk and from memory; each stays empty, stores nothing and logs
    // one line that holds `cause`.
    void expect_refused(const char* cause) {
        for (bool disk : {true, false}) {
            SCOPED_TRACE(disk);
            // Cleared on each pass so that the count of one line holds for this preview alone.
            // Fetches are made in both passes, so one call adds the bytes of two responses to
            // `handed`.
            helper.log.clear();
            PreviewImage image("@tool_name:Keyvane", disk);
            EXPECT_TRUE(shown(image).isNull());
            ASSERT_EQ(helper.log_lines().size(), 1);
            EXPECT_TRUE(helper.log_lines()[0].startsWith("preview picture of 'Keyvane' not available: "));
            EXPECT_TRUE(helper.log_lines()[0].contains(cause)) << helper.log_lines()[0];
            EXPECT_TRUE(cache_entries().isEmpty());
            EXPECT_FALSE(state().PREVIEW_IMAGE_DATA.contains("Keyvane"));
        }
    }
};

TEST_F(RefusedPreview, APictureOverTheSizeLimitIsNeverHeldWhole) {
    // The expected message spells the limit out as 16 MB, so that text and `preview_bytes` have to
    // change together.
    const qint64 limit = web_limits().preview_bytes;
    // Without an announced length the excess shows only while reading. Two bodies read whole would
    // hand out 8 times the limit, against the 2 * (limit + 1) allowed below.
    helper.respond = [&](const QString&) { return std::make_unique<MadeResponse>(limit * 4, std::nullopt, &handed); };
    expect_refused("larger than the 16 MB limit");
    EXPECT_LE(handed, 2 * (limit + 1));  // each of the two fetches stopped one byte past the limit

    handed = 0;  // a length announced over the limit: nothing is read at all
    helper.respond = [&](const QString&) { return std::make_unique<MadeResponse>(limit + 1, limit + 1, &handed); };
    expect_refused("larger than the 16 MB limit");
    EXPECT_EQ(handed, 0);
}

TEST_F(RefusedPreview, AShortBrokenOrNonPictureAnswerLeavesNothing) {
    helper.respond = [&](const QString&) { return std::make_unique<MadeResponse>(500, 1000, &handed); };
    expect_refused("ended after 500 of 1000 bytes");
    helper.respond = [&](const QString&) { return std::make_unique<MadeResponse>(5000, std::nullopt, &handed, 100); };
    expect_refused("the transfer broke");
    // The length matches, so the transfer itself succeeds; 300 letters `x` are refused because
    // they do not decode. A fresh download is thus checked before it is stored, unlike a file
    // already in the cache.
    helper.respond = [&](const QString&) { return std::make_unique<MadeResponse>(300, 300, &handed); };
    expect_refused("is not a picture");
}

// A fast answer is read in pieces that grow to the largest and stay there.
TEST_F(PreviewImageTest, AFastAnswerIsReadInLargePieces) {
    struct CountedResponse : MadeResponse {
        using MadeResponse::MadeResponse;
        int reads = 0;
        QByteArray read(qint64 maxBytes) override {
            ++reads;
            return MadeResponse::read(maxBytes);
        }
    };
    ResponseHelper helper;
    platform().helper = &helper;
    qint64 handed = 0;
    CountedResponse* response = nullptr;
    // 8 MB are 8388608 bytes. Nine pieces from 1 to 65536 bytes add up to 87381, the remaining
    // 8301227 take 32 reads of at most 262144, and a last one finds the end: 42.
    const qint64 size = 8 * 1024 * 1024;
    helper.respond = [&](const QString&) {
        auto made = std::make_unique<CountedResponse>(size, size, &handed);
        response = made.get();
        return made;
    };
    EXPECT_EQ(fetch_preview(preview_address("Big")).size(), size);
    ASSERT_TRUE(response);
    EXPECT_LT(response->reads, 60);  // 1 byte, growing fourfold to 256 KB: 42 reads
}

TEST_F(PreviewImageTest, AfterATimeOutTheBatchFetchesNoMore) {
    ResponseHelper helper;
    helper.cache_dir = fake.helper.cache_dir;
    platform().helper = &helper;
    // Captured by reference, so assigning it later changes how the following fetches fail.
    ErrorKind failure = ErrorKind::Timeout;
    // The return type is written out because the body has no return statement to deduce it from.
    helper.respond = [&](const QString& url) -> std::unique_ptr<HttpResponse> { fail(failure, "stalled: " + url); };
    QFile cached(cache_file("Cached"));
    ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
    cached.write(picture);
    cached.close();

    {
        // The previews of one batch share this object, and through it the time-out of A keeps B
        // and C from fetching.
        PreviewFill fill;
        for (const char* name : {"A", "B", "Cached", "C"}) {
            PreviewImage image(QStringLiteral("@tool_name:%1").arg(name), true, &fill);
            EXPECT_EQ(shown(image).isNull(), QLatin1String(name) != QLatin1String("Cached")) << name;
        }
    }
    EXPECT_EQ(helper.fetched, QStringList{preview_address("A")});  // a cached picture needs no fetch
    // One line for the failure of A and one notice for the rest; B and C add none of their own.
    EXPECT_EQ(helper.log_lines().size(), 2);
    EXPECT_TRUE(helper.log_lines()[1].startsWith("preview pictures of the remaining tools not fetched"));

    // Another failure, or a time-out outside a fill, does not stop the fetches.
    helper.fetched.clear();
    failure = ErrorKind::Connection;
    {
        // A new fill does not inherit the stop of the previous one.
        PreviewFill fill;
        PreviewImage a("@tool_name:A", false, &fill), b("@tool_name:B", false, &fill);
    }
    failure = ErrorKind::Timeout;
    PreviewImage c("@tool_name:C", false), d("@tool_name:D", false);
    // A and B inside the fill, C and D without one: each made its own fetch.
    EXPECT_EQ(helper.fetched.size(), 4);
}

// Files read ahead, what each is, and the size of the picture that may be taken from it (none:
// the preview must read it itself).
TEST_F(PreviewImageTest, PicturesReadAheadAreHandedOutOnceAndOnlyFromRegularPictureFiles) {
    // The file closes when the lambda returns, so the bytes are on the disk before any read ahead
    // starts.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(cache_file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("Wide", testing::png(300, 200));
    write("Small", testing::png(20, 10));
    write("Page", "<html>not found</html>");
    // A folder under the name that `cache_file("Folder")` gives, so it is found but is no regular
    // file.
    QDir(fake.helper.cache_dir).mkdir("Folder_preview.png");
#ifdef Q_OS_UNIX
    // Opening a pipe for reading blocks until a writer comes, and none does here; a reader that
    // opened it would hang the test. On other systems the name is simply missing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(cache_file("Pipe")).constData(), 0600), 0);  // never waited on
#endif
    const struct {
        const char* name;
        std::optional<QSize> size;
    } cases[] = {{"Wide", QSize(300, 200)}, {"Small", QSize(20, 10)}, {"Page", {}}, {"Folder", {}},
                 {"Pipe", {}},         {"Missing", {}}};
    QStringList files;
    for (const auto& c : cases)
        files << cache_file(c.name);
    files << cache_file("Wide");  // named twice, read once
    {
        PictureReadAhead ahead(files);
        // Makes the results independent of how fast the reading threads are.
        ahead.wait_for_reads();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::optional<QImage> image = ahead.take(cache_file(c.name));
            EXPECT_EQ(image ? std::optional<QSize>(image->size()) : std::nullopt, c.size);
        }
        EXPECT_FALSE(ahead.take(cache_file("Wide")));  // handed out once
        EXPECT_FALSE(ahead.take(cache_file("Unlisted")));
    }

    // A file replaced after its read: never the picture that was read.
    PictureReadAhead ahead({cache_file("Small")});
    // The old file must have been read before it is replaced, or the new 40 x 30 picture could be
    // what was read. The take then yields nothing, neither the old picture nor the new one.
    ahead.wait_for_reads();
    QFile::remove(cache_file("Small"));
    write("Small", testing::png(40, 30));
    EXPECT_FALSE(ahead.take(cache_file("Small")));
}

// More pictures than the reads may run ahead: the reading threads sleep and are woken as the
// pictures are asked for, whether every one is taken in order or only some of them.
TEST_F(PreviewImageTest, ReadsAheadKeepUpWithALongListTakenInOrderOrInPart) {
    const int count = 70;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Tool%1").arg(i);
        QFile file(cache_file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The width tells the pictures apart: `files[7]` must give one 8 pixels wide, so a
        // mixed-up order is noticed.
        file.write(testing::png(i + 1, 5));
        files << cache_file(name);
    }
    // Step 1 takes all 70. Step 7 takes ten, from 0 to 63, and the object is destroyed with the
    // other sixty never asked for.
    for (const int step : {1, 7}) {
        SCOPED_TRACE(step);
        PictureReadAhead ahead(files);
        for (int i = 0; i < count; i += step) {
            // There is no `wait_for_reads()` before this, so a take may come while its file is
            // still unread.
            const std::optional<QImage> image = ahead.take(files[i]);
            if (image)  // none only when no reading thread could be had
                EXPECT_EQ(image->width(), i + 1);
        }
    }
}

TEST_F(PreviewImageTest, AnUnsafeNameIsNeitherFetchedNorWritten) {
    // The length 5 is needed for the name with the null character; without it the string would end
    // after `nul`.
    const QString names[] = {"", ".", "..", "a/b", "..\\up", "two\nlines", QString::fromUtf8("nul\0x", 5), "bell\x07"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(is_safe_tool_name(name));
        for (bool disk : {true, false}) {
            fake.helper.log.clear();
            PreviewImage image("@tool_name:" + name, disk);
            EXPECT_TRUE(shown(image).isNull());
            ASSERT_EQ(fake.helper.log_lines().size(), 1);
            // The name with a line break must not split the message into two lines.
            EXPECT_FALSE(fake.helper.log_lines()[0].contains('\n'));
        }
    }
    EXPECT_TRUE(fake.helper.fetched.isEmpty());
    EXPECT_TRUE(cache_entries().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(state().PREVIEW_IMAGE_DATA.isEmpty());
    // Dots inside or at the front, spaces and letters outside ASCII are allowed; only whole names
    // such as `.` and `..` are refused for their dots.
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
    // The handler is called directly with the left button held, which is what starts a drag.
    image.mouseMoveEvent(&move);
    // A `QDrag` is a child of its source widget, which is how it can be found here.
    QDrag* drag = image.findChild<QDrag*>();
    ASSERT_TRUE(drag);
    const QString dragged = drag->mimeData()->text();
    EXPECT_EQ(drag->supportedActions(), Qt::MoveAction);
    // The event only borrows the mime data, so it has to be used before the event loop deletes the
    // drag.
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&page, &enter);
    const bool pageAccepted = enter.isAccepted();

    EXPECT_EQ(dragged, record);
    // No drop is ever sent: entering the page with the drag is enough to load the record.
    EXPECT_EQ(page.get_tool_data(), record);
    EXPECT_EQ(page.info->toPlainText(), "drag me");
    EXPECT_FALSE(pageAccepted);  // the drop itself is refused
}

}  // namespace
}  // namespace toklo
