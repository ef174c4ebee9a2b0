#include "core/state.h"

#include "core/lifetime.h"

namespace toklo {

ModuleState& state() {
    static ModuleState instance;
    return instance;
}

void WindowSlot::close_and_forget() noexcept {
    try {
        if (!bound || !window)
            return;
        QWidget* old = window;
        retire(old);
        bound = false;
        window = nullptr;
    } catch (...) {
        // A window that cannot be closed is simply left as it is.
    }
}

}  // namespace toklo
