/*
 * Connects the C++ core to Python: it imports the outside modules into one shared OutsideModules
 * and implements the core's interfaces by calling into them. bind_outside_modules has to run
 * first, because the accessors and the adapter classes read their module from outside() at each
 * call. install_platform then puts the adapters into the platform, through which the core reaches
 * them. Adapter methods that call Python take the interpreter lock first, since the core may be
 * running without it.
 */
#include "python/outside.h"

#include <QPointer>
#include <QWidget>

#include "core/platform.h"
#include "python/casters.h"
#include "python/error_reporter.h"
#include "python/interpreter.h"
#include "python/pyside.h"
#include "python/support_module.h"

namespace toklo::py {

namespace pyb = pybind11;

OutsideModules& outside() {
    static auto* modules = new OutsideModules();  // lives as long as the interpreter
    return *modules;
}

// The name is looked up at each call, so these three work only once the modules are bound, and a
// missing name raises its Python error here.
pyb::object qt_core(const char* name) { return outside().QtCore.attr(name); }
pyb::object qt_gui(const char* name) { return outside().QtGui.attr(name); }
pyb::object qt_widgets(const char* name) { return outside().QtWidgets.attr(name); }

namespace {

// Imports `module` (and reads `name` from it when given); failures become an ImportError whose
// cause is the original error.
pyb::object bind(const char* module, const char* name = nullptr) {
    try {
        pyb::object mod = pyb::module_::import(module);
        // A missing attribute ends in the same handler as a failed import, reported for example as
        // QtGui from toklo.pys.
        return name ? pyb::object(mod.attr(name)) : mod;
    } catch (pyb::error_already_set& e) {
        const std::string what = name ? std::string(name) + " from " + module : std::string(module);
        pyb::object import_error = pyb::reinterpret_borrow<pyb::object>(PyExc_ImportError);
        pyb::object error = import_error("toklo: cannot bind " + what + ": " + std::string(e.what()));
        error.attr("__cause__") = e.value();
        PyErr_SetObject(PyExc_ImportError, error.ptr());
        // The exception's constructor picks up the error just set, so callers see the new
        // ImportError and not the one caught here.
        throw pyb::error_already_set();
    }
}

class PyNuke final : public NukeHost {
public:
    void pluginAddPath(const QString& path) override {
        PythonLock lock;
        outside().nuke.attr("pluginAddPath")(path);
    }
    void message(const QString& text) override {
        PythonLock lock;
        outside().nuke.attr("message")(text);
    }
    QString env(const QString& key) override {
        PythonLock lock;
        // str() accepts a value of another type too, so a number 13 arrives as the text 13.
        return pyb::str(outside().nuke.attr("env")[pyb::cast(key)]).cast<QString>();
    }
};

class PyProduct final : public ProductPackage {
public:
    QString root() override {
        PythonLock lock;
        return pyb::str(outside().toklo.attr("root")()).cast<QString>();
    }
    void set_env(const QString& name, const QString& value) override {
        PythonLock lock;
        outside().toklo.attr("set_env")(name, value);
    }
};

class PyToolTips final : public ToolTips {
public:
    QString text(const QString& key) override {
        PythonLock lock;
        return pyb::str(outside().TOOLTIPS[pyb::cast(key)]).cast<QString>();
    }
};

class PyVideoPlayer final : public VideoPlayer {
public:
    PyVideoPlayer(pyb::object player, QWidget* widget) : player_(std::move(player)), widget_(widget) {}
    ~PyVideoPlayer() override { drop(player_); }
    // Null once the widget has been deleted, even though player_ still holds the Python object.
    QWidget* widget() override { return widget_.data(); }
    void set(const QString& toolName) override {
        PythonLock lock;
        player_.attr("set")(toolName);
    }
    void stop() override {
        PythonLock lock;
        player_.attr("stop")();
    }

private:
    pyb::object player_;
    QPointer<QWidget> widget_;  // built by Python, which may delete it
};

class PyVideo final : public VideoModule {
public:
    std::unique_ptr<VideoPlayer> create_player(QWidget* parent) override {
        PythonLock lock;
        pyb::object player = outside().video.attr("VIDEO_PLAYER_WIDGET")();
        // Null both for an object that is no QObject and for a QObject that is no widget; a
        // wrapper whose C++ object is gone raises inside to_qobject.
        auto* widget = qobject_cast<QWidget*>(to_qobject(player));
        if (!widget)
            throw pyb::type_error("VIDEO_PLAYER_WIDGET did not build a widget");
        // Through PySide2, so that it knows the parent owns the widget from now on.
        player.attr("setParent")(wrap(parent));
        return std::make_unique<PyVideoPlayer>(player, widget);
    }
};

class PyMacAddress final : public MacAddressSource {
public:
    std::optional<QString> get_mac_address() override {
        PythonLock lock;
        pyb::object os_path = pyb::module_::import("os.path");
        pyb::object folder = os_path.attr("join")(outside().toklo.attr("root")(), "ext", "getmac");
        pyb::list sys_path = pyb::module_::import("sys").attr("path");
        // The folder must be on the path before getmac is imported; the check keeps repeated calls
        // from adding it again.
        if (!sys_path.contains(folder))
            sys_path.append(folder);
        pyb::object address = pyb::module_::import("getmac").attr("get_mac_address")();
        // Tested before the conversion, because str() would turn None into the text None and pass
        // it off as an address.
        if (address.is_none())
            return std::nullopt;
        return pyb::str(address).cast<QString>();
    }
};


}  // namespace

void bind_outside_modules() {
    OutsideModules& o = outside();
    o.nuke = bind("nuke");
    o.QtCore = bind("toklo.pys", "QtCore");
    // This import and the next find toklo.pys already loaded and only read another name from it.
    o.QtGui = bind("toklo.pys", "QtGui");
    o.QtWidgets = bind("toklo.pys", "QtWidgets");
    o.toklo = bind("toklo");
    o.helper = bind("toklo.helper");
    o.ICONS = bind("toklo.helper", "ICONS");
    o.TOOLTIPS = bind("toklo.tooltips", "TOOLTIPS");
    o.video = bind("toklo.video");
}

void install_platform() {
    Platform& p = platform();
    // Waits without the interpreter lock, so Python threads (a web service in the same process,
    // the host's own) go on meanwhile. The waiting code calls Python only through the platform,
    // which takes the lock again.
    p.blocking = &run_without_lock;
    set_exit_interruption(&cut_open_responses);
    pyb::object version = pyb::module_::import("sys").attr("version_info");
    p.interpreter.major = version.attr("major").cast<int>();
    p.interpreter.minor = version.attr("minor").cast<int>();
    p.nuke = new PyNuke();
    p.product = new PyProduct();
    p.helper = new_support_module();
    p.tooltips = new PyToolTips();
    p.video = new PyVideo();
    p.getmac = new PyMacAddress();
    p.reporter = new_error_reporter();
}

}  // namespace toklo::py
