#include "catalogue/tool_info_short.h"

#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace toklo {

ToolInfoShort::ToolInfoShort(const QString& name_, const QString& bulletpoints_)
    : QWidget(nullptr), name(name_), bulletpoints(bulletpoints_) {
    build_ui();
    setAcceptDrops(true);
}

void ToolInfoShort::build_ui() {
    // The name is the maker's own text and may carry markup; it is shown as the label's rich text.
    label_name = new QLabel(QStringLiteral("<font color=#2e88a6><b>%1</b></font>").arg(name));
    info = new QTextEdit();
    info->setReadOnly(true);
    info->setText(bulletpoints);
    layout_main = new QVBoxLayout();
    layout_main->addWidget(label_name);
    layout_main->addWidget(info);
    setLayout(layout_main);
}

}  // namespace toklo
