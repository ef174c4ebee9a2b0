#pragma once
// Takes the place of the web browser for the schemes a test registers.

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace toklo::testing {

class BrowserRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
    std::function<void()> on_open;  // runs as each page is opened
    const QStringList schemes{"http", "https", "file", "ftp", "mailto", "javascript", "smb"};
    BrowserRecorder() {
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~BrowserRecorder() override {
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
public Q_SLOTS:
    void open(const QUrl& url) {
        opened << url.toString(QUrl::FullyEncoded);
        if (on_open)
            on_open();
    }
};

}  // namespace toklo::testing
