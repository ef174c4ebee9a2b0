#include "settings/feedback.h"

#include "core/helpers.h"

namespace toklo {

void show_log_comment(QWidget* /*toklo_panel*/) { not_available(QStringLiteral("The feedback window")); }

}  // namespace toklo
