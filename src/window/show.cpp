#include "window/show.h"

#include "core/lifetime.h"
#include "core/state.h"
#include "window/toklor.h"

namespace toklo {

void close_held_window() noexcept {
    try {
        if (QWidget* old = state().tklr) {
            state().tklr = nullptr;
            retire(old);
        }
    } catch (...) {
        // Nothing held, or a window that is already gone.
    }
}

Toklor* show(const QString& show_tab, std::optional<QPoint> move) {
    close_held_window();
    auto* window = new Toklor(show_tab);
    // Building it may run the event loop, in which another show() can have opened a window.
    close_held_window();
    state().tklr = window;
    window->show();
    window->raise();
    if (move)
        window->move(*move);
    return window;
}

WindowFrame* show_main_window(const QString& show_tab, std::optional<QPoint> move) { return show(show_tab, move); }

}  // namespace toklo
