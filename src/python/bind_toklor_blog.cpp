// The main window's "Blog" tab.

#include <QTableWidget>

#include "blog/blog_tab.h"
#include "python/binders.h"
#include "python/pyclass.h"
#include "window/toklor.h"

namespace toklo::py {

// Adds the blog entries to the class that bind_toklor is still building; done() is called there,
// after the tab binders.
void bind_toklor_blog(PyClass& toklor) {
    constexpr auto tab = &Toklor::blog_tab;
    // Only blog_entries can be assigned from Python, so a script can supply entries of its own
    // before it calls populate_blog.
    toklor.method("create_blog_tab", tab, &BlogTab::create_blog_tab)
        .method("populate_blog", tab, &BlogTab::populate_blog)
        .method("browse_blog_entry", tab, &BlogTab::browse_blog_entry, pyb::arg("timestamp_id"))
        .writable_field("blog_entries", tab, &BlogTab::blog_entries)
        .field("table_blog_entries", tab, &BlogTab::table_blog_entries);
}

}  // namespace toklo::py
