#pragma once
// The outside modules the manager relies on, as C++ interfaces. Inside Nuke the Python module
// implements them by calling Nuke's interpreter (nuke, toklo, toklo.helper, toklo.tooltips,
// toklo.video and the MAC-address package); the C++ tests implement them with fakes.
//
// Names follow the operations of the outside modules. Every operation may throw: a failure of the
// outside module reaches the caller unchanged (a Python error keeps its type on its way back to a
// Python caller).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class QWidget;

namespace toklo {

using SettingsMap = QMap<QString, QString>;
using IconMap = QMap<QString, QString>;
using HeaderList = QList<QPair<QString, QString>>;

// Nuke's scripting interface.
class NukeHost {
public:
    virtual ~NukeHost() = default;
    virtual void pluginAddPath(const QString& path) = 0;
    virtual void message(const QString& text) = 0;
    // An entry of nuke.env, as text ("NukeVersionString").
    virtual QString env(const QString& key) = 0;
};

// The product's package object.
class ProductPackage {
public:
    virtual ~ProductPackage() = default;
    virtual QString root() = 0;
    // Sets a variable of the process environment; callers read it back from the environment.
    virtual void set_env(const QString& name, const QString& value) = 0;
};

// An open response of the support module's urlopen(url, return_content=False).
class HttpResponse {
public:
    virtual ~HttpResponse() = default;
    // The next at most maxBytes bytes of the body; empty at its end.
    virtual QByteArray read(qint64 maxBytes) = 0;
    // The header fields in the order received, names as received.
    virtual HeaderList headers() = 0;
};

// The product's support module.
class SupportModule {
public:
    virtual ~SupportModule() = default;

    // Settings
    virtual SettingsMap load_settings() = 0;
    virtual void update_settings(const QString& key, const QString& value) = 0;
    virtual QString get_settings_xml() = 0;
    // Writes the settings document back; the module hands the support module the parsed tree.
    virtual void write_xml(const QString& path, const QByteArray& document) = 0;
    virtual QStringList load_excludes() = 0;

    // Folders
    virtual QString get_tools_dir() = 0;
    // With useExcludeList false: every installed tool folder (use_exclude_list=False).
    virtual QStringList get_tools_to_load(bool useExcludeList = true) = 0;
    virtual QString get_morvek_root_dir() = 0;
    virtual QString get_morvek_home_dir() = 0;
    virtual QString get_cache_dir() = 0;
    virtual bool is_tool_to_delete(const QString& folder) = 0;

    // Log
    virtual void start_log(const QString& macid) = 0;  // get_log_file(macid=...)
    virtual QString get_log_file() = 0;
    virtual void write_log(const QString& text) = 0;  // also from the download worker's thread

    // Windows
    virtual void show_message_box(QWidget* parent, const QString& text) = 0;
    virtual void center_window(QWidget* window) = 0;
    virtual void position_window(QWidget* window) = 0;
    virtual std::vector<double> nuke_window_coordinates() = 0;
    virtual void set_style_sheet(QWidget* window) = 0;
    virtual void force_update_view() = 0;

    // Resources
    virtual IconMap load_icons() = 0;
    // An entry of the map ICONS that was bound when the module was loaded.
    virtual QString icon(const QString& key) = 0;
    virtual QString get_version() = 0;

    // Network
    virtual bool check_web_connection() = 0;
    virtual bool use_proxy() = 0;
    virtual QMap<QString, QString> get_proxy() = 0;
    virtual QString get_proxy_human_readable() = 0;  // get_proxy(human_readable=True)
    virtual void proxy_set_environment_variables() = 0;
    virtual QByteArray urlopen(const QString& url) = 0;  // also from the worker's thread
    virtual std::unique_ptr<HttpResponse> urlopen_response(const QString& url) = 0;  // return_content=False
    virtual QString retrieve(const QString& path, const QString& url) = 0;

    // Archives
    virtual void unzip(const QString& zipPath, const QString& targetDir) = 0;
};

// The tool-tip table TOOLTIPS of toklo.tooltips.
class ToolTips {
public:
    virtual ~ToolTips() = default;
    // Throws when the table has no such key.
    virtual QString text(const QString& key) = 0;
};

// One video player widget of toklo.video.
class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;
    virtual QWidget* widget() = 0;
    virtual void set(const QString& toolName) = 0;
    virtual void stop() = 0;
};

class VideoModule {
public:
    virtual ~VideoModule() = default;
    // Builds a VIDEO_PLAYER_WIDGET and gives it to parent.
    virtual std::unique_ptr<VideoPlayer> create_player(QWidget* parent) = 0;
};

// The MAC-address package.
class MacAddressSource {
public:
    virtual ~MacAddressSource() = default;
    // The primary interface's address with ":" between pairs, or nothing.
    virtual std::optional<QString> get_mac_address() = 0;
};

// Where errors that end a Qt handler are reported (they must never cross Qt's event loop).
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void report(const char* where, std::exception_ptr error) noexcept = 0;
    // The text of an error raised by an outside module, as that module words it (for Python,
    // str() of the exception, without its type); none for any other error.
    virtual std::optional<QString> text_of(const std::exception& /*error*/) noexcept { return std::nullopt; }
};

// The interpreter that loaded the module (tool logos are looked for first in "cp" + major + minor).
struct InterpreterVersion {
    int major = 3;
    int minor = 0;
};

// Runs a call that may wait a long time (a network exchange) so that the host's interpreter can
// go on meanwhile: the Python module releases the interpreter lock around it when the calling
// thread holds it. Without a host, the call simply runs.
using BlockingRunner = void (*)(void (*call)(void*), void* context);

struct Platform {
    InterpreterVersion interpreter;
    // The plug-in module's own file, as the host loaded it (the change log is found beside it).
    QString module_file;
    BlockingRunner blocking = nullptr;
    NukeHost* nuke = nullptr;
    ProductPackage* product = nullptr;
    SupportModule* helper = nullptr;
    ToolTips* tooltips = nullptr;
    VideoModule* video = nullptr;
    MacAddressSource* getmac = nullptr;
    ErrorReporter* reporter = nullptr;
};

// The platform in force. Set once by whoever hosts the core (the Python module, or a test).
Platform& platform();

// Runs f (no result) through platform().blocking.
template <typename F>
void run_blocking(F&& f) {
    auto call = [](void* context) { (*static_cast<std::remove_reference_t<F>*>(context))(); };
    if (BlockingRunner runner = platform().blocking)
        runner(call, &f);
    else
        f();
}

// Shortcuts that fail with a clear error when the platform lacks the interface.
NukeHost& nuke();
ProductPackage& product();
SupportModule& helper();
ToolTips& tooltips();
VideoModule& video();
MacAddressSource& getmac();

}  // namespace toklo
