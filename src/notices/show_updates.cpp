#include "notices/show_updates.h"

#include "core/errors.h"

namespace toklo {

void show_updates() {
    fail(ErrorKind::NotImplemented, QStringLiteral("the update check is not available in this build"));
}

}  // namespace toklo
