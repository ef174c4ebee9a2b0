/*
 * Carries out the core's support operations by calling Python functions of the helper module and
 * converting their results to Qt types. Each operation takes the interpreter lock, looks its
 * function up by name, calls it and converts the result before the lock goes. A streamed download
 * outlives its call: the returned response object owns the Python response and takes the lock
 * again for each read. Such responses are also listed in a set shared between threads, from which
 * cut_open_responses shuts down their sockets at exit.
 */
#include "python/support_module.h"

#include <QWidget>
#include <mutex>
#include <set>
#include <vector>

#include "core/helpers.h"
#include "core/platform.h"
#include "python/casters.h"
#include "python/interpreter.h"
#include "python/outside.h"
#include "python/pyside.h"

namespace toklo::py {

namespace {

// The download responses that are open, so that Nuke's exit can cut one stuck in a read.
std::mutex open_responses_mutex;
// These pointers hold no reference. Each stays valid because the PyResponse that entered it owns
// one and removes the entry before letting go.
std::set<PyObject*> open_responses;

class PyResponse final : public HttpResponse {
public:
    explicit PyResponse(pyb::object response) : response_(std::move(response)) {
        std::lock_guard<std::mutex> lock(open_responses_mutex);
        open_responses.insert(response_.ptr());
    }
    ~PyResponse() override {
        {
            std::lock_guard<std::mutex> lock(open_responses_mutex);
            // The entry goes before the reference does; otherwise cut_open_responses could pick up
            // a pointer to a freed object. The block ends the mutex before the drop, so the object
            // is never released while the set is locked.
            open_responses.erase(response_.ptr());
        }
        drop(response_);
    }
    QByteArray read(qint64 maxBytes) override {
        PythonLock lock;
        // The bytes are copied into the QByteArray and the Python result is released within this
        // statement, while the lock is still held.
        return response_.attr("read")(maxBytes).cast<QByteArray>();
    }
    HeaderList headers() override {
        PythonLock lock;
        // An http.client response has getheaders(); any other kind must offer a headers mapping
        // with items().
        pyb::object fields = pyb::hasattr(response_, "getheaders") ? response_.attr("getheaders")()
                                                                    : response_.attr("headers").attr("items")();
        HeaderList out;
        for (pyb::handle field : fields) {
            // The borrow does not check the type, so both sources must yield (name, value) tuples.
            // Pairs are appended, not keyed, so a header sent twice stays in the list twice.
            pyb::tuple pair = pyb::reinterpret_borrow<pyb::tuple>(field);
            out.append({pyb::str(pair[0]).cast<QString>(), pyb::str(pair[1]).cast<QString>()});
        }
        return out;
    }

private:
    pyb::object response_;
};

// Holds no data of its own. Python errors are not caught here: a failing helper function reaches
// the core as a pybind11 exception, and so does a result that cannot be converted.
class PyHelper final : public SupportModule {
public:
    SettingsMap load_settings() override {
        PythonLock lock;
        return call("load_settings").cast<SettingsMap>();
    }
    void update_settings(const QString& key, const QString& value) override {
        PythonLock lock;
        call("update_settings", key, value);
    }
    QString get_settings_xml() override {
        PythonLock lock;
        return text(call("get_settings_xml"));
    }
    void write_xml(const QString& path, const QByteArray& document) override {
        PythonLock lock;
        pyb::object et = pyb::module_::import("xml.etree.ElementTree");
        // Passing bytes rather than text lets the parser follow the encoding the document
        // declares. A malformed document raises here, before the helper's write_xml is called with
        // the path.
        pyb::object root = et.attr("fromstring")(pyb::bytes(document.constData(), document.size()));
        pyb::object tree = et.attr("ElementTree")(root);
        // The helper takes both the root element and the tree around it; they share the same
        // elements.
        fn("write_xml")(path, root, tree);
    }
    QStringList load_excludes() override {
        PythonLock lock;
        return call("load_excludes").cast<QStringList>();
    }

    QString get_tools_dir() override {
        PythonLock lock;
        return text(call("get_tools_dir"));
    }
    QStringList get_tools_to_load(bool useExcludeList) override {
        PythonLock lock;
        // For true no argument is passed, so the helper's own default applies; only false is
        // spelled out.
        if (useExcludeList)
            return fn("get_tools_to_load")().cast<QStringList>();
        return fn("get_tools_to_load")(pyb::arg("use_exclude_list") = false).cast<QStringList>();
    }
    QString get_morvek_root_dir() override {
        PythonLock lock;
        return text(call("get_morvek_root_dir"));
    }
    QString get_morvek_home_dir() override {
        PythonLock lock;
        return text(call("get_morvek_home_dir"));
    }
    QString get_cache_dir() override {
        PythonLock lock;
        return text(call("get_cache_dir"));
    }
    bool is_tool_to_delete(const QString& folder) override {
        PythonLock lock;
        return truth(call("is_tool_to_delete", folder));
    }

    void start_log(const QString& macid) override {
        PythonLock lock;
        // Calls the same helper function as get_log_file, but with the macid; the path it returns
        // is not needed here.
        fn("get_log_file")(pyb::arg("macid") = macid);
    }
    QString get_log_file() override {
        PythonLock lock;
        return text(call("get_log_file"));
    }
    void write_log(const QString& line) override {
        PythonLock lock;
        call("write_log", one_line(line));  // one record, one line, whatever the text holds
    }

