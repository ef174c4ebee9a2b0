/*
 * Holds the process's one Platform record, created on the first call, and hands out its outside
 * interfaces as references.
 */
#include "core/platform.h"

#include "core/errors.h"

namespace toklo {

Platform& platform() {
    static Platform instance;
    return instance;
}

namespace {
template <typename T>
T& require(T* p, const char* name) {
    // The pointer is read afresh on each accessor call, so one that is still null fails here under
    // its module's name instead of being dereferenced.
    if (!p)
        fail(ErrorKind::Runtime, QStringLiteral("the outside module %1 is not bound").arg(QLatin1String(name)));
    return *p;
}
}  // namespace

NukeHost& nuke() { return require(platform().nuke, "nuke"); }
ProductPackage& product() { return require(platform().product, "toklo"); }
SupportModule& helper() { return require(platform().helper, "toklo.helper"); }
ToolTips& tooltips() { return require(platform().tooltips, "toklo.tooltips"); }
VideoModule& video() { return require(platform().video, "toklo.video"); }
MacAddressSource& getmac() { return require(platform().getmac, "getmac"); }

}  // namespace toklo
