/*
 * Lets the core run without its host, network or user settings: the outside modules are answered
 * from plain public members that a test fills beforehand and reads afterwards. FakePlatform owns
 * one fake of each kind and, while it exists, the global Platform points at them. Network calls go
 * through one map from url to body and headers, and a url it lacks fails as a connection error.
 * The log is written under a mutex because download workers log from their own thread. A few
 * methods do touch real files or the process's environment.
 */
#pragma once
// In-memory stand-ins of the outside modules for the C++ tests. Each test installs a fresh
// FakePlatform; calls are recorded so tests can assert what the core asked.

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTemporaryFile>
#include <QWidget>
#include <functional>
#include <map>
#include <stdexcept>

#include "core/errors.h"
#include "core/platform.h"

namespace toklo::testing {

class FakeResponse : public HttpResponse {
public:
    FakeResponse(QByteArray body, HeaderList headers) : body_(std::move(body)), headers_(std::move(headers)) {}
    // Hands out the body in pieces and then empty arrays, which is how a reader learns the end;
    // the Content-Length plays no part. A body of 5 bytes read 3 at a time gives 3, 2 and 0 bytes.
    // maxBytes has to fit an int.
    QByteArray read(qint64 maxBytes) override {
        QByteArray block = body_.mid(pos_, static_cast<int>(maxBytes));
        pos_ += block.size();
        return block;
    }
    HeaderList headers() override { return headers_; }

private:
    QByteArray body_;
    HeaderList headers_;
    int pos_ = 0;
};

class FakeHelper : public SupportModule {
public:
    SettingsMap settings{{"send_statistics", "True"}, {"show_update_notification", "True"},
                         {"http_proxy", ""},          {"http_proxy_port", ""},
                         {"https_proxy", ""},         {"https_proxy_port", ""}};
    QStringList log;
    QStringList messages;
    QString tools_dir, root_dir, home_dir, cache_dir;
    QStringList tools, excludes;
    IconMap icons{{"icon_logo", ""}, {"icon_splashscreen", ""}, {"icon_no_web", ""}, {"icon_morvek_logo", ""},
                  {"icon_info", ""}};
    bool web = false;
    bool proxy = false;
    QMap<QString, QString> proxies;
    // url -> response body and headers; a url without an entry cannot be opened
    std::map<QString, std::pair<QByteArray, HeaderList>> downloads;
    // Guards log alone, and is mutable so that log_lines can lock it in a const method. The other
    // lists have no lock: read them when no worker is running.
    mutable QMutex mutex;

    SettingsMap load_settings() override { return settings; }
    void update_settings(const QString& k, const QString& v) override { settings[k] = v; }
    QString get_settings_xml() override { return home_dir + "/settings.xml"; }
    void write_xml(const QString&, const QByteArray&) override {}
    QStringList load_excludes() override { return excludes; }
    QString get_tools_dir() override { return tools_dir; }
    QStringList get_tools_to_load(bool useExcludeList) override {
        if (!useExcludeList)
            return tools;
        // Tools a, b and c with b excluded give a and c, in their order.
        QStringList out;
        for (const auto& t : tools)
            if (!excludes.contains(t))
                out << t;
        return out;
    }
    QString get_morvek_root_dir() override { return root_dir; }
    QString get_morvek_home_dir() override { return home_dir; }
    QString get_cache_dir() override { return cache_dir; }
    bool is_tool_to_delete(const QString& f) override { return f.endsWith("--"); }
    void start_log(const QString& macid) override { write_log("log started for " + macid); }
    // As the support module does, the log file is created when it is missing; without a home
    // folder the log is a temporary file of its own.
    QString get_log_file() override {
        if (home_dir.isEmpty()) {
            // Made at the first call and kept, so later calls give the same path; the file goes
            // away with the helper. It has to be open before fileName has a name to give.
            if (!scratch_log) {
                scratch_log = std::make_unique<QTemporaryFile>();
                scratch_log->open();
            }
            return scratch_log->fileName();
        }
        const QString path = home_dir + "/toklo.log";
        // The exists check protects earlier content, as opening with WriteOnly truncates. A
        // missing home folder is not created: the path then names a file that cannot be opened,
        // which tests use to make the log unreadable.
        if (QDir(home_dir).exists() && !QFile::exists(path))
            QFile(path).open(QIODevice::WriteOnly);
        return path;
    }
    std::unique_ptr<QTemporaryFile> scratch_log;
    void write_log(const QString& text) override {
        QMutexLocker lock(&mutex);
        log << text;
    }
    void show_message_box(QWidget*, const QString& text) override { messages << text; }
    void center_window(QWidget*) override {}
    void position_window(QWidget*) override {}
    std::vector<double> nuke_window_coordinates() override { return {0, 0, 1920, 1080}; }
    void set_style_sheet(QWidget*) override {}
    void force_update_view() override {}
    IconMap load_icons() override { return icons; }
    QString icon(const QString& key) override { return icons.value(key); }
    QString get_version() override { return "2.3.0"; }
    bool check_web_connection() override { return web; }
    bool use_proxy() override { return proxy; }
    QMap<QString, QString> get_proxy() override { return proxies; }
    QString get_proxy_human_readable() override { return proxies.value("http"); }
    void proxy_set_environment_variables() override {}
    QStringList fetched;  // every url asked of urlopen, urlopen_response and retrieve, in order
    QByteArray urlopen(const QString& url) override {
        // Recorded before the lookup, so refused urls are listed as well.
        fetched << url;
        auto it = downloads.find(url);
        if (it == downloads.end())
            fail(ErrorKind::Connection, "cannot open " + url);
        return it->second.first;
    }
    std::unique_ptr<HttpResponse> urlopen_response(const QString& url) override {
        fetched << url;
        auto it = downloads.find(url);
        if (it == downloads.end())
            fail(ErrorKind::Connection, "cannot open " + url);
        // A new response at each call, starting at the first byte, so one url can be downloaded
        // repeatedly.
        return std::make_unique<FakeResponse>(it->second.first, it->second.second);
    }
    // Stores the download's body as path; a url without an entry cannot be opened.
    QString retrieve(const QString& path, const QString& url) override {
        QByteArray body = urlopen(url);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
            fail(ErrorKind::OS, "cannot write " + path);
        return path;
    }
    void unzip(const QString&, const QString&) override {}

