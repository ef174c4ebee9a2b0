// The module-level functions, in their order.

#include <QPoint>

#include "blog/blog.h"
#include "core/answer_map.h"
#include "core/machine_id.h"
#include "core/statistics.h"
#include "core/tool_records.h"
#include "core/version_key.h"
#include "core/web_client.h"
#include "notices/show_updates.h"
#include "notices/update_notification.h"
#include "python/binders.h"
#include "python/casters.h"
#include "python/exceptions.h"
#include "python/interpreter.h"
#include "settings/feedback.h"
#include "startup/loader.h"
#include "startup/startup.h"
#include "window/show.h"
#include "window/toklor.h"

namespace toklo::py {

namespace {

// A request from Python: an iterable of (name, value) pairs; a name is text, a value text or a
// whole number (sent as its decimal digits).
Request request_from_python(pyb::handle data) {
    Request request;
    for (pyb::handle item : pyb::iter(data)) {
        if (!pyb::isinstance<pyb::sequence>(item) || pyb::isinstance<pyb::str>(item) || pyb::len(item) != 2)
            raise_type_error("request_to_db: data must hold (name, value) pairs");
        pyb::sequence pair = pyb::reinterpret_borrow<pyb::sequence>(item);
        pyb::object name = pair[0], value = pair[1];
        if (!pyb::isinstance<pyb::str>(name))
            raise_type_error("request_to_db: a name must be text, not " + type_name(name));
        QString text;
        if (pyb::isinstance<pyb::str>(value))
            text = value.cast<QString>();
        else if (PyLong_Check(value.ptr()))
            text = pyb::str(pyb::int_(value)).cast<QString>();
        else
            raise_type_error("request_to_db: the value of " + name.cast<std::string>() +
                             " must be text or a whole number, not " + type_name(value));
        request.append({name.cast<QString>(), text});
    }
    return request;
}

// A Python int of any size from decimal digits without leading zeros ("" is zero), built by
// arithmetic so that no limit on converting long digit strings applies.
pyb::object python_int(const QString& digits) {
    constexpr int chunk = 18;
    pyb::object value = pyb::int_(0);
    for (int i = 0; i < digits.size(); i += chunk) {
        const QString part = digits.mid(i, chunk);
        long long scale = 1;
        for (int k = 0; k < part.size(); ++k)
            scale *= 10;
        value = value * pyb::int_(scale) + pyb::int_(part.toLongLong());
    }
    return value;
}

// An answer body as a Python str, decoded by Python's strict UTF-8 decoder straight from the bytes
// (the same bytes count as valid as for the core's decode_answer). A body that fails is handed to
// decode_answer, so that the failure is the core's own error, with its message.
pyb::object answer_text(const RawAnswer& raw) {
    PyObject* text = PyUnicode_DecodeUTF8(raw.body.constData(), raw.body.size(), "strict");
    if (text)
        return pyb::reinterpret_steal<pyb::object>(text);
    if (!PyErr_ExceptionMatches(PyExc_UnicodeDecodeError))
        throw pyb::error_already_set();
    PyErr_Clear();
    return pyb::cast(decode_answer(raw.body, raw.source));
}

// Shows a request and its answer on Python's standard output (display_data).
void print_exchange(const Request& data, const QString& answer) {
    PythonLock lock;
    pyb::list pairs;
    for (const FormPair& pair : data)
        pairs.append(pyb::make_tuple(pair.first, pair.second));
    pyb::object print = pyb::module_::import("builtins").attr("print");
    print("data send: ", pairs);
    print("page content: ", answer);
}

}  // namespace

// One flat list in the module's order, longer than a function should be: each entry is a few
// lines that only convert arguments, and split up it would read worse.
void bind_functions(pyb::module_& m) {
    set_display_hook(&print_exchange);

    m.def("set_send_statistic_state", [] { toklo::set_send_statistic_state(); },
          "Turns the usage statistics off for this run when the settings say so.");
    m.def("patch_load_version_module", [] { toklo::patch_load_version_module(); },
          "Puts the loader script waiting in the product root's folder int in place.");
    m.def("set_api_lookup", [] { toklo::set_api_lookup(); },
          "Points the endpoint at the legacy endpoint when MORVEK_USE_LEGACY_API is present.");
    m.def("init", [](pyb::args) { toklo::init(); },
          "The start-up entry: called once when Nuke starts; positional arguments are ignored.");
    m.def(
        "get_primary_mid",
        [](pyb::object mode) {
            // A mode that is not text matches none of the three forms.
            const QString m = pyb::isinstance<pyb::str>(mode) ? mode.cast<QString>() : QString();
            return toklo::get_primary_mid(m);
        },
        pyb::arg("mode") = "plain", "The machine identifier: mode \"plain\", \"-\" or \":\".");
    m.def("get_mac_dotted", [](pyb::args) { return toklo::get_mac_dotted(); },
          "The machine identifier with \"-\" between the pairs of digits.");
    m.def(
        "get_route",
        [](pyb::args) { return toklo::get_route(); },
        "Finds the web service's endpoint through the route addresses; stores nothing.");
    m.def(
        "request_to_db",
        [](pyb::handle data, pyb::object display_data, pyb::object keywords_) -> pyb::object {
            const Request request = request_from_python(data);
            const bool display = pyb::bool_(display_data);
            const bool keywords = pyb::bool_(keywords_);
            if (!keywords && !display)
                return answer_text(toklo::request_raw(request));
            const QString answer = toklo::request_text(request, display);
            if (keywords)
                return pyb::cast(toklo::get_keys(answer));
            return pyb::cast(answer);
        },
        pyb::arg("data"), pyb::arg("display_data") = false, pyb::arg("keywords_") = true,
        "Sends a request to the web service; returns the answer map, or the answer text when keywords_ is false.");
    m.def("get_keys", [](const QString& page, pyb::args) { return toklo::get_keys(page); },
          pyb::arg("page"), "Parses an answer text into the answer map.");
    m.def(
        "load_blog_entries", [](int number) { return toklo::load_blog_entries(number); }, pyb::arg("number") = 10,
        "The latest blog entries: a list of maps with the texts time, title and text.");
    m.def(
        "send_statistics",
        [](const QString& tool) { toklo::send_statistics(tool); },
        pyb::arg("tool"), "Sends the usage statistics for tool, unless they are switched off.");
    m.def("show_updates", [](pyb::args) { toklo::show_updates(); },
          "The delayed update check; positional arguments are ignored.");
    m.def(
        "show_notification", [](const QStringList& tools_list) { return toklo::show_notification(tools_list); },
        pyb::arg("tools_list"), "Replaces the update pop-up held as notification by a new one for tools_list.");
    m.def(
        "loose_version",
        [](const QString& tool_version_name) {
            const QStringList parts = toklo::loose_version(tool_version_name).parts();
            // Text and numbers alternate, so Python's tuple order is the key's order.
            pyb::tuple key(parts.size());
            for (int i = 0; i < parts.size(); ++i)
                key[i] = VersionKey::is_number_part(i) ? python_int(parts[i]) : pyb::cast(parts[i]);
            return key;
        },
        pyb::arg("tool_version_name"), "The natural-order version key of a version text.");
    m.def("load_tools", [](pyb::args) { toklo::load_tools(); },
          "Adds every installed tool folder that Nuke is to load to Nuke's plug-in path.");

    m.def(
        "show",
        [](pyb::object show_tab, pyb::object move) -> Toklor* {
            if (!pyb::isinstance<pyb::str>(show_tab)) {
                // The held window is closed first, as for any other failure of the new one.
                toklo::close_held_window();
                raise_type_error("show: show_tab must be text, not " + type_name(show_tab));
            }
            Toklor* window = toklo::show(show_tab.cast<QString>());
            // A truth test: (0, 0) still moves the window; an empty pair does not.
            if (pyb::bool_(move))
                window->move(QPoint(pyb::int_(move[pyb::int_(0)]).cast<int>(), pyb::int_(move[pyb::int_(1)]).cast<int>()));
            return window;
        },
        pyb::arg("show_tab") = "alltools", pyb::arg("move") = pyb::none(),
        "Opens the one main window and returns it.");

    m.def(
        "show_log_comment",
        [](pyb::handle toklor, pyb::args) {
            // Anything but a main window is refused after the held feedback window is closed.
            pyb::detail::make_caster<Toklor> window;
            toklo::show_log_comment(window.load(toklor, false) ? static_cast<WindowFrame*>(static_cast<Toklor*>(window)) : nullptr);
        },
        pyb::arg("toklor"),
        "Opens a new feedback window for the main window toklor when it was built online; further "
        "positional arguments are ignored.");

    m.def(
        "get_tools_data",
        [](pyb::args) { return toklo::get_tools_data(); },
        "Fetches the tool catalogue as a list of tool records.");
    m.def(
        "extract_tool_data",
        [](const QString& tooldata, const QString& keyword, pyb::args) { return toklo::extract_tool_data(tooldata, keyword); },
        pyb::arg("tooldata"), pyb::arg("keyword"), "One field of a tool record, or \"\".");
    m.def("load", [](pyb::args) { toklo::load(); },
          "Opens the manager through the fading splash window; positional arguments are ignored.");
}

}  // namespace toklo::py
