// Handlers of the main window whose flows this build does not offer yet. Each is wired to its
// control and fails with NotImplementedError (the wiring logs it) until its flow is built.

#include "window/toklor.h"
#include "window/window_util.h"

namespace toklo {

void Toklor::close_toklor() { not_available(QStringLiteral("Closing with the Close button")); }
void Toklor::show_changelog() { not_available(QStringLiteral("The change log")); }
void Toklor::go_web() { not_available(QStringLiteral("Opening the morvek website")); }
void Toklor::go_docs() { not_available(QStringLiteral("Opening the documentation")); }
void Toklor::exec_upload_postprocess(const QVariantList& /*data*/) {
    not_available(QStringLiteral("Finishing a tool update"));
}

}  // namespace toklo
