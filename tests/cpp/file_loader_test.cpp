/*
 * Runs FileLoader against bodies and headers held in the fake helper and watches what comes out:
 * the signals on an Owner, the file in a temporary folder, the log, the messages and the error
 * reports. set_download_data describes the job and has to come first; then run_download does it on
 * the calling thread, or start on a worker thread. An install ends in sig_exec_post_download and
 * an update in sig_exec_post_update, and a download that fails emits neither. The arriving data
 * has a hidden file of its own until it is complete.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "fake_platform.h"
#include "install/file_loader.h"

namespace toklo {
namespace {

// An owner with the signals a download worker emits.
class Owner : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // A command and its argument, such as toggle_download_info and show_download.
    void sig_action_listener(const QVariantList&);
    // Percent and label text; an install first sends 0 and an empty text, an update does not.
    void sig_update_download_status(const QVariantList&);
    void sig_exec_post_download(const QVariantList&);
    // Archive path, tool name and the list given to set_download_data, handed through unchanged.
    void sig_exec_post_update(const QVariantList&);
};

struct StatusCase {
    double written, total;
    int percent;
    const char* text;
};

TEST(DownloadStatusText, FormatsPercentAndMegabytes) {
    // The percent is handed in and only printed; a megabyte is a million bytes, so 5242880 prints
    // as 5.24 and 12345678 as 12.35.
    const StatusCase cases[] = {
        {29696, 102400, 28, "demo (1/1) 28% (0.03MB / 0.10MB)"},
        {5242880, 12345678, 42, "demo (1/1) 42% (5.24MB / 12.35MB)"},
        {102400, 102400, 100, "demo (1/1) 100% (0.10MB / 0.10MB)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(download_status_text("demo", 1, 1, c.percent, c.written, c.total), QString::fromUtf8(c.text));
}

class FileLoaderTest : public ::testing::Test {
protected:
    testing::FakePlatform fake;
    QTemporaryDir dir;
    Owner owner;
    QString zip() const { return dir.filePath("demo_v1.0.zip"); }
    void serve(const QByteArray& body, HeaderList headers) {
        fake.helper.downloads["https://host/demo.zip"] = {body, headers};
    }
};

TEST_F(FileLoaderTest, InstallDownloadEmitsInOrderAndWritesTheFile) {
    // 102400 bytes arrive as 100 blocks of 1024, each followed by a status. The header name is in
    // lower case here and is found all the same.
    serve(QByteArray(102400, 'x'), {{"content-length", "102400"}});
    FileLoader loader(&owner);
    QSignalSpy actions(&owner, &Owner::sig_action_listener);
    QSignalSpy status(&owner, &Owner::sig_update_download_status);
    QSignalSpy done(&owner, &Owner::sig_exec_post_download);
    loader.set_download_data("download", "https://host/demo.zip", zip(), "demo");
    loader.run_download();

    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions[0][0].toList(), (QVariantList{"toggle_download_info", "show_download"}));
    ASSERT_EQ(status.count(), 1 + 100);
    EXPECT_EQ(status[0][0].toList(), (QVariantList{0, QString()}));
    // 29 blocks are 29696 bytes, exactly 29 percent, but 28 is expected: in doubles 29696 / 102400
    // * 100 comes out just under 29 and loses its fraction.
    EXPECT_EQ(status[29][0].toList(), (QVariantList{28, "demo (1/1) 28% (0.03MB / 0.10MB)"}));
    EXPECT_EQ(status[100][0].toList(), (QVariantList{100, "demo (1/1) 100% (0.10MB / 0.10MB)"}));
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done[0][0].toList(), (QVariantList{zip(), "demo", true}));
    EXPECT_EQ(QFileInfo(zip()).size(), 102400);
    EXPECT_EQ(fake.helper.log_lines(),
              (QStringList{"Start downloading demo", "Retrieved download", "Successfully downloaded demo to " + zip()}));
}

TEST_F(FileLoaderTest, LastContentLengthCountsAndEmptyBodyEnds) {
    // With the first length, 7, an empty body would be a broken download; the last one, 0, makes
    // it complete. No block arrives, so no status is sent, yet an empty file is delivered.
    serve(QByteArray(), {{"Content-Length", "7"}, {"Content-Length", "0"}});
    FileLoader loader(&owner);
    QSignalSpy status(&owner, &Owner::sig_update_download_status);
    QSignalSpy done(&owner, &Owner::sig_exec_post_update);
    loader.set_download_data("update", "https://host/demo.zip", zip(), "demo", {});
    loader.run_download();
    EXPECT_EQ(status.count(), 0);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done[0][0].toList(), (QVariantList{zip(), "demo", QVariantList{}}));
    EXPECT_TRUE(QFileInfo::exists(zip()));
}

TEST_F(FileLoaderTest, UnreachableAddressIsLoggedAndShown) {
    FileLoader loader(&owner);
    QSignalSpy done(&owner, &Owner::sig_exec_post_download);
    loader.set_download_data("download", "https://host/missing.zip", zip(), "demo");
    // The fake throws a connection error for a url without an entry. That gets its own message and
    // log line, and no file is made.
    loader.run_download();
    EXPECT_EQ(fake.helper.messages, QStringList{"Download doesn't exists. Please try it again."});
    EXPECT_TRUE(fake.helper.log_lines().last().startsWith("download link doesn't exist / cannot open"));
    EXPECT_FALSE(QFileInfo::exists(zip()));
    EXPECT_EQ(done.count(), 0);
}

TEST_F(FileLoaderTest, AFailedDownloadLeavesNothingAndSaysSo) {
    struct Case {
        const char* name;
        QByteArray body;
        HeaderList headers;
        const char* message;  // its beginning
    } cases[] = {
        {"no length", "abc", {}, "The download of demo failed: the download has no Content-Length"},
        {"length not a number", "abc", {{"Content-Length", "lots"}},
         "The download of demo failed: the download's Content-Length is not a number"},
        {"length zero with data", "abc", {{"Content-Length", "0"}}, "The download of demo failed: the download of demo is larger than"},
        {"ends early", QByteArray(3'000'000, 'a'), {{"Content-Length", "4096000"}},
         "The download of demo stopped: the connection closed after 3.00 MB of 4.10 MB. Please try it again."},
    };
    // Three bytes against a length of 0 are already too many, and 3000000 of 4096000 bytes print
    // as 3.00 of 4.10 MB.
    for (const auto& c : cases) {
        serve(c.body, c.headers);
        fake.helper.messages.clear();
        FileLoader loader(&owner);
        QSignalSpy done(&owner, &Owner::sig_exec_post_download);
        loader.set_download_data("download", "https://host/demo.zip", zip(), "demo");
        EXPECT_FALSE(loader.run_download()) << c.name;
        EXPECT_EQ(done.count(), 0) << c.name;
        // Hidden files are listed too, as the file for arriving data has a name that begins with a
        // dot.
        EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) << c.name;
        ASSERT_EQ(fake.helper.messages.size(), 1) << c.name;
        EXPECT_TRUE(fake.helper.messages[0].startsWith(QString::fromUtf8(c.message))) << fake.helper.messages[0].toStdString();
        EXPECT_TRUE(fake.reporter.reports.last().startsWith("download worker: ")) << c.name;
    }
}

TEST_F(FileLoaderTest, NeverWritesThroughALinkOrOverAFolder) {
    serve("abc", {{"Content-Length", "3"}});
    QTemporaryDir outside;
    const QString target = outside.filePath("precious.txt");
    QFile precious(target);
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("keep");
    precious.close();
    // The archive's name is now a link to a file outside the folder; simply opening it for writing
    // would overwrite that file.
    ASSERT_TRUE(QFile::link(target, zip()));
    FileLoader loader(&owner);
    loader.set_download_data("download", "https://host/demo.zip", zip(), "demo");
    EXPECT_FALSE(loader.run_download());
    EXPECT_TRUE(QFileInfo(zip()).isSymLink());  // not ours to remove
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), "keep");

    const QString taken = dir.filePath("taken.zip");
    ASSERT_TRUE(QDir().mkpath(taken + "/inside"));
    loader.set_download_data("download", "https://host/demo.zip", taken, "demo");
    EXPECT_FALSE(loader.run_download());
    EXPECT_TRUE(QFileInfo(taken + "/inside").isDir());
    EXPECT_EQ(fake.helper.messages.size(), 2);
}

// An install started while an update of the same archive downloads: each writes a file of its
// own, and the archive's name goes to the first that completes.
TEST_F(FileLoaderTest, TwoDownloadsOfOneArchiveNeverShareAFile) {
    fake.helper.downloads["https://host/update.zip"] = {QByteArray(4096, 'u'), {{"Content-Length", "4096"}}};
    fake.helper.downloads["https://host/install.zip"] = {QByteArray(2048, 'i'), {{"Content-Length", "2048"}}};
    Owner installing;
    FileLoader update(&owner), install(&installing);
    QSignalSpy update_done(&owner, &Owner::sig_exec_post_update);
    QSignalSpy install_done(&installing, &Owner::sig_exec_post_download);
    QStringList seen_while_downloading;
    bool taken_by_post_processing = false;
    // Both loaders run on this thread, so the slot is called from inside update.run_download and
    // the two downloads interleave at a known point without threads.
    QObject::connect(&owner, &Owner::sig_update_download_status, &owner, [&](const QVariantList& pair) {
        // 4096 bytes in blocks of 1024 report 25, 50, 75 and 100, so the install starts once in a
        // run, after the first block.
        if (pair.at(0).toInt() != 25)
            return;
        // Half-way through the update: the install runs whole.
        seen_while_downloading = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        install.set_download_data("download", "https://host/install.zip", zip(), "demo");
        EXPECT_TRUE(install.run_download());
        QFile archive(zip());
        ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
        EXPECT_EQ(archive.readAll(), QByteArray(2048, 'i'));
        // In the second run this plays the post-processing that takes the archive away, which
        // frees its name before the update is complete.
        if (taken_by_post_processing)
            archive.remove();
    });

    // The install's archive still waits for its post-processing when the update completes.
    update.set_download_data("update", "https://host/update.zip", zip(), "demo", {"demo", "1.0"});
    EXPECT_FALSE(update.run_download());
    ASSERT_EQ(seen_while_downloading.size(), 1);
    EXPECT_TRUE(seen_while_downloading[0].startsWith(".toklo-download-"));  // never taken for a tool
    EXPECT_EQ(install_done.count(), 1);
    EXPECT_EQ(update_done.count(), 0);
    ASSERT_EQ(fake.helper.messages.size(), 1);
    EXPECT_TRUE(fake.helper.messages[0].startsWith("The download of demo failed: " + zip() +
                                                   " is there already: another download of it is being installed"))
        << fake.helper.messages[0].toStdString();
    // The refused update has cleaned up its own file and left the install's archive in place.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"demo_v1.0.zip"});
    // Frees the name for the second run, which reuses the update loader with the same data.
    QFile::remove(zip());

    // Once the install's post-processing has taken its archive, the update completes as usual.
    taken_by_post_processing = true;
    EXPECT_TRUE(update.run_download());
    EXPECT_EQ(update_done.count(), 1);
    QFile archive(zip());
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    EXPECT_EQ(archive.readAll(), QByteArray(4096, 'u'));
}

TEST_F(FileLoaderTest, AnArchiveLeftOverForADayIsReplaced) {
    serve("new", {{"Content-Length", "3"}});
    QFile old(zip());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("partial");
    // Flushed first: data still buffered would be written at close and set the time back to now.
    old.flush();
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTimeUtc().addDays(-2), QFileDevice::FileModificationTime));
    old.close();
    FileLoader loader(&owner);
    loader.set_download_data("download", "https://host/demo.zip", zip(), "demo");
    EXPECT_TRUE(loader.run_download());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "new");
}

TEST_F(FileLoaderTest, WorkerThreadDeliversSignalsQueuedOnTheOwnersThread) {
    // An update sends no starting status, so 4096 bytes in blocks of 1024 give exactly 4.
    serve(QByteArray(4096, 'y'), {{"Content-Length", "4096"}});
    FileLoader loader(&owner);
    QList<Qt::HANDLE> threads;
    // With owner as the context the lambda runs on owner's thread, from its event loop, so threads
    // needs no lock.
    QObject::connect(&owner, &Owner::sig_update_download_status, &owner,
                     [&](const QVariantList&) { threads << QThread::currentThreadId(); });
    QSignalSpy done(&owner, &Owner::sig_exec_post_update);
    loader.set_download_data("update", "https://host/demo.zip", zip(), "demo", {"demo", "1.1"});
    loader.start();
    // The spy records on the worker's thread, possibly before a wait() would begin: wait for what
    // it holds, and for the queued slots that ran on this thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 1 && threads.size() == 4; }, 5000));
    // A QThread must have ended before it is destroyed, and the signals can arrive before it has.
    loader.wait();
    EXPECT_EQ(done[0][0].toList(), (QVariantList{zip(), "demo", QVariantList{"demo", "1.1"}}));
    ASSERT_EQ(threads.size(), 4);
    for (Qt::HANDLE t : threads)
        EXPECT_EQ(t, QThread::currentThreadId());
}

TEST_F(FileLoaderTest, ErrorOnTheWorkerThreadIsReportedNotThrown) {
    // No Content-Length, so the download throws on the worker, where an exception that left the
    // thread would end the program.
    serve("abc", {});
    FileLoader loader(&owner);
    loader.set_download_data("update", "https://host/demo.zip", zip(), "demo");
    loader.start();
    // wait blocks without handling events, so a message posted to this thread cannot have been
    // shown yet.
    ASSERT_TRUE(loader.wait(5000));
    ASSERT_EQ(fake.reporter.reports.size(), 1);
    EXPECT_TRUE(fake.reporter.reports[0].startsWith("download worker: "));
    // The message waits for the user-interface thread.
    EXPECT_TRUE(fake.helper.messages.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.helper.messages.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(zip()));
}

}  // namespace
}  // namespace toklo

#include "file_loader_test.moc"
