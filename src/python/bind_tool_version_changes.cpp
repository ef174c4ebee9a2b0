/*
 * Offers the ToolVersionChanges dialog to Python as a QDialog: a constructor with three texts, the
 * steps that build the interface, the button actions and the fields. Each entry is bound directly
 * to the C++ member, except the constructor, which goes through a lambda.
 */
#include <QGridLayout>
#include <QPushButton>
#include <QTextEdit>

#include "install/tool_version_changes.h"
#include "python/binders.h"
#include "python/pyclass.h"

namespace toklo::py {

void bind_tool_version_changes(pyb::module_& m) {
    using Dialog = ToolVersionChanges;
    PyClass(m, "ToolVersionChanges", qt_widgets("QDialog"), &Dialog::staticMetaObject)
        .init([](const QString& tool, const QString& version, const QString& info, pyb::args) {
                  // Further positional arguments land in the unnamed pyb::args and are dropped, so
                  // ToolVersionChanges("a", "1.2", "text", 5) builds the same dialog as the call
                  // without the 5. Fewer than three arguments are still refused.
                  return build<Dialog>(tool, version, info);
              },
              pyb::arg("tool"), pyb::arg("version"), pyb::arg("info"))
        .method("build_ui", &Dialog::build_ui)
        .method("create_widgets", &Dialog::create_widgets)
        .method("create_layouts", &Dialog::create_layouts)
        .method("create_signals", &Dialog::create_signals)
        .method("proceed", &Dialog::proceed, extra_args_ignored)
        .method("browse_updates", &Dialog::browse_updates, extra_args_ignored)
        .field("tool", &Dialog::tool)
        .field("version", &Dialog::version)
        .field("info", &Dialog::info)
        .field("push_update", &Dialog::push_update)
        .field("push_changeslog", &Dialog::push_changeslog)
        .field("push_cancel", &Dialog::push_cancel)
        .field("layout_main", &Dialog::layout_main)
        .done();
}

}  // namespace toklo::py
