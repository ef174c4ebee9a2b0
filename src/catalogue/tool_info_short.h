#pragma once
// The name cell of a catalogue row: the tool's name above its bullet points.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/lifetime.h"

class QLabel;
class QTextEdit;
class QVBoxLayout;

namespace toklo {

class ToolInfoShort : public QWidget {
    Q_OBJECT

public:
    ToolInfoShort(const QString& name, const QString& bulletpoints);

    void build_ui();
    // The plain name given at construction.
    QString get_name() const { return name; }

    QString name;
    QString bulletpoints;
    QPointer<QLabel> label_name;
    QPointer<QTextEdit> info;
    QPointer<QVBoxLayout> layout_main;

private:
    Published published_{this};
};

}  // namespace toklo
