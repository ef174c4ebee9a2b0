#pragma once
// What the catalogue table and the detail page use of the main window that holds them (their
// `toklo_panel`). The window owns the catalogue list and its order: the table and the detail page
// read the list and ask the window for its two reorderings.

#include <QString>

#include "core/window_frame.h"

namespace toklo {

class ToolInformationDetail;

class CataloguePanel : public WindowFrame {
public:
    // Sorts the catalogue list in place in code-point order (the detail page, when it is built).
    virtual void sort_catalogue() = 0;
    // Reverses the catalogue list in place (the catalogue table, after each fill).
    virtual void reverse_catalogue() = 0;
    // The search text of the "All tools" tab.
    virtual QString search_text() const = 0;
    // The detail page beside the catalogue table; none until it is built.
    virtual ToolInformationDetail* detail_page() const = 0;
};

}  // namespace toklo
