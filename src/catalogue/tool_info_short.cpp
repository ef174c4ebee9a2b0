#include "catalogue/tool_info_short.h"

#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/sealed_text.h"

namespace toklo {

ToolInfoShort::ToolInfoShort(const QString& name_, const QString& bulletpoints_)
    : QWidget(nullptr), name(name_), bulletpoints(bulletpoints_) {
    build_ui();
    setAcceptDrops(true);
}

void ToolInfoShort::build_ui() {
    // The name and the bullet points are the maker's own texts and may carry markup; they are
    // shown as rich text that loads nothing from outside itself.
    // A name without "<" adds no tag to the colour and bold around it, and those name nothing.
    const QString label_text = QStringLiteral("<font color=#2e88a6><b>%1</b></font>").arg(name);
    label_name = new QLabel(name.contains(QLatin1Char('<')) ? sealed_label_text(label_text) : label_text);
    info = new QTextEdit();
    info->setDocument(new SealedDocument(info));
    // As for the text edit's own document: no layout until the cell is shown at its size (a
    // replaced document would be laid out at once, and again for every change of width or font).
    info->document()->setPageSize(QSizeF(0, 0));
    info->setReadOnly(true);
    info->setText(bulletpoints);
    layout_main = new QVBoxLayout();
    layout_main->addWidget(label_name);
    layout_main->addWidget(info);
    setLayout(layout_main);
}

}  // namespace toklo
