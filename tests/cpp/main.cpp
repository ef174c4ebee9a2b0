#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

namespace {

QtMessageHandler qt_handler = nullptr;

// The tests run on Qt's offscreen platform, which says on every call what it cannot do (raise a
// window, set its opacity ...); those lines, and the note about a missing runtime folder of a
// session-less machine, are dropped. Opening an empty file name is a fault of the code under
// test and fails the running test. Every other message is printed as Qt prints it.
void test_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support ")) ||
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (message.contains(QLatin1String("No file name specified")))
        ADD_FAILURE() << "an empty file name was opened: " << message.toStdString();
    qt_handler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qt_handler = qInstallMessageHandler(test_message_handler);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
