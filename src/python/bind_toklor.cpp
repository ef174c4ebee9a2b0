#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "install/file_loader.h"
#include "python/binders.h"
#include "python/pyclass.h"
#include "catalogue/tool_table.h"
#include "detail/tool_information_detail.h"
#include "window/picture_label.h"
#include "window/toklor.h"

namespace toklo::py {

namespace {

// The catalogue: a list of tool records online, an empty dict offline.
pyb::object catalogue_to_python(const Catalogue& catalogue) {
    if (!catalogue)
        return pyb::dict();
    return pyb::cast(*catalogue);
}

Catalogue catalogue_from_python(pyb::handle data) {
    if (pyb::isinstance<pyb::dict>(data)) {
        if (pyb::len(data) != 0)
            throw pyb::type_error("the catalogue is a list of tool records, or an empty dict offline");
        return std::nullopt;
    }
    return data.cast<QStringList>();
}

}  // namespace

void bind_toklor(pyb::module_& m) {
    PyClass toklor(m, "Toklor", qt_widgets("QWidget"), &Toklor::staticMetaObject);
    toklor
        .init([](const QString& show_tab) { return build<Toklor>(show_tab); }, pyb::arg("show_tab") = "alltools")
        .def("build_ui", [](Toklor& t, pyb::args) { t.build_ui(); })
        .def("create_tooltips", [](Toklor& t) { t.create_tooltips(); })
        .def("create_signals", [](Toklor& t) { t.create_signals(); })
        .def("show_changelog", [](Toklor& t, pyb::args) { t.show_changelog(); })
        .def("go_web", [](Toklor& t, pyb::args) { t.go_web(); })
        .def("go_docs", [](Toklor& t, pyb::args) { t.go_docs(); })
        .def("close_toklor", [](Toklor& t, pyb::args) { t.close_toklor(); })
        .def("get_db_tool_data", [](Toklor& t, pyb::args) { return catalogue_to_python(t.get_db_tool_data()); })
        .def("set_db_tool_data", [](Toklor& t, pyb::object data) { t.set_db_tool_data(catalogue_from_python(data)); },
             pyb::arg("data"))
        .def("get_search", [](Toklor& t, pyb::args) { return t.get_search(); })
        .def("set_search", [](Toklor& t, const QString& search) { t.set_search(search); }, pyb::arg("search"))
        .TOKLO_HANDLER(Toklor, keyPressEvent, QKeyEvent)
        .TOKLO_HANDLER(Toklor, closeEvent, QCloseEvent)
        .member("web_con", [](Toklor& t) { return t.web_con; })
        .member("icons", [](Toklor& t) { return t.icons; })
        .member("blog_entries", [](Toklor& t) { return t.blog_entries; },
                [](Toklor& t, const QVariantList& v) { t.blog_entries = v; })
        .member("db_tool_data", [](Toklor& t) { return catalogue_to_python(t.db_tool_data); })
        .member("search", [](Toklor& t) { return t.search; })
        .member("load_versions", [](Toklor& t) -> pyb::object {
            if (!t.load_versions)
                raise_absent("load_versions");
            return pyb::cast(*t.load_versions);
        })
        .member("versions_list", [](Toklor& t) { return t.versions_list; })
        .member("tools_dir", [](Toklor& t) { return t.tools_dir; })
        .member("tools_dir_in_folder", [](Toklor& t) { return t.tools_dir_in_folder; })
        .member("exclude_list", [](Toklor& t) { return t.exclude_list; })
        .member("settings", [](Toklor& t) { return t.settings; })
        .member("use_cache", [](Toklor& t) { return t.use_cache; })
        .member("tools_load_changed", [](Toklor& t) { return t.tools_load_changed; },
                [](Toklor& t, bool v) { t.tools_load_changed = v; })
        .member("master_table", [](Toklor& t) { return t.master_table; })
        .member("file_update_loader", [](Toklor& t) { return t.file_update_loader; })
        // Header row and window layout.
        .member("label_logo", [](Toklor& t) { return t.label_logo; })
        .member("badges", [](Toklor& t) {
            pyb::list out;
            for (PictureLabel* badge : t.badges)
                out.append(pyb::cast(badge));
            return out;
        })
        .member("push_close", [](Toklor& t) { return t.push_close; })
        .member("label_no_web", [](Toklor& t) { return t.label_no_web; })
        .member("tools_layout_top", [](Toklor& t) { return t.tools_layout_top; })
        .member("master_layout", [](Toklor& t) { return t.master_layout; })
        // "All tools" and "Installed tools" groups.
        .member("group_alltools", [](Toklor& t) { return t.group_alltools; })
        .member("input_tool_search", [](Toklor& t) { return t.input_tool_search; })
        .member("tool_table", [](Toklor& t) { return t.tool_table; })
        .member("tool_information", [](Toklor& t) { return t.tool_information; })
        .member("layout_tools_table", [](Toklor& t) { return t.layout_tools_table; })
        .member("layout_alltools_main", [](Toklor& t) { return t.layout_alltools_main; })
        .member("alltools_layout_main", [](Toklor& t) { return t.alltools_layout_main; })
        .member("group_installed_tools", [](Toklor& t) { return t.group_installed_tools; })
        .member("layout_installedtools", [](Toklor& t) { return t.layout_installedtools; })
        // "Settings" group.
        .member("group_settings", [](Toklor& t) { return t.group_settings; })
        .member("label_toklo_root", [](Toklor& t) { return t.label_toklo_root; })
        .member("input_toklo_root", [](Toklor& t) { return t.input_toklo_root; })
        .member("label_http_proxy", [](Toklor& t) { return t.label_http_proxy; })
        .member("input_http_proxy", [](Toklor& t) { return t.input_http_proxy; })
        .member("label_http_proxy_port", [](Toklor& t) { return t.label_http_proxy_port; })
        .member("input_http_proxy_port", [](Toklor& t) { return t.input_http_proxy_port; })
        .member("push_check_http_proxy", [](Toklor& t) { return t.push_check_http_proxy; })
        .member("input_https_proxy", [](Toklor& t) { return t.input_https_proxy; })
        .member("input_https_proxy_port", [](Toklor& t) { return t.input_https_proxy_port; })
        .member("label_machine_id", [](Toklor& t) { return t.label_machine_id; })
        .member("input_machine_id", [](Toklor& t) { return t.input_machine_id; })
        .member("layout_toklo_root", [](Toklor& t) { return t.layout_toklo_root; })
        .member("layout_http_proxy", [](Toklor& t) { return t.layout_http_proxy; })
        .member("layout_mid", [](Toklor& t) { return t.layout_mid; })
        .member("layout_settings", [](Toklor& t) { return t.layout_settings; })
        .member("settings_checkbox_show_update", [](Toklor& t) { return t.settings_checkbox_show_update; })
        .member("check_online_usage", [](Toklor& t) { return t.check_online_usage; })
        .member("check_send_statistics", [](Toklor& t) { return t.check_send_statistics; })
        .member("check_cache", [](Toklor& t) { return t.check_cache; })
        .member("settings_label_cache", [](Toklor& t) { return t.settings_label_cache; })
        .member("push_flush_cache", [](Toklor& t) { return t.push_flush_cache; })
        .member("settings_push_show_log", [](Toklor& t) { return t.settings_push_show_log; })
        .member("textarea_log", [](Toklor& t) { return t.textarea_log; })
        .member("stretch", [](Toklor& t) { return t.stretch; })
        .member("settings_push_website", [](Toklor& t) { return t.settings_push_website; })
        .member("settings_push_docs", [](Toklor& t) { return t.settings_push_docs; })
        .member("settings_push_changelog", [](Toklor& t) { return t.settings_push_changelog; })
        .member("settings_push_support", [](Toklor& t) { return t.settings_push_support; })
        .member("settings_push_send_feedback", [](Toklor& t) { return t.settings_push_send_feedback; })
        .member("layout_settings_cache", [](Toklor& t) { return t.layout_settings_cache; })
        .member("layout_show_update_notifications", [](Toklor& t) { return t.layout_show_update_notifications; })
        .member("layout_settings_bottom", [](Toklor& t) { return t.layout_settings_bottom; })
        .member("layout_settings_bottom_push", [](Toklor& t) { return t.layout_settings_bottom_push; });
    bind_toklor_catalogue(toklor);
    bind_toklor_install(toklor);
    bind_toklor_installed(toklor);
    bind_toklor_settings(toklor);
    toklor.done();
}

}  // namespace toklo::py
