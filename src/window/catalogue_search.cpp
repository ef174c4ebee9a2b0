// The main window's search: every change of the search field stores its text and refills the
// catalogue table.

#include <QLineEdit>

#include "catalogue/tool_table.h"
#include "core/errors.h"
#include "window/toklor.h"

namespace toklo {

void Toklor::search_tool_table() {
    if (!input_tool_search || !tool_table)
        fail(ErrorKind::Runtime, QStringLiteral("the catalogue search is not built"));
    // The field's text now, not the text the change signal carried; stored before the refill.
    set_search(input_tool_search->text());
    tool_table->populate_tool_table();
}

}  // namespace toklo
