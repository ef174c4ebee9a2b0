#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "detail/tool_information_detail.h"
#include "install/tool_download_status.h"
#include "python/binders.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

namespace {
// A payload of one of the page's signals as a list; anything else is no list.
std::optional<QVariantList> as_list(pyb::handle data) {
    if (!pyb::isinstance<pyb::list>(data) && !pyb::isinstance<pyb::tuple>(data))
        return std::nullopt;
    return data.cast<QVariantList>();
}
}  // namespace

void bind_tool_information_detail(pyb::module_& m) {
    using Page = ToolInformationDetail;
    PyClass(m, "ToolInformationDetail", qt_widgets("QWidget"), &Page::staticMetaObject)
        .init([](Toklor* toklo_panel) { return build<Page>(toklo_panel); }, pyb::arg("toklo_panel"))
        .def("launch_browser", [](Page& p, const QString& url) { p.launch_browser(url); }, pyb::arg("url"))
        .def("process_install", [](Page& p, pyb::args) { p.process_install(); })
        .def("execute_action_listener",
             [](Page& p, pyb::object data, pyb::args) {
                 const auto list = as_list(data);
                 if (!list)
                     throw pyb::type_error("an action message is a list [action, value]");
                 p.execute_action_listener(*list);
             },
             pyb::arg("data"))
        .def("toggle_download_info", [](Page& p, const QString& mode, pyb::args) { p.toggle_download_info(mode); },
             pyb::arg("mode"))
        .def("update_download_status",
             [](Page& p, pyb::object data, pyb::args) {
                 // The page's status slot never fails: what is no status pair changes nothing.
                 if (const auto list = as_list(data))
                     p.update_download_status(*list);
             },
             pyb::arg("data"))
        .def("exec_download_postprocess",
             [](Page& p, const QVariantList& data, pyb::args) { p.exec_download_postprocess(data); }, pyb::arg("data"))
        .def("load_information", [](Page& p, const QString& tooldata) { p.load_information(tooldata); },
             pyb::arg("tooldata"))
        .def("set_buy_url", [](Page& p, const QString& url) { p.set_buy_url(url); }, pyb::arg("url"))
        .def("get_buy_url", [](Page& p) { return p.get_buy_url(); })
        .def("set_morvek_url", [](Page& p, const QString& url) { p.set_morvek_url(url); }, pyb::arg("url"))
        .def("get_morvek_url", [](Page& p) { return p.get_morvek_url(); })
        .def("set_tool_name", [](Page& p, const QString& name) { p.set_tool_name(name); }, pyb::arg("name"))
        .def("get_tool_name", [](Page& p) { return p.get_tool_name(); })
        .def("get_tool_data", [](Page& p) { return p.get_tool_data(); })
        .def("set_tooldata", [](Page& p, const QString& data) { p.set_tooldata(data); }, pyb::arg("data"))
        .def("set_tool_vimeo_link_nr", [](Page& p, const QString& nr) { p.set_tool_vimeo_link_nr(nr); },
             pyb::arg("nr"))
        .def("get_tool_vimeo_link_nr", [](Page& p) { return p.get_tool_vimeo_link_nr(); })
        .TOKLO_HANDLER(Page, dragEnterEvent, QDragEnterEvent)
        .member("toklo_panel", [](Page& p) { return p.toklo_panel.data(); })
        .member("tooldata", [](Page& p) { return p.tooldata; })
        .member("tool_name", [](Page& p) { return p.tool_name; })
        .member("buy_url", [](Page& p) { return p.buy_url; })
        .member("url_morvek", [](Page& p) { return p.url_morvek; })
        .member("vimeo_link_nr", [](Page& p) { return p.vimeo_link_nr; })
        .member("installed_tools", [](Page& p) {
            if (!p.installed_tools)
                raise_absent("installed_tools");
            return *p.installed_tools;
        })
        .member("tool_download_status", [](Page& p) { return p.tool_download_status; })
        .member("video", [](Page& p) { return p.video ? p.video->widget() : nullptr; })
        .member("info", [](Page& p) { return p.info; })
        .member("push_buy", [](Page& p) { return p.push_buy; })
        .member("push_install", [](Page& p) { return p.push_install; })
        .member("label_installed_info", [](Page& p) { return p.label_installed_info; })
        .member("push_more_info", [](Page& p) { return p.push_more_info; })
        .member("layout_push", [](Page& p) { return p.layout_push; })
        .member("layout_view", [](Page& p) { return p.layout_view; })
        .member("layout_info", [](Page& p) { return p.layout_info; })
        .member("layout_main", [](Page& p) { return p.layout_main; })
        .done();
}

}  // namespace toklo::py