    QStringList log_lines() const {
        QMutexLocker lock(&mutex);
        return log;
    }
};

class FakeNuke : public NukeHost {
public:
    QStringList plugin_paths, messages;
    QMap<QString, QString> environment{{"NukeVersionString", "15.1v3"}};
    void pluginAddPath(const QString& p) override { plugin_paths << p; }
    void message(const QString& t) override { messages << t; }
    QString env(const QString& key) override {
        // A missing key throws rather than giving an empty string, so a test has to add whatever
        // variable the core reads beyond NukeVersionString.
        if (!environment.contains(key))
            fail(ErrorKind::Key, key);
        return environment.value(key);
    }
};

class FakeProduct : public ProductPackage {
public:
    QString root_dir;
    QString root() override { return root_dir; }
    // Sets a real variable of the test process. FakePlatform's destructor restores the platform
    // only, so the value outlasts the test unless something unsets it.
    void set_env(const QString& name, const QString& value) override { qputenv(name.toUtf8().constData(), value.toUtf8()); }
};

class FakeToolTips : public ToolTips {
public:
    QString text(const QString& key) override { return "tip: " + key; }
};

class FakeMac : public MacAddressSource {
public:
    std::optional<QString> address = QStringLiteral("02:00:5e:10:00:01");
    std::optional<QString> get_mac_address() override { return address; }
};

// A video player widget that records its calls.
class FakeVideoPlayer : public VideoPlayer {
public:
    // The list belongs to the FakeVideo that made the player and has to outlive it. The widget is
    // owned by its Qt parent, not by this object.
    explicit FakeVideoPlayer(QStringList* calls, QWidget* parent) : calls_(calls), widget_(new QWidget(parent)) {}
    QWidget* widget() override { return widget_; }
    void set(const QString& toolName) override { *calls_ << "set " + toolName; }
    void stop() override { *calls_ << "stop"; }

private:
    QStringList* calls_;
    QWidget* widget_;
};

class FakeVideo : public VideoModule {
public:
    QStringList calls;
    std::unique_ptr<VideoPlayer> create_player(QWidget* parent) override {
        return std::make_unique<FakeVideoPlayer>(&calls, parent);
    }
};

class RecordingReporter : public ErrorReporter {
public:
    QStringList reports;
    void report(const char* where, std::exception_ptr error) noexcept override {
        // Rethrowing is the way to get at the message inside an exception_ptr. What is no
        // std::exception leaves only the place it came from, and the catch-all keeps such an error
        // from escaping a noexcept method, which would end the program.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reports << QString::fromUtf8(where) + ": " + QString::fromUtf8(e.what());
        } catch (...) {
            reports << QString::fromUtf8(where);
        }
    }
};

// Installs itself as the platform for the lifetime of the object.
class FakePlatform {
public:
    FakeHelper helper;
    FakeNuke nuke;
    FakeProduct product;
    FakeToolTips tooltips;
    FakeMac mac;
    FakeVideo video;
    RecordingReporter reporter;

    FakePlatform() {
        // Saved before the first change, as the destructor puts this copy back whole, including a
        // slot that a test has pointed elsewhere since. Of two nested objects the later one has to
        // go first.
        saved_ = platform();
        Platform& p = platform();
        p.helper = &helper;
        p.nuke = &nuke;
        p.product = &product;
        p.tooltips = &tooltips;
        p.getmac = &mac;
        p.reporter = &reporter;
        p.video = &video;
    }
    ~FakePlatform() { platform() = saved_; }

private:
    Platform saved_;
};

}  // namespace toklo::testing
