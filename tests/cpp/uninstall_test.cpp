#include <QPushButton>
#include <QTest>

#include "core/file_tree.h"
#include "installed/uninstall.h"
#include "installed_fixture.h"
#include "expect_error.h"
#include "unprivileged.h"

namespace toklo {
namespace {

using testing::InstalledTabTest;

const QString kError = "An error occurred while trying to uninstall %1.\n%2\n\nPlease try it again. If this error "
                       "persist, please contact the morvek support.";

class UninstallTest : public InstalledTabTest {
protected:
    // The uninstall button of the only row of an online table for `folder`.
    QPushButton* uninstall_button(const QString& folder) {
        window->values.online = true;
        window->values.installed_folders = QStringList{folder};
        window->installed_tab.load_installed_tools();
        return qobject_cast<QPushButton*>(cell(window->installed_tab.table_installed_tools, 0, 5));
    }
    // Answers the next confirmation box with `act`; the poll ends with the window.
    void answer(std::function<void(QMessageBox*)> act) {
        auto* poll = new QTimer(window.get());
        QObject::connect(poll, &QTimer::timeout, [poll, act] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                poll->stop();
                act(box);
            }
        });
        poll->start(5);
    }
    UninstallTarget target(const QString& folder) {
        return {folder, folder.section("_v", 0, 0), QDir(support.tools_dir).filePath(folder)};
    }
    QStringList opening_and_closing(const QString& tool, const QStringList& between) {
        return QStringList{"<uninstall tool='" + tool + "'>"} + between + QStringList{"</uninstall tool='" + tool + "'>"};
    }
    bool rebuilt() const { return state().tklr != nullptr; }
};

TEST_F(UninstallTest, ConfirmationBoxAndEveryWayOfDeclining) {
    const QString folder = "ab_vx_v1.0";  // cut at the first "_v": the tool is "ab"
    const QString path = install(folder);
    QPushButton* button = uninstall_button(folder);
    ASSERT_TRUE(button);
    const std::function<void(QMessageBox*)> declines[] = {
        [](QMessageBox* box) { button_named(box, "Cancel")->click(); },
        [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); },
        [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); },
        [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Enter); },
        [](QMessageBox* box) { box->close(); },
    };
    int asked = support.tools_dir_asked;
    for (const auto& decline : declines) {
        QString title, text, style, default_button, escape_button;
        QStringList buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        answer([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text() + ":" + QString::number(box->buttonRole(b));
            style = button_named(box, "Uninstall ab")->styleSheet();
            default_button = box->defaultButton() ? box->defaultButton()->text() : QString();
            escape_button = box->escapeButton() ? box->escapeButton()->text() : QString();
            decline(box);
        });
        button->click();
        EXPECT_EQ(title, "Uninstall ab");
        EXPECT_EQ(text, "Please confirm to uninstall <font color=#33ccff>ab</font>. This can't be undone.");
        EXPECT_EQ(icon, QMessageBox::Warning);
        EXPECT_EQ(buttons, (QStringList{"Uninstall ab:" + QString::number(QMessageBox::AcceptRole),
                                        "Cancel:" + QString::number(QMessageBox::RejectRole)}));
        EXPECT_EQ(style, "QPushButton {background-color: rgb(45,0,0); padding: 0px 10px; }");
        EXPECT_EQ(default_button, "Cancel");
        EXPECT_EQ(escape_button, "Cancel");
        EXPECT_EQ(support.tools_dir_asked, ++asked);  // asked on every click, before the box
    }
    EXPECT_TRUE(QFileInfo(path + "/init.py").isFile());
    EXPECT_TRUE(support.log_lines().isEmpty());
    EXPECT_TRUE(support.messages.isEmpty());
    EXPECT_FALSE(rebuilt());
    EXPECT_TRUE(fake.reporter.reports.isEmpty());
}

TEST_F(UninstallTest, ConfirmedUninstallRemovesTheFolderReportsAndRebuilds) {
    const QString path = install("ab_vx_v1.0");
    install("other_v1");
    write_file(support.home_dir + "/ab/prefs.txt", "kept");
    QPushButton* button = uninstall_button("ab_vx_v1.0");
    answer([](QMessageBox* box) { button_named(box, "Uninstall ab")->click(); });
    button->click();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(path + "--"));
    EXPECT_TRUE(QFileInfo(support.tools_dir + "/other_v1").isDir());
    EXPECT_TRUE(QFileInfo(support.home_dir + "/ab/prefs.txt").isFile());  // settings are kept
    EXPECT_EQ(support.log_lines(),
              opening_and_closing("ab", {"delete settings dir: False (False)", "remove tools dir: True"}));
    EXPECT_EQ(support.messages, QStringList{"Successfully uninstalled ab."});
    EXPECT_TRUE(rebuilt());
    EXPECT_NE(state().tklr, window.get());
    EXPECT_TRUE(fake.reporter.reports.isEmpty());
}