    void show_message_box(QWidget* parent, const QString& message) override {
        PythonLock lock;
        fn("show_message_box")(wrap(parent), message);
    }
    void center_window(QWidget* window) override { with_window("center_window", window); }
    void position_window(QWidget* window) override { with_window("position_window", window); }
    std::vector<double> nuke_window_coordinates() override {
        PythonLock lock;
        std::vector<double> out;
        // Accepts any iterable of numbers: float_ converts each item, so an int 1920 arrives as
        // 1920.0. The number of items is not checked.
        for (pyb::handle v : fn("nuke_window_coordinates")())
            out.push_back(pyb::float_(pyb::reinterpret_borrow<pyb::object>(v)).cast<double>());
        return out;
    }
    void set_style_sheet(QWidget* window) override { with_window("set_style_sheet", window); }
    void force_update_view() override {
        PythonLock lock;
        call("force_update_view");
    }

    IconMap load_icons() override {
        PythonLock lock;
        return text_map(fn("load_icons")());
    }
    QString icon(const QString& key) override {
        PythonLock lock;
        return pyb::str(outside().ICONS[pyb::cast(key)]).cast<QString>();
    }
    QString get_version() override {
        PythonLock lock;
        return text(call("get_version"));
    }

    bool check_web_connection() override {
        PythonLock lock;
        return truth(call("check_web_connection"));
    }
    bool use_proxy() override {
        PythonLock lock;
        return truth(call("use_proxy"));
    }
    QMap<QString, QString> get_proxy() override {
        PythonLock lock;
        return text_map(fn("get_proxy")());
    }
    QString get_proxy_human_readable() override {
        PythonLock lock;
        // The keyword asks the same function for a readable form, taken as one text instead of a
        // mapping.
        return pyb::str(fn("get_proxy")(pyb::arg("human_readable") = true)).cast<QString>();
    }
    void proxy_set_environment_variables() override {
        PythonLock lock;
        call("proxy_set_environment_variables");
    }
    QByteArray urlopen(const QString& url) override {
        PythonLock lock;
        return fn("urlopen")(url).cast<QByteArray>();
    }
    std::unique_ptr<HttpResponse> urlopen_response(const QString& url) override {
        PythonLock lock;
        // With return_content off, the helper hands back the response itself instead of its whole
        // content, so the caller can read it in pieces.
        return std::make_unique<PyResponse>(fn("urlopen")(url, pyb::arg("return_content") = false));
    }
    QString retrieve(const QString& path, const QString& url) override {
        PythonLock lock;
        return text(call("retrieve", path, url));
    }

    void unzip(const QString& zipPath, const QString& targetDir) override {
        PythonLock lock;
        call("unzip", zipPath, targetDir);
    }

private:
    // Operations are looked up when called: a support module without one fails only that call.
    // The callers hold the interpreter lock until the result is converted and released, since a
    // window may be built from a timer of Qt's event loop, where the lock is not held.
    static pyb::object fn(const char* name) { return outside().helper.attr(name); }

    // Call it only with the interpreter lock held, and keep the lock until the returned object is
    // gone.
    template <typename... Args>
    static pyb::object call(const char* name, Args&&... args) {
        return fn(name)(std::forward<Args>(args)...);
    }
    // A mapping whose keys and values are taken as their texts.
    static QMap<QString, QString> text_map(const pyb::object& mapping) {
        QMap<QString, QString> out;
        // A mapping that is not a dict is first copied into one. Keys with the same text collapse
        // and the later one wins, as with 1 and "1"; the QMap then orders entries by key, not as
        // Python had them.
        for (auto item : pyb::dict(mapping))
            out.insert(pyb::str(item.first).cast<QString>(), pyb::str(item.second).cast<QString>());
        return out;
    }
    // text and truth run inside a caller's lock.
    static QString text(const pyb::object& v) {
        // str() also accepts objects that are not strings, such as a path object. None would come
        // out as the text None, not as an empty string.
        return pyb::str(v).cast<QString>();
    }
    static bool truth(const pyb::object& v) {
        // Python's own truth test, so a helper may return None or an empty container for false.
        return pyb::bool_(v).cast<bool>();
    }
    static void with_window(const char* name, QWidget* window) {
        // Takes the lock itself, unlike the other private functions here, so the methods that use
        // it do not.
        PythonLock lock;
        fn(name)(wrap(window));
    }
};

}  // namespace

// The set's lock is held only to take references: a worker that holds the interpreter lock may
// wait for it (its response closing), and Python gives the interpreter lock away during the calls
// below.
void cut_open_responses() {
    std::vector<pyb::object> responses;
    {
        std::lock_guard<std::mutex> lock(open_responses_mutex);
        // Each entry gets a reference of its own, so a response stays alive below even if its
        // PyResponse is destroyed meanwhile.
        for (PyObject* response : open_responses)
            responses.push_back(pyb::reinterpret_borrow<pyb::object>(response));
    }
    for (const pyb::object& response : responses) {
        // One try for each response: one without this chain of attributes, or with a socket
        // already closed, must not keep the rest from being cut.
        try {
            pyb::object connection = response.attr("fp").attr("raw").attr("_sock");
            // Shutting down both directions wakes a thread blocked in a receive on this socket.
            connection.attr("shutdown")(pyb::module_::import("socket").attr("SHUT_RDWR"));
        } catch (pyb::error_already_set&) {
        }
    }
}

SupportModule* new_support_module() { return new PyHelper(); }

}  // namespace toklo::py
