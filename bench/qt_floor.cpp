// The floors of the catalogue benchmarks (bench/bench.py): Qt alone, in C++, in the benchmark's own
// process, filling a QTableWidget that the benchmark made (and styled) with the rows that the
// catalogue shows. The pictures are decoded once, when the rows are handed over, and never again.
//
//   rows = toklo_qt_floor.Rows(pictures, names, bulletpoints)   # pictures: encoded bytes
//   rows.fill(table_address, [row indices])         # the catalogue's cells, Qt alone
//   rows.fill_plain(table_address, [row indices])   # two QLabels per row: a plain table
//   toklo_qt_floor.wheel(widget_address, x, y, angle)   # a wheel notch as the artist's mouse gives it
//
// Addresses are those of the Qt objects (shiboken2.getCppPointer(object)[0]).

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QSpontaneKeyEvent>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int PICTURE_WIDTH = 266;
constexpr int PICTURE_HEIGHT = 150;
constexpr int NAME_WIDTH = 340;
constexpr int ROW_HEIGHT = PICTURE_HEIGHT + 1;

QString text_of(const std::string& s) { return QString::fromStdString(s); }

template <typename T>
T* object_at(quintptr address) {
    auto* object = reinterpret_cast<T*>(address);
    if (!object)
        throw std::invalid_argument("no object at that address");
    return object;
}

class Rows {
public:
    Rows(const std::vector<pybind11::bytes>& pictures, const std::vector<std::string>& names,
         const std::vector<std::string>& bulletpoints) {
        if (pictures.size() != names.size() || names.size() != bulletpoints.size())
            throw std::invalid_argument("one picture, name and bullet-point text per row");
        for (size_t i = 0; i < pictures.size(); ++i) {
            const std::string bytes = pictures[i];
            QPixmap picture;
            if (!picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size())))
                throw std::runtime_error("not a picture: row " + std::to_string(i));
            pictures_.push_back(picture);
            names_.push_back(text_of(names[i]));
            bulletpoints_.push_back(text_of(bulletpoints[i]));
        }
    }

    // Replaces the table's rows by the given ones: per row the fixed-size picture label with its
    // decoded picture, and the name cell (the name label's rich text above a read-only text view
    // with the bullet points, in a vertical layout). The least work known: each row sized first,
    // each cell given its place in the view before it is set there, so that it is laid out once,
    // at its size, and not drawn at the top of the view on its way.
    void fill(quintptr address, const std::vector<size_t>& rows) const {
        auto* table = object_at<QTableWidget>(address);
        begin(table, rows.size());
        int row = 0;
        for (size_t index : rows) {
            auto* picture = new QLabel();
            picture->setFixedSize(PICTURE_WIDTH, PICTURE_HEIGHT);
            picture->setPixmap(pictures_.at(index));
            auto* cell = new QWidget();
            auto* name = new QLabel(QStringLiteral("<font color=#2e88a6><b>%1</b></font>").arg(names_.at(index)));
            auto* text = new QTextEdit();
            text->setReadOnly(true);
            text->setText(bulletpoints_.at(index));
            auto* layout = new QVBoxLayout(cell);
            layout->addWidget(name);
            layout->addWidget(text);
            size_row(table, row);
            picture->setGeometry(cell_rect(table, row, 0));
            cell->setGeometry(cell_rect(table, row, 1));
            table->setCellWidget(row, 0, picture);
            table->setCellWidget(row, 1, cell);
            ++row;
        }
    }

    // The same rows as two plain labels each: the picture, and the name with the bullet points.
    void fill_plain(quintptr address, const std::vector<size_t>& rows) const {
        auto* table = object_at<QTableWidget>(address);
        begin(table, rows.size());
        int row = 0;
        for (size_t index : rows) {
            auto* picture = new QLabel();
            picture->setPixmap(pictures_.at(index));
            auto* text = new QLabel(QStringLiteral("<font color=#2e88a6><b>%1</b></font>%2")
                                        .arg(names_.at(index), bulletpoints_.at(index)));
            size_row(table, row);
            table->setCellWidget(row, 0, picture);
            table->setCellWidget(row, 1, text);
            ++row;
        }
    }

private:
    static void begin(QTableWidget* table, size_t rows) {
        table->clear();
        table->setColumnCount(2);
        table->setRowCount(static_cast<int>(rows));
    }

    static void size_row(QTableWidget* table, int row) {
        table->setRowHeight(row, ROW_HEIGHT);
        table->setColumnWidth(0, PICTURE_WIDTH);
        table->setColumnWidth(1, NAME_WIDTH);
    }

    // The rect the table gives the cell widget of (row, column): its item's, less the grid line.
    static QRect cell_rect(const QTableWidget* table, int row, int column) {
        const int grid = table->showGrid() ? 1 : 0;
        return QRect(table->columnViewportPosition(column), table->rowViewportPosition(row),
                     table->columnWidth(column) - grid, table->rowHeight(row) - grid);
    }

    std::vector<QPixmap> pictures_;
    std::vector<QString> names_;
    std::vector<QString> bulletpoints_;
};

// One wheel notch (`angle`, 120 for one notch down: -120) at (x, y) of `widget`, delivered as the
// window delivers the mouse's: to the widget under the pointer, passed on to its parents while
// they ignore it (only a spontaneous wheel event is passed on).
void wheel(quintptr address, int x, int y, int angle) {
    auto* widget = object_at<QWidget>(address);
    QWidget* target = widget->childAt(x, y);
    if (!target)
        target = widget;
    const QPoint at = target->mapFrom(widget, QPoint(x, y));
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
}

}  // namespace

PYBIND11_MODULE(toklo_qt_floor, m) {
    m.doc() = "Qt alone building the catalogue's rows: the floors of bench/bench.py";
    pybind11::class_<Rows>(m, "Rows")
        .def(pybind11::init<const std::vector<pybind11::bytes>&, const std::vector<std::string>&,
                            const std::vector<std::string>&>())
        .def("fill", &Rows::fill)
        .def("fill_plain", &Rows::fill_plain);
    m.def("wheel", &wheel);
}
