/*
 * Lets a test drive the installed-tools tab while the calls it makes to the support module and the
 * web are recorded, answered or made to fail. SetUp installs the support module and writes the
 * settings file before it builds the window, then gives the tab its two tables. Tests change the
 * fields of the fixture, call the tab and read the cells, the settings file and the records.
 * TearDown deletes the windows first and then restores permissions, so that the temporary folder
 * can be removed.
 */
#pragma once
// A main window with the two tables of the "Installed tools" tab, over fake outside modules with a
// real tools directory, home folder and settings file in a temporary folder.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <functional>
#include <memory>

#include "core/errors.h"
#include "core/state.h"
#include "fake_platform.h"
#include "fake_transport.h"
#include "window/show.h"
#include "window/toklor.h"

namespace toklo::testing {

// The support module with the operations of the tab made observable and breakable.
class InstalledHelper : public FakeHelper {
public:
    QString version = QStringLiteral("2.4");
    QString settings_path;
    QList<QByteArray> written;  // documents handed to write_xml, in order
    int tools_dir_asked = 0;
    // Operations that fail once each time they are named here ("write_log:<text>" for one record).
    QStringList failing;
    // Every log record fails.
    bool log_unwritable = false;

    QString get_version() override { return version; }
    QString get_settings_xml() override { return settings_path; }
    void write_xml(const QString& path, const QByteArray& document) override {
        // Checked first, so a failure asked for here leaves both the record and the file
        // untouched. A file that cannot be opened is different: its document is already recorded
        // by then.
        check("write_xml");
        written << document;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(ErrorKind::OS, "cannot write " + path);
        file.write(document);
    }
    QString get_tools_dir() override {
        ++tools_dir_asked;
        return tools_dir;
    }
    QString get_morvek_home_dir() override {
        check("get_morvek_home_dir");
        return home_dir;
    }
    void write_log(const QString& text) override {
        // Tested before the named failures, so an entry in `failing` is not used up while the
        // whole log is unwritable.
        if (log_unwritable)
            fail(ErrorKind::OS, "the log file is read-only");
        check("write_log:" + text);
        FakeHelper::write_log(text);
    }
    void show_message_box(QWidget* parent, const QString& text) override {
        check("show_message_box");
        FakeHelper::show_message_box(parent, text);
    }
    IconMap load_icons() override {
        check("load_icons");
        return FakeHelper::load_icons();
    }

private:
    void check(const QString& operation) {
        // removeOne takes out a single occurrence and tells whether there was one, so an operation
        // named twice fails on its next two calls and then works again.
        if (failing.removeOne(operation))
            fail(ErrorKind::OS, operation + " failed");
    }
};

// The texts of the `tool` entries of the exclusion list in a settings document.
inline QStringList excluded_in(const QByteArray& document) {
    QStringList out;
    QXmlStreamReader xml(document);
    // The root element has depth 1, its children 2 and the entries 3. A `tool` element at another
    // depth or under another parent is therefore not collected.
    int depth = 0;
    bool in_exclude = false;
    // The reader is also at its end after a parse error, so a malformed document yields the
    // entries read up to that point.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (depth == 2 && xml.name() == QLatin1String("exclude")) {
                in_exclude = true;
            } else if (depth == 3 && in_exclude && xml.name() == QLatin1String("tool")) {
                // Reading the text consumes the end tag as well, so the branch for end elements
                // never sees it. Without the manual step back from 3 to 2, the next entry would
                // count as depth 4 and be missed.
                out << xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;  // the reader is at the entry's end now
            }
        } else if (xml.isEndElement()) {
            // Depth still counts the element being closed, so this test has to come before the
            // decrement.
            if (depth == 2)
                in_exclude = false;
            --depth;
        }
    }
    return out;
}

// Members are destroyed in reverse order, so the window, declared after the fakes and the folder,
// would go before them even without the reset in TearDown.
class InstalledTabTest : public ::testing::Test {
protected:
    CleanWebEnvironment env;
    FakePlatform fake;
    InstalledHelper support;
    FakeTransport net;
    QTemporaryDir dir;
    std::unique_ptr<Toklor> window;
    // The list the web answer carries: entries separated by "/", each a name, "@" and versions
    // separated by commas, as in "a@v1,v2/b@v1".
    QString version_answer = QStringLiteral("toklo@v2.4");

