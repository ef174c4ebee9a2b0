#pragma once
// Cases about what a file system refuses (a remainder that resists removal) need a user whom
// permissions bind; root is bound by none. Run as root, such a case runs again in a child process
// of this test program that has dropped to the user "nobody", in a sandbox folder of its own:
//
//     TEST_F(UninstallTest, WhatResistsRemovalIsSetAside) {
//         RUN_AS_UNPRIVILEGED_USER();
//         ...  // runs here when this process is not root, and in the child when it is
//     }
//
// The parent then checks that the child ran the case and passed it. Without such a user, or when
// that user cannot run this program (or on Windows), the case is skipped, saying why.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace toklo::testing {

struct UnprivilegedRun {
    bool here = false;   // run the case's body in this process
    std::string skip;    // why the case cannot run, when not empty
};

// Set in the child's environment, so that the child runs the body instead of starting another.
inline const char* const kUnprivilegedChild = "TOKLO_TEST_UNPRIVILEGED_CHILD";

inline UnprivilegedRun unprivileged_run() {
#ifdef Q_OS_WIN
    return {false, "file permissions are not tested on Windows"};
#else
    if (geteuid() != 0)
        return {true, {}};
    if (qEnvironmentVariableIsSet(kUnprivilegedChild))
        return {false, "the child process is still root"};
    const passwd* user = getpwnam("nobody");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (!user || user->pw_uid == 0)
        return {false, "no unprivileged user \"nobody\" on this system"};
    if (setpriv.isEmpty())
        return {false, "no setpriv to run a child process as \"nobody\""};

    // A sandbox that belongs to the child: its temporary folders and its home folder.
    QTemporaryDir sandbox;
    if (!sandbox.isValid() ||
        chown(QFile::encodeName(sandbox.path()).constData(), user->pw_uid, user->pw_gid) != 0)
        return {false, "no sandbox folder could be made over to \"nobody\""};
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name =
        QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kUnprivilegedChild), QStringLiteral("1"));
    env.insert(QStringLiteral("TMPDIR"), sandbox.path());
    env.insert(QStringLiteral("HOME"), sandbox.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv, {QStringLiteral("--reuid=%1").arg(user->pw_uid),
                          QStringLiteral("--regid=%1").arg(user->pw_gid), QStringLiteral("--clear-groups"),
                          QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + name});
    const bool ended = child.waitForFinished(60000);
    if (!ended)
        child.kill();
    const QByteArray output = child.readAll();
    // setpriv's own failure to start the program (126, 127): a folder on its path is closed to others.
    if (ended && (child.exitCode() == 126 || child.exitCode() == 127) && !output.contains("[==========] Running"))
        return {false, "\"nobody\" cannot run this test program: " + output.trimmed().toStdString()};
    if (!ended || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 ||
        !output.contains("[  PASSED  ] 1 test.") || output.contains("[  SKIPPED ]"))
        ADD_FAILURE() << "as \"nobody\", " << name.toStdString() << " did not pass:\n" << output.toStdString();
    return {false, {}};
#endif
}

}  // namespace toklo::testing

#define RUN_AS_UNPRIVILEGED_USER()                                                           \
    do {                                                                                     \
        const ::toklo::testing::UnprivilegedRun unprivileged = ::toklo::testing::unprivileged_run(); \
        if (!unprivileged.skip.empty())                                                      \
            GTEST_SKIP() << unprivileged.skip;                                               \
        if (!unprivileged.here)                                                              \
            return;                                                                          \
    } while (false)