TEST_F(UninstallTest, NamesThatLeaveTheToolsDirectoryAreRefusedBeforeTheBox) {
    install("victim_v1");
    for (const char* name : {"", ".", "..", "../victim_v1", "x/../../victim_v1", "..\\victim_v1"}) {
        QPushButton button;
        button.setObjectName(name);
        EXPECT_TRUE(testing::fails_with(ErrorKind::Value, [&] { window->installed_tab.uninstall_tool(&button); }))
            << name;
    }
    support.tools_dir = "relative/tools";
    QPushButton button;
    button.setObjectName("victim_v1");
    EXPECT_THROW(window->installed_tab.uninstall_tool(&button), Error);
    EXPECT_TRUE(QFileInfo(dir.filePath("tools/victim_v1/init.py")).isFile());
    EXPECT_TRUE(support.log_lines().isEmpty());
}

TEST_F(UninstallTest, LinksAreRemovedNeverFollowed) {
    const QString outside = dir.filePath("outside");
    write_file(outside + "/precious.txt", "data");
    // A tool folder that is itself a link to a folder elsewhere.
    ASSERT_TRUE(QFile::link(outside, support.tools_dir + "/linked_v1"));
    run_uninstall(*window, target("linked_v1"), false);
    EXPECT_FALSE(QFileInfo(support.tools_dir + "/linked_v1").exists());
    EXPECT_FALSE(QFileInfo(support.tools_dir + "/linked_v1").isSymLink());
    EXPECT_TRUE(QFileInfo(outside + "/precious.txt").isFile());
    EXPECT_TRUE(support.log_lines().contains("remove tools dir: True"));

    // A link inside a tool folder.
    const QString path = install("inner_v1");
    ASSERT_TRUE(QFile::link(outside, path + "/inner/shared"));
    run_uninstall(*window, target("inner_v1"), false);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo(outside + "/precious.txt").isFile());
}

TEST_F(UninstallTest, WhatResistsRemovalIsSetAsideAndNothingOutsideChanges) {
    RUN_AS_UNPRIVILEGED_USER();
    const QString outside = dir.filePath("outside.txt");
    write_file(outside, "data");
    const QFile::Permissions read_only = QFile::ReadOwner | QFile::ReadUser;
    ASSERT_TRUE(QFile::setPermissions(outside, read_only));
    const QString path = install("ab_v1");
    write_file(path + "/ab/locked/keep.bin", "x");
    // A link in the folder that resists: a removal that changes permissions to get past a
    // refusal would make the file it points to writable.
    ASSERT_TRUE(QFile::link(outside, path + "/ab/locked/outside_link"));
    ASSERT_TRUE(make_unremovable(path + "/ab/locked/keep.bin"));

    run_uninstall(*window, target("ab_v1"), false);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo(path + "--/ab/locked/keep.bin").isFile());
    EXPECT_TRUE(QFileInfo(path + "--/ab/locked/outside_link").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path + "--/init.py"));  // the rest is gone
    EXPECT_EQ(QFileInfo(outside).permissions() & (QFile::WriteOwner | QFile::WriteUser), QFile::Permissions());
    EXPECT_EQ(read_file(outside), "data");
    EXPECT_EQ(support.log_lines(),
              opening_and_closing("ab", {"delete settings dir: False (False)", "remove tools dir: False"}));
    EXPECT_EQ(support.messages, QStringList{"Successfully uninstalled ab."});
}

TEST_F(UninstallTest, AFailedSetAsideIsReportedAndTheWindowStillRebuilt) {
    RUN_AS_UNPRIVILEGED_USER();
    const QString path = install("ab_v1");
    write_file(path + "--/older.txt", "an earlier set-aside folder");
    write_file(path + "/locked/keep.bin", "x");
    ASSERT_TRUE(make_unremovable(path + "/locked/keep.bin"));
    run_uninstall(*window, target("ab_v1"), false);
    ASSERT_EQ(support.messages.size(), 1);
    EXPECT_TRUE(support.messages[0].startsWith("An error occurred while trying to uninstall ab.\ncannot rename "));
    // The earlier set-aside folder is kept: the rename never replaces it.
    EXPECT_TRUE(support.messages[0].contains("File exists")) << support.messages[0].toStdString();
    EXPECT_EQ(read_file(path + "--/older.txt"), "an earlier set-aside folder");
    EXPECT_TRUE(support.messages[0].endsWith("\n\nPlease try it again. If this error persist, please contact the morvek support."));
    EXPECT_EQ(support.log_lines(),
              opening_and_closing("ab", {"delete settings dir: False (False)", "remove tools dir: False"}));
    EXPECT_TRUE(rebuilt());
}