    void SetUp() override {
        // Must precede the construction of the window, so that whatever it asks of the support
        // module already reaches this one.
        platform().helper = &support;
        qputenv("MORVEK_ROUTE", "https://svc.test/action.php");
        support.tools_dir = dir.filePath("tools");
        support.home_dir = dir.filePath("home");
        support.settings_path = dir.filePath("home/settings.xml");
        QDir().mkpath(support.tools_dir);
        QDir().mkpath(support.home_dir);
        write_settings({});
        // The answer is put together at each request, so a test can change version_answer after
        // SetUp and before it loads a table.
        net.answer = [this](const QString&, const QByteArray&) {
            return QByteArray("@versions_all_tools:") + version_answer.toUtf8() + "\n";
        };
        window = std::make_unique<Toklor>();
        // The window owns the tables. A test may point the tab at another table without deleting
        // the old one, which goes with the window.
        window->installed_tab.table_toklo = new QTableWidget(window.get());
        window->installed_tab.table_installed_tools = new QTableWidget(window.get());
    }

    void TearDown() override {
        if (QWidget* held = state().tklr) {
            // Cleared before the deletion, so that code run by the destructor does not find a
            // window that is being taken apart.
            state().tklr = nullptr;
            delete held;
        }
        window.reset();
        // Has to run before the temporary folder is destroyed, since folders left read-only would
        // block its removal.
        allow_removal();
    }

    void write_settings(const QStringList& excluded, bool with_exclude = true) {
        QByteArray xml = "<?xml version='1.0' encoding='utf-8'?>\n<toklo>\n  <settings>\n"
                         "    <setting name=\"cache\">True</setting>\n  </settings>\n";
        // An empty list and a missing one are different cases: no names give an empty `exclude`
        // element, while with_exclude = false leaves the element out.
        if (with_exclude) {
            xml += "  <exclude>\n";
            // Names are escaped, so one that holds "&" or "<" still gives a well-formed document.
            for (const QString& name : excluded)
                xml += "    <tool>" + name.toHtmlEscaped().toUtf8() + "</tool>\n";
            xml += "  </exclude>\n";
        }
        xml += "</toklo>\n";
        write_file(support.settings_path, xml);
    }
    QByteArray settings() const { return read_file(support.settings_path); }

    static void write_file(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failed ASSERT leaves only this function. The test is marked as failed, but its caller
        // goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(content);
    }
    static QByteArray read_file(const QString& path) {
        QFile file(path);
        // A file that cannot be opened gives a null array, which compares equal to the content of
        // an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // An installed tool folder with a file and a sub-folder.
    QString install(const QString& folder) {
        const QString path = QDir(support.tools_dir).filePath(folder);
        write_file(path + "/init.py", "# entry\n");
        // The inner folder is named after the part before the first "_v": "alpha_v1.0" gets
        // alpha_v1.0/alpha/icons/readme.txt.
        write_file(path + "/" + folder.section("_v", 0, 0) + "/icons/readme.txt", "x");
        return path;
    }

    // Makes a file impossible to remove by a user whom permissions bind: its folder is made
    // read-only. Cases that use it run as such a user (RUN_AS_UNPRIVILEGED_USER).
    static bool make_unremovable(const QString& file) {
        // Removing a file needs write permission on its folder and not on the file itself, so the
        // folder is what loses it.
        return QFile::setPermissions(QFileInfo(file).absolutePath(),
                                     QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser);
    }
    void allow_removal() {
#ifndef Q_OS_WIN
        QProcess::execute("chmod", {"-R", "u+rwx", dir.path()});
#endif
    }

    // Runs `act` on the next modal message box once it shows.
    static void when_box_shows(std::function<void(QMessageBox*)> act) {
        // A modal box blocks the code that opens it, so this must be called beforehand; the timer
        // then fires inside the event loop of the box.
        auto* poll = new QTimer();
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        QObject::connect(poll, &QTimer::timeout, [poll, act, started] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible()) {
                // Stopped before `act` runs, because an event loop started in there could
                // otherwise fire the timer again. Deletion is deferred since this code runs inside
                // the timer's own signal.
                poll->stop();
                poll->deleteLater();
                act(box);
            } else if (started->elapsed() > 10000) {
                poll->stop();
                poll->deleteLater();
                ADD_FAILURE() << "no message box showed";
            }
        });
        poll->start(5);
    }
    static QAbstractButton* button_named(QMessageBox* box, const QString& text) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    static QWidget* cell(QTableWidget* table, int row, int column) { return table->cellWidget(row, column); }
    static QString text_at(QTableWidget* table, int row, int column) {
        auto* label = qobject_cast<QLabel*>(table->cellWidget(row, column));
        // The marker makes a comparison fail with a readable text where the cell is empty or holds
        // another kind of widget.
        return label ? label->text() : QStringLiteral("<no label>");
    }
    static QStringList header(QTableWidget* table) {
        QStringList out;
        for (int i = 0; i < table->columnCount(); ++i)
            out << (table->horizontalHeaderItem(i) ? table->horizontalHeaderItem(i)->text() : "<none>");
        return out;
    }
};

}  // namespace toklo::testing
