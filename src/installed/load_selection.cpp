// The load check boxes of the installed tools: each change edits the exclusion list of the
// settings file at once; it takes effect at Nuke's next start.

#include <QCheckBox>
#include <QFile>

#include <cstdio>
#include <exception>

#include "core/errors.h"
#include "core/helpers.h"
#include "core/platform.h"
#include "core/window_frame.h"
#include "installed/exclusion_list.h"
#include "installed/installed_tab.h"

namespace toklo {

namespace {

// Lists `folder` in the exclusion list of the settings file (`load` false) or takes every entry of
// it out (`load` true).
void store_load_choice(const QString& folder, bool load) {
    const QString settings_xml = helper().get_settings_xml();
    QFile file(settings_xml);
    if (!file.open(QIODevice::ReadOnly))
        fail(ErrorKind::OS, QStringLiteral("cannot read the settings file %1: %2").arg(settings_xml, file.errorString()));
    const QByteArray document = file.readAll();
    file.close();

    const ExclusionEdit edit = edit_exclusion_list(document, folder, load);
    if (!load) {
        const QByteArray line = edit.added + '\n';
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        std::fflush(stdout);
    }
    // The support module writes the file (through a temporary file, so a failed write leaves the
    // old one whole).
    helper().write_xml(settings_xml, edit.document);
}

}  // namespace

void InstalledTab::update_tools_load(QCheckBox* sender_widget) {
    tools_load_changed = true;
    if (!sender_widget)
        fail(ErrorKind::Type, QStringLiteral("update_tools_load needs the check box that changed"));
    const QString sender_tool = sender_widget->objectName();
    const bool checked_tool = sender_widget->isChecked();
    try {
        store_load_choice(sender_tool, checked_tool);
    } catch (...) {
        // The box keeps what the artist chose; the artist learns that it was not stored.
        const QString reason = failure_text(std::current_exception());
        write_log_quietly(
            QStringLiteral("load selection: the change of %1 was not stored: %2").arg(sender_tool, reason));
        helper().show_message_box(&window_.frame_widget(),
                                  QStringLiteral("Whether Nuke loads %1 could not be stored in the settings file.\n%2")
                                      .arg(sender_tool, reason));
    }
}

}  // namespace toklo
