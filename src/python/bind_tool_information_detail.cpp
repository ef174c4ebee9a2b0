/*
 * Offers the ToolInformationDetail page to Python: its constructor, its methods and the widgets,
 * layouts and data it holds. Most entries are bound straight to the C++ member. The two slots fed
 * with signal payloads go through lambdas instead, which take an untyped Python object and turn it
 * into a QVariantList with as_list. They differ in what they do when that fails: one raises
 * TypeError, the other leaves the page as it was.
 */
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "catalogue/tool_information_detail.h"
#include "install/tool_download_status.h"
#include "python/binders.h"
#include "python/exceptions.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

namespace {
// A payload of one of the page's signals as a list; anything else is no list.
std::optional<QVariantList> as_list(pyb::handle data) {
    // The type is tested before the cast because a failed cast would throw. An empty optional
    // leaves each caller free to choose between an error and silence. A str or a dict ends here
    // too, though both are containers.
    if (!pyb::isinstance<pyb::list>(data) && !pyb::isinstance<pyb::tuple>(data))
        return std::nullopt;
    // An empty list or tuple gives an engaged optional around an empty list, so callers must test
    // the optional and not the length.
    return data.cast<QVariantList>();
}
}  // namespace

// The update_download_status and execute_action_listener lambdas also take pyb::args, which
// swallows further positional arguments, so a caller may pass more than the payload. The video
// member is computed on each read: it gives the widget inside p.video, or a null pointer, seen as
// None, while there is no video.
void bind_tool_information_detail(pyb::module_& m) {
    using Page = ToolInformationDetail;
    // The constructor takes the main window as a typed pointer, so the argument has to convert to
    // a Toklor before build runs.
    PyClass(m, "ToolInformationDetail", qt_widgets("QWidget"), &Page::staticMetaObject)
        .init([](Toklor* toklo_panel) { return build<Page>(toklo_panel); }, pyb::arg("toklo_panel"))
        .method("build_ui", &Page::build_ui)
        .method("create_widgets", &Page::create_widgets)
        .method("create_layouts", &Page::create_layouts)
        .method("create_signals", &Page::create_signals)
        .method("launch_browser", &Page::launch_browser, pyb::arg("url"))
        .method("process_install", &Page::process_install, extra_args_ignored)
        .method("free_install", &Page::free_install, pyb::arg("debug") = false)
        .def("execute_action_listener",
             [](Page& p, pyb::object data, pyb::args) {
                 // Taking data as a plain object lets this code word the TypeError itself; a
                 // QVariantList parameter would be refused by pybind11 with its general signature
                 // message.
                 const auto list = as_list(data);
                 if (!list)
                     raise_type_error("an action message is a list [action, value]");
                 // The optional is engaged here because raise_type_error does not return. A pair
                 // such as ["open", 3] arrives as a list of two variants.
                 p.execute_action_listener(*list);
             },
             pyb::arg("data"))
        .method("toggle_download_info", &Page::toggle_download_info, extra_args_ignored, pyb::arg("mode"))
        .def("update_download_status",
             [](Page& p, pyb::object data, pyb::args) {
                 // The page's status slot never fails: what is no status pair changes nothing.
                 if (const auto list = as_list(data))
                     p.update_download_status(*list);
             },
             pyb::arg("data"))
        .method("exec_download_postprocess", &Page::exec_download_postprocess, extra_args_ignored, pyb::arg("data"))
        .method("load_information", &Page::load_information, pyb::arg("tooldata"))
        .method("set_buy_url", &Page::set_buy_url, pyb::arg("url"))
        .method("get_buy_url", &Page::get_buy_url)
        .method("set_morvek_url", &Page::set_morvek_url, pyb::arg("url"))
        .method("get_morvek_url", &Page::get_morvek_url)
        .method("set_tool_name", &Page::set_tool_name, pyb::arg("name"))
        .method("get_tool_name", &Page::get_tool_name)
        .method("get_tool_data", &Page::get_tool_data)
        .method("set_tooldata", &Page::set_tooldata, pyb::arg("data"))
        .method("set_tool_vimeo_link_nr", &Page::set_tool_vimeo_link_nr, pyb::arg("nr"))
        .method("get_tool_vimeo_link_nr", &Page::get_tool_vimeo_link_nr)
        .TOKLO_HANDLER(Page, dragEnterEvent, QDragEnterEvent)
        .field("toklo_panel", &Page::toklo_panel)
        .field("tooldata", &Page::tooldata)
        .field("tool_name", &Page::tool_name)
        .field("buy_url", &Page::buy_url)
        .field("url_morvek", &Page::url_morvek)
        .field("vimeo_link_nr", &Page::vimeo_link_nr)
        .field("installed_tools", &Page::installed_tools)
        .field("tool_download_status", &Page::tool_download_status)
        .member("video", [](Page& p) { return p.video ? p.video->widget() : nullptr; })
        .field("info", &Page::info)
        .field("push_buy", &Page::push_buy)
        .field("push_install", &Page::push_install)
        .field("label_installed_info", &Page::label_installed_info)
        .field("push_more_info", &Page::push_more_info)
        .field("layout_push", &Page::layout_push)
        .field("layout_view", &Page::layout_view)
        .field("layout_info", &Page::layout_info)
        .field("layout_main", &Page::layout_main)
        .done();
}

}  // namespace toklo::py