TEST_F(UninstallTest, AnUnwritableLogStopsNothingAndEachRecordGoesToStandardErrorOnce) {
    const QString path = install("ab_v1");
    support.log_unwritable = true;
    ::testing::internal::CaptureStderr();
    run_uninstall(*window, target("ab_v1"), false);
    const QString err = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(support.messages, QStringList{"Successfully uninstalled ab."});
    EXPECT_TRUE(rebuilt());
    EXPECT_TRUE(support.log_lines().isEmpty());
    for (const QString& record : opening_and_closing("ab", {"delete settings dir: False (False)", "remove tools dir: True"}))
        EXPECT_EQ(err.count("toklo: the log could not be written (the log file is read-only); the record was: " + record + "\n"), 1)
            << err.toStdString();
}

TEST_F(UninstallTest, AFolderThatIsGoneIsNoError) {
    run_uninstall(*window, target("gone_v1"), false);
    EXPECT_EQ(support.log_lines(), opening_and_closing("gone", {"delete settings dir: False (False)"}));
    EXPECT_EQ(support.messages, QStringList{"Successfully uninstalled gone."});
    EXPECT_TRUE(rebuilt());
}

TEST_F(UninstallTest, SettingsFolderGoesOnlyWhenAskedFor) {
    install("ab_v1");
    write_file(support.home_dir + "/ab/prefs.txt", "x");
    write_file(support.home_dir + "/keep.txt", "x");
    write_file(dir.filePath("outside/precious.txt"), "data");
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), support.home_dir + "/ab/shared"));
    run_uninstall(*window, target("ab_v1"), true);
    EXPECT_FALSE(QFileInfo::exists(support.home_dir + "/ab"));
    EXPECT_TRUE(QFileInfo(support.home_dir + "/keep.txt").isFile());
    EXPECT_TRUE(QFileInfo(dir.filePath("outside/precious.txt")).isFile());  // the link went, not its target
    EXPECT_EQ(support.log_lines(),
              opening_and_closing("ab", {"delete settings dir: True (True)", "remove tools dir: True"}));

    // No settings folder: no record of the step.
    support.log.clear();
    install("ab_v2");
    run_uninstall(*window, target("ab_v2"), true);
    EXPECT_EQ(support.log_lines(), opening_and_closing("ab", {"remove tools dir: True"}));

    // A tool name that would name the home folder itself is refused.
    support.log.clear();
    support.messages.clear();
    install("_v1");
    run_uninstall(*window, target("_v1"), true);
    EXPECT_TRUE(QFileInfo(support.home_dir + "/keep.txt").isFile());
    EXPECT_TRUE(QFileInfo(support.tools_dir + "/_v1").isDir());
    ASSERT_EQ(support.messages.size(), 1);
    EXPECT_TRUE(support.messages[0].startsWith("An error occurred while trying to uninstall ."));
}

struct FailureCase {
    QStringList failing;
    bool removed;            // the tool folder is gone afterwards
    QStringList between;     // log records between the opening and the closing tag
    bool opening_written;
    bool error_message;      // the error message was shown
    bool leaves_with_error;  // run_uninstall throws
    bool rebuilt;
};

TEST_F(UninstallTest, FailuresOfTheSupportModule) {
    const QString settings_record = "delete settings dir: False (False)";
    const FailureCase cases[] = {
        // A record that cannot be written is left out; the uninstall goes on.
        {{"write_log:<uninstall tool='ab'>"}, true, {settings_record, "remove tools dir: True"}, false, false, false, true},
        {{"get_morvek_home_dir"}, false, {}, true, true, false, true},
        {{"show_message_box"}, true, {settings_record, "remove tools dir: True"}, true, true, false, true},
        {{"show_message_box", "show_message_box"}, true, {settings_record, "remove tools dir: True"}, true, false, true, false},
        {{"write_log:</uninstall tool='ab'>"}, true, {settings_record, "remove tools dir: True"}, true, false, false, true},
        {{"load_icons"}, true, {settings_record, "remove tools dir: True"}, true, false, false, false},  // rebuild fails quietly
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.failing.join(", ").toStdString());
        support.log.clear();
        support.messages.clear();
        if (QWidget* held = state().tklr) {
            state().tklr = nullptr;
            delete held;
        }
        const QString path = install("ab_v1");
        support.failing = c.failing;
        bool threw = false;
        try {
            run_uninstall(*window, target("ab_v1"), false);
        } catch (const Error&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.leaves_with_error);
        EXPECT_EQ(QFileInfo::exists(path), !c.removed);
        QStringList expected = opening_and_closing("ab", c.between);
        if (!c.opening_written)
            expected.removeFirst();
        if (c.failing.contains("write_log:</uninstall tool='ab'>"))
            expected.removeLast();
        EXPECT_EQ(support.log_lines(), expected);
        if (c.error_message) {
            ASSERT_EQ(support.messages.size(), 1);
            EXPECT_EQ(support.messages[0], kError.arg("ab", c.failing[0] + " failed"));
        } else if (!c.leaves_with_error) {
            EXPECT_EQ(support.messages, QStringList{"Successfully uninstalled ab."});
        }
        EXPECT_EQ(rebuilt(), c.rebuilt);
        support.failing.clear();
        remove_tree(path);
    }
}

}  // namespace
}  // namespace toklo
