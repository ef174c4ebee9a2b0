#pragma once
// Every Qt slot and event handler that C++ runs goes through guarded(): an error ends that handler
// only and is reported (log and standard error); it never crosses Qt's event loop, where an
// escaping exception would end Nuke.

#include <QString>
#include <utility>

namespace toklo {

// Reports the exception being handled; call it only inside a catch block.
void report_current_exception(const char* where) noexcept;

template <typename F>
void guarded(const char* where, F&& handler) noexcept {
    try {
        std::forward<F>(handler)();
    } catch (...) {
        report_current_exception(where);
    }
}

// A slot functor for QObject::connect that runs f guarded, whatever arguments the signal carries.
template <typename F>
auto guarded_slot(const char* where, F f) {
    return [where, f = std::move(f)](auto&&... args) mutable {
        guarded(where, [&] { f(std::forward<decltype(args)>(args)...); });
    };
}

}  // namespace toklo
