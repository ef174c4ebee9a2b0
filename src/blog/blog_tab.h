#pragma once
// The "Blog" tab: the maker's latest blog entries, each with a button that opens the full post.
// Its table belongs to the main window's widget tree.

#include <QPointer>
#include <QString>
#include <QVariantList>

class QTableWidget;

namespace toklo {

class WindowFrame;

class BlogTab {
public:
    explicit BlogTab(WindowFrame& window);

    // Adds the tab to the window's tab widget and fills it, loading the entries first when none
    // are held; a blog that cannot be loaded leaves the tab empty (logged).
    void create_blog_tab();
    // Fills the table from blog_entries.
    void populate_blog();
    // Opens the full post of the entry with that time in the web browser.
    void browse_blog_entry(const QString& timestamp_id);

    QVariantList blog_entries;
    QPointer<QTableWidget> table_blog_entries;

private:
    WindowFrame& window_;
};

}  // namespace toklo
