#include "blog/blog_tab.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "blog/blog.h"
#include "core/browser.h"
#include "core/guard.h"
#include "core/helpers.h"
#include "core/sealed_text.h"
#include "core/window_frame.h"

namespace toklo {

namespace {

// Fits the rows of the blog table to their contents, at most once per turn of the event loop.
class RowFitter : public QObject {
public:
    explicit RowFitter(QTableWidget* table) : QObject(table), table_(table) {}
    void request() {
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            guarded("fitting the blog rows", [&] { table_->resizeRowsToContents(); });
        });
    }

private:
    QTableWidget* table_;
    bool pending_ = false;
};

// The body of an entry: as tall as its text at the width it is given, so that a row holds its
// entry without empty space or an inner scroll bar. When the width changes (the table is first
// shown, a scroll bar comes or goes), the rows are fitted again.
class BlogBody : public QTextEdit {
public:
    explicit BlogBody(RowFitter* fitter) : fitter_(fitter) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize sizeHint() const override {
        QSize hint = QTextEdit::sizeHint();
        hint.setHeight(static_cast<int>(std::ceil(document()->size().height())) + 2 * frameWidth());
        return hint;
    }
    QSize minimumSizeHint() const override { return QSize(QTextEdit::minimumSizeHint().width(), sizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextEdit::resizeEvent(event);
        if (event->size().width() != event->oldSize().width() && fitter_) {
            updateGeometry();
            fitter_->request();
        }
    }

private:
    QPointer<RowFitter> fitter_;
};

QString entry_text(const QVariant& entry, const char* key) {
    return entry.toMap().value(QLatin1String(key)).toString();
}

}  // namespace

BlogTab::BlogTab(WindowFrame& window) : window_(window) {}

void BlogTab::create_blog_tab() {
    table_blog_entries = new QTableWidget(&window_.frame_widget());
    table_blog_entries->horizontalHeader()->setStretchLastSection(true);
    table_blog_entries->horizontalHeader()->hide();
    table_blog_entries->verticalHeader()->hide();
    table_blog_entries->setColumnCount(1);
    table_blog_entries->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    window_.frame_tabs()->addTab(table_blog_entries, QStringLiteral("Blog"));

    if (!blog_entries.isEmpty())
        return;
    // The blog is a side panel: when it cannot be loaded the tab stays empty and the window opens.
    try {
        blog_entries = load_blog_entries(10);
    } catch (const std::exception&) {
        blog_entries = QVariantList();
        write_log_quietly(QStringLiteral("the blog could not be loaded: %1").arg(failure_text(std::current_exception())));
        return;
    }
    populate_blog();
}

void BlogTab::populate_blog() {
    // Entries whose time is not a whole number are left out; the others are shown.
    struct Row {
        QString time, title, text, date;
    };
    QList<Row> rows;
    for (const QVariant& entry : blog_entries) {
        const QString time = entry_text(entry, "time");
        const std::optional<QString> date = blog_date(time);
        if (!date) {
            write_log_quietly(QStringLiteral("blog entry left out, its time is not a whole number: %1").arg(time));
            continue;
        }
        rows.append({time, entry_text(entry, "title"), entry_text(entry, "text"), *date});
    }

    table_blog_entries->clear();
    table_blog_entries->setRowCount(rows.size());
    auto* fitter = new RowFitter(table_blog_entries);
    for (int index = 0; index < rows.size(); ++index) {
        const Row& row = rows[index];
        auto group_blog = std::make_unique<QWidget>();
        group_blog->setProperty("style", QStringLiteral("blog_wrapper"));
        auto* layout_blog = new QVBoxLayout();
        auto* layout_blog_title = new QHBoxLayout();
        group_blog->setLayout(layout_blog);

        // The title is rich text from the web: shown without loading anything it names.
        auto* label_title = new QLabel(sealed_label_text(row.title));
        label_title->setProperty("style", QStringLiteral("blog_entry_title"));
        auto* label_date = new QLabel(row.date);
        label_date->setProperty("style", QStringLiteral("blog_date"));
        layout_blog_title->addWidget(label_title);
        layout_blog_title->addStretch();
        layout_blog_title->addWidget(label_date);
        layout_blog->addLayout(layout_blog_title);

        auto* text_widget = new BlogBody(fitter);
        text_widget->setDocument(new SealedDocument(text_widget));
        text_widget->setHtml(row.text);
        text_widget->setReadOnly(true);
        text_widget->setProperty("style", QStringLiteral("blog_entry_body"));
        layout_blog->addWidget(text_widget);

        auto* push_browse = new QPushButton(QStringLiteral("read full post online"));
        push_browse->setProperty("style", QStringLiteral("blog_entry_browse"));
        layout_blog->addWidget(push_browse);
        const QString timestamp_id = row.time;
        QObject::connect(push_browse, &QPushButton::clicked, &window_.frame_widget(),
                         guarded_slot("Toklor.browse_blog_entry",
                                      [this, timestamp_id](auto&&...) { browse_blog_entry(timestamp_id); }));

        table_blog_entries->setCellWidget(index, 0, group_blog.release());
    }
    table_blog_entries->resizeRowsToContents();
}

void BlogTab::browse_blog_entry(const QString& timestamp_id) { open_web_page(blog_entry_address(timestamp_id)); }

}  // namespace toklo
