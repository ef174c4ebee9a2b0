#include "catalogue/tool_table.h"

#include <QAbstractItemDelegate>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLayout>
#include <algorithm>
#include <utility>

#include "catalogue/catalogue_panel.h"
#include "catalogue/preview_cache.h"
#include "catalogue/preview_fetch.h"
#include "catalogue/preview_fill.h"
#include "catalogue/preview_image.h"
#include "catalogue/tool_info_short.h"
#include "catalogue/tool_information_detail.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/platform.h"
#include "core/settings_keys.h"
#include "core/tool_records.h"

namespace toklo {

const QString SHOW_NON_PUBLIC_MARKER = QStringLiteral("morvek_show_non_public.txt");

namespace {

constexpr int NAME_COLUMN_WIDTH = 340;

const QStringList& no_records() {
    static const QStringList none;
    return none;
}

bool is_public(const QString& record) {
    return extract_tool_data(record, QStringLiteral("tool_public")) != QLatin1String("0");
}

bool name_contains(const QString& record, const QString& text) {
    return extract_tool_data(record, QStringLiteral("tool_name")).toLower().contains(text);
}

bool show_non_public() {
    return QFileInfo(QDir(helper().get_morvek_root_dir()).filePath(SHOW_NON_PUBLIC_MARKER)).isFile();
}

// Whether the search (already lower-cased) lists the record; `marker` says whether the marker
// file lists the tools that are not public, and is asked only when that decides.
template <typename Marker>
bool selects(const QString& search, const QString& record, Marker marker) {
    if (search.isEmpty())
        return is_public(record) || marker();
    if (search.startsWith(QLatin1String("**"))) {
        QString rest = search;
        rest.remove(QLatin1Char('*'));
        return !rest.isEmpty() && name_contains(record, rest);
    }
    return is_public(record) && name_contains(record, search);
}

bool selects(const QString& search, const QString& record) { return selects(search, record, show_non_public); }

// The preview files of the records that the fill will surely list (without asking the support
// module: a tool that is not public counts as unlisted in the empty search), in their order.
QStringList preview_files(const QString& search, const QStringList& records, const QString& cache_dir) {
    QStringList files;
    for (const QString& record : records) {
        if (!selects(search, record, [] { return false; }))
            continue;
        const QString name = extract_tool_data(record, QStringLiteral("tool_name"));
        if (is_safe_tool_name(name))
            files << preview_cache_file(cache_dir, name);
    }
    return files;
}

}  // namespace

ToolTable::ToolTable(CataloguePanel* owner) : QTableWidget(nullptr), panel_(owner) {
    if (!owner)
        fail(ErrorKind::Type, QStringLiteral("ToolTable needs the main window as its owner"));
    toklo_panel = &owner->frame_widget();
    verticalHeader()->setVisible(false);
    horizontalHeader()->setVisible(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->setFixedWidth(700);
    setRowCount(records().size());
    setColumnCount(2);
    setDragEnabled(true);
    use_cache = is_true(owner->window_state().settings, setting::CACHE);
    if (owner->window_state().online)
        populate_tool_table();
}

CataloguePanel& ToolTable::panel() const {
    if (!toklo_panel)
        fail(ErrorKind::Runtime, QStringLiteral("the catalogue table's main window no longer exists"));
    return *panel_;
}

const Catalogue& ToolTable::tool_data() const { return panel().window_state().catalogue; }

const QStringList& ToolTable::records() const {
    const Catalogue& catalogue = tool_data();
    return catalogue ? *catalogue : no_records();
}

void ToolTable::populate_tool_table() {
    const QString search = toklo_panel ? panel_->search_text().toLower() : QString();
    // A copy to walk (it shares the data): the shared list is only reversed once the fill is done.
    const QStringList walk = records();
    // The pictures in the cache that this table has not decoded yet are read while the rows are
    // built.
    const QString cache_dir = toklo_panel ? panel_->window_state().cache_dir : QString();
    PreviewFill previews(pictures_, use_cache && !cache_dir.isEmpty()
                                        ? pictures_.not_held(preview_files(search, walk, cache_dir))
                                        : QStringList());
    cell_places_ = {};
    clear();
    setRowCount(walk.size());
    int row = 0;
    {
        // However the fill ends, the cells it built are laid out.
        struct Filling {
            ToolTable& table;
            explicit Filling(ToolTable& t) : table(t) { table.filling_ = true; }
            ~Filling() { table.release_waiting_layouts(); }
        } filling(*this);
        for (const QString& record : walk) {
            if (!selects(search, record))
                continue;
            build_row(row, record, previews);
            ++row;
        }
    }
    setRowCount(row);
    if (tool_data())
        panel().reverse_catalogue();
}

void ToolTable::form_tool_element(int current_row, const QString& tool) {
    PreviewFill previews(pictures_);
    build_row(current_row, tool, previews);
}

void ToolTable::build_row(int current_row, const QString& tool, PreviewFill& previews) {
    auto* picture = new PreviewImage(tool, use_cache, &previews);
    label_preview_image = picture;
    auto* cell = new ToolInfoShort(extract_tool_data(tool, QStringLiteral("tool_name")),
                                   extract_tool_data(tool, QStringLiteral("tool_bulletpoints")));
    tool_info = cell;
    row_built = true;
    // The row's size first: the cells are placed into it.
    setRowHeight(current_row, PREVIEW_IMAGE_DIMENSION[1] + 1);
    setColumnWidth(0, PREVIEW_IMAGE_DIMENSION[0]);
    setColumnWidth(1, NAME_COLUMN_WIDTH);
    if (filling_ && cell->layout()) {
        // setCellWidget shows the cell, which works out its layout at once (laying out the rich
        // text of the name) with the fonts the cell has before the window's style sheet changes
        // them. The layout waits until the fill is done, so the cell is laid out when it is shown,
        // with its final fonts, and at its place's size.
        cell->layout()->setEnabled(false);
        waiting_layouts_.append(cell);
    }
    place(picture, current_row, 0);
    place(cell, current_row, 1);
    setCellWidget(current_row, 0, picture);
    setCellWidget(current_row, 1, cell);
}

void ToolTable::place(QWidget* widget, int row, int column) {
    const QModelIndex index = model()->index(row, column);
    // The item's rect as visualRect() gives it (the table has no spans), without the layout of
    // the items pending in the fill that visualRect() would carry out first.
    const int grid = showGrid() ? 1 : 0;
    const QRect item(columnViewportPosition(column), rowViewportPosition(row), columnWidth(column) - grid,
                     rowHeight(row) - grid);
    std::optional<QRect>& known = cell_places_[column == 0 ? 0 : 1];
    if (filling_ && known) {
        widget->setGeometry(known->translated(item.topLeft()));
        return;
    }
    // As the table places its cell widgets: through the delegate, from the item's rect.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
#else
    QStyleOptionViewItem option = viewOptions();
    QAbstractItemDelegate* delegate = itemDelegate(index);
#endif
    option.rect = item;
    delegate->updateEditorGeometry(widget, option, index);
    if (filling_)
        known = widget->geometry().translated(-item.topLeft());
}

void ToolTable::release_waiting_layouts() {
    filling_ = false;
    const QList<QPointer<QWidget>> cells = std::exchange(waiting_layouts_, {});
    for (const QPointer<QWidget>& cell : cells) {
        if (!cell || !cell->layout())
            continue;
        cell->layout()->setEnabled(true);
        if (cell->isVisible())  // a refill of a window on screen: no show will come to do it
            cell->layout()->activate();
    }
}

void ToolTable::mouseDoubleClickEvent(QMouseEvent* /*event*/) {
    guarded("ToolTable.mouseDoubleClickEvent", [&] {
        // Works on the current row, not on where the click was; without one nothing happens.
        const int row = currentRow();
        auto* cell = row < 0 ? nullptr : qobject_cast<ToolInfoShort*>(cellWidget(row, 1));
        ToolInformationDetail* page = toklo_panel ? panel_->detail_page() : nullptr;
        if (!cell || !page)
            return;
        const QString clicked = cell->get_name();
        const QStringList& list = records();
        const auto record = std::find_if(list.cbegin(), list.cend(), [&](const QString& r) {
            return extract_tool_data(r, QStringLiteral("tool_name")) == clicked;
        });
        if (record == list.cend())
            return;
        const QString chosen = *record;
        page->load_information(chosen);
    });
}

}  // namespace toklo
