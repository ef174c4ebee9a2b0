#pragma once
// The catalogue table of the "All tools" tab: one row per tool, its preview picture and its name
// with bullet points, filtered by the main window's search text. A double-click hands the current
// row's tool to the detail page.

#include <QPointer>
#include <QRect>
#include <QTableWidget>
#include <array>
#include <optional>

#include "catalogue/picture_store.h"
#include "catalogue/preview_image.h"
#include "core/lifetime.h"
#include "core/tool_records.h"

namespace toklo {

class CataloguePanel;
class PreviewFill;
class ToolInfoShort;

// The file in the maker's root directory whose presence lists the tools that are not public in
// the listing for an empty search.
extern const QString SHOW_NON_PUBLIC_MARKER;

class ToolTable : public QTableWidget {
    Q_OBJECT

public:
    // Reads the main window's catalogue (the very list the window holds) and fills itself at once
    // when the window is online.
    explicit ToolTable(CataloguePanel* toklo_panel);

    // Refills the rows from the catalogue and the window's search text, then reverses the
    // catalogue list in place. A failure ends the fill and reaches the caller; the list is then
    // left as it was.
    void populate_tool_table();
    // Builds row current_row from the record tool (its preview with the table's decoded pictures,
    // as a fill of one row).
    void form_tool_element(int current_row, const QString& tool);

    // Shows the current row's tool on the detail page.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // The catalogue list itself (empty when the window was built offline).
    const QStringList& records() const;
    // The main window's catalogue; fails when the window no longer exists.
    const Catalogue& tool_data() const;

    // The main window.
    QPointer<QWidget> toklo_panel;
    bool use_cache = false;
    // The cells of the row built last (the table owns them).
    QPointer<PreviewImage> label_preview_image;
    QPointer<ToolInfoShort> tool_info;
    bool row_built = false;

    // The preview pictures decoded for this table, which every fill takes its pictures from.
    PictureStore& picture_store() { return pictures_; }

private:
    CataloguePanel& panel() const;
    // Builds row current_row from the record tool, its preview one of `previews`.
    void build_row(int current_row, const QString& tool, PreviewFill& previews);
    // Lays out the name cells whose layouts waited for the fill to end (see build_row).
    void release_waiting_layouts();
    // Gives `widget` the geometry that the table gives the cell widget of (row, column), before it
    // is set there: a cell is then laid out once, at its size, and one shown outside the view is
    // not drawn at the top of it first. Within a fill, the place in a row is worked out once per
    // column.
    void place(QWidget* widget, int row, int column);

    CataloguePanel* panel_;
    bool filling_ = false;
    QList<QPointer<QWidget>> waiting_layouts_;
    std::array<std::optional<QRect>, 2> cell_places_;  // within a row, per column (a fill)
    PictureStore pictures_;

    Published published_{this};
};

}  // namespace toklo
