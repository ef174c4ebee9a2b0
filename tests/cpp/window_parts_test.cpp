/*
 * Covers small parts that the windows rely on: reading a bounded piece of a text file, writing
 * text on one line, opening web pages, and ending windows and workers in the right order. The file
 * tests write real files to a temporary folder. The lifetime tests deliver deferred deletions by
 * hand and run worker bodies on plain threads, so they control when each step happens.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/errors.h"
#include "core/helpers.h"
#include "core/lifetime.h"
#include "fake_platform.h"
#include "core/browser.h"
#include "core/text_file.h"
#include "settings/settings_tab.h"
#include "expect_error.h"
#include "unprivileged.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace toklo {
namespace {

struct TextPartCase {
    const char* name;
    // A byte array and not a C string, because some contents hold NULs that would end a C string
    // early.
    QByteArray content;
    qint64 max_bytes;
    FileEnd which;
    const char* text;  // UTF-8
    bool cut;
};

TEST(TextFile, ReadsABoundedPartAsText) {
    // The bound counts bytes, and a piece broken by the cut is dropped. The last 6 bytes of
    // "aaa\nbbb\nccc\n" are "b\nccc\n", and the broken "b" line goes, leaving "ccc\n". Without a
    // line end the cut falls back to whole characters: 5 of the 8 bytes of "éééé" hold one half
    // character, so two remain. A file of exactly the bound is not marked as cut.
    const TextPartCase cases[] = {
        {"bad bytes and line ends", "one <b>bold?</b>\r\ntwo \xff\xfe end\rthree\n", 1024, FileEnd::End,
         "one <b>bold?</b>\ntwo \xEF\xBF\xBD\xEF\xBF\xBD end\nthree\n", false},
        // A crash leaves runs of NULs; what comes after them is read all the same.
        {"NULs", QByteArray("rec 1\n\0\0\0\0rec 2\n\0rec 3\n", 23), 1024, FileEnd::End, "rec 1\nrec 2\nrec 3\n", false},
        {"end, from a whole line", "aaa\nbbb\nccc\n", 6, FileEnd::End, "ccc\n", true},
        {"end, cut among NULs", QByteArray("first\n") + QByteArray(100, '\0') + "last\n", 20, FileEnd::End, "last\n", true},
        {"start, to a whole line", "aaa\nbbb\nccc\n", 6, FileEnd::Start, "aaa\n", true},
        {"end without a line end", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 5, FileEnd::End, "\xc3\xa9\xc3\xa9", true},
        {"start without a line end", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 5, FileEnd::Start, "\xc3\xa9\xc3\xa9", true},
        {"exactly the bound", "abc\n", 4, FileEnd::Start, "abc\n", false},
        {"empty", "", 4, FileEnd::End, "", false},
    };
    QTemporaryDir dir;
    for (const TextPartCase& c : cases) {
        const QString path = dir.filePath("file.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Closing writes out the buffered bytes; until then the reader might find a shorter file.
        file.close();
        const TextPart part = read_text_part(path, c.max_bytes, c.which);
        EXPECT_EQ(part.text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(part.cut, c.cut) << c.name;
        // This is the size of the whole file, even when only a part of it was read.
        EXPECT_EQ(part.file_bytes, c.content.size()) << c.name;
    }
}

TEST(TextFile, WhatIsNoReadableFileFails) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder");
    const QString fifo = dir.filePath("fifo");
    QStringList paths{dir.filePath("missing.log"), dir.filePath("folder")};
#ifdef Q_OS_UNIX
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    paths << fifo;  // would never end: refused, not waited on
#endif
    for (const QString& path : paths)
        EXPECT_TRUE(testing::fails_with(ErrorKind::OS, [&] { read_text_part(path, 1024, FileEnd::End); }))
            << path.toStdString();
}

TEST(TextFile, AFileWithoutReadPermissionFails) {
    // Permission bits do not hold root back, so the read would succeed there and the test would
    // fail for the wrong reason.
    RUN_AS_UNPRIVILEGED_USER();
    QTemporaryDir dir;
    const QString path = dir.filePath("toklo.log");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a record\n");
    file.close();
    ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner));
    EXPECT_TRUE(testing::fails_with(ErrorKind::OS, [&] { read_text_part(path, 1024, FileEnd::End); }));
}

TEST(OneLine, ControlCharactersAreWrittenAsEscapes) {
    // Line feed, carriage return and tab get their short escapes, other control characters up to
    // \x85 two hex digits, and the line separator U+2028 four. A backslash already in the text and
    // printable letters such as é are left alone. The second case shows the purpose: a line end
    // inside an entry cannot start what looks like a new record.
    const std::pair<QString, QString> cases[] = {
        {"plain \\ text", "plain \\ text"},
        {"entry\n2024-01-01 00:00:00  forged", "entry\\n2024-01-01 00:00:00  forged"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {QString::fromUtf8("bell\x07 del\x7f nel\xc2\x85 ls\xe2\x80\xa8 caf\xc3\xa9"),
         QString::fromUtf8("bell\\x07 del\\x7f nel\\x85 ls\\u2028 caf\xc3\xa9")},
        {QString(QChar(0)), "\\x00"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(one_line(in), out) << in.toStdString();
}

TEST(WebPages, OnlyHttpAndHttpsAreOpened) {
    testing::FakePlatform fake;
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "", "/tools/x"})
        EXPECT_FALSE(open_web_page(address)) << address;
    // Each of the five refused addresses leaves exactly one log line, and the first line must name
    // its address.
    EXPECT_EQ(fake.helper.log_lines().size(), 5);
    EXPECT_TRUE(fake.helper.log_lines().first().contains("file:///etc/passwd"));
}

TEST(Lifetime, ARetiredWindowOutlivesTheHandlersThatKeepIt) {
    auto* window = new QWidget();
    QPointer<QWidget> alive(window);
    {
        // Two keepers of the same window are nested, as when one handler leads to another. The
        // window must last until the outer one ends, not just the inner one.
        const KeepAlive outer(window);
        {
            const KeepAlive inner(window);
            retire(window);  // as show() does while a handler of the window runs
            EXPECT_FALSE(window->isVisible());
        }
        // A nested event loop (a message box) delivers deferred deletions; none is due yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive);
    }
    // With the outer keeper gone the deletion has become due, but it still takes this delivery to
    // carry it out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);

    auto* kept_only = new QWidget();
    QPointer<QWidget> still(kept_only);
    { const KeepAlive keep(kept_only); }  // never retired: nothing happens to it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(still);
    // Nothing else deletes this window, since it has no parent and was never retired.
    delete kept_only;
}

TEST(Lifetime, ARunOnAnotherThreadIsStoppedAndAwaitedLikeAStartedWorker) {
    using namespace std::chrono_literals;
    QThread worker;  // never started: its body runs on a thread of the host's
    auto* owner = new QObject();
    attach_worker(owner, &worker);
    // Both flags are written on one thread and read on the other, so they have to be atomic.
    std::atomic<bool> running{false}, ended{false};
    std::thread host([&] {
        // Marks the worker as running for as long as this object lives. It is declared first, so
        // the run counts as over only after the whole body is done.
        const WorkerRun run(&worker);
        running = true;
        while (!worker_stop_requested(&worker))
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms);  // still ending its step while the owner waits
        ended = true;
    });
    // The owner must not be deleted before the run has begun, as there would then be nothing to
    // stop or to wait for.
    while (!running)
        std::this_thread::sleep_for(1ms);
    delete owner;  // asks the run to stop and waits for it
    // Stands before the join on purpose: after it the flag would be true in any case and would not
    // show that the deletion had waited.
    EXPECT_TRUE(ended);
    host.join();
    EXPECT_FALSE(worker_stop_requested(&worker));  // the next run starts afresh

    // At the host's exit the wait is bounded: a run that does not stop is left behind.
    QObject second_owner;
    // The same worker is attached again to a new owner. The owner is declared after the worker and
    // so is destroyed before it.
    attach_worker(&second_owner, &worker);
    std::atomic<bool> release{false};
    running = false;
    std::thread stubborn([&] {
        const WorkerRun run(&worker);
        running = true;
        // This body never asks whether it should stop, so only `release` can end it.
        while (!release)
            std::this_thread::sleep_for(1ms);
    });
    while (!running)
        std::this_thread::sleep_for(1ms);
    // The 50 ms run out while the body is still looping, and false reports that a run was left
    // behind.
    EXPECT_FALSE(stop_all_workers(50));
    // Released and joined before second_owner goes out of scope, because destroying an owner waits
    // for a run that is still going.
    release = true;
    stubborn.join();
    EXPECT_TRUE(stop_all_workers(50));
}

}  // namespace
}  // namespace toklo
