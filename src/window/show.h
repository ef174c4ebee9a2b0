#pragma once

#include <QPoint>
#include <QString>
#include <optional>

namespace toklo {

class Toklor;

// Opens the one main window: closes and forgets the one held (ignoring every error), builds a new
// Toklor, holds it, shows and raises it, moves it when a position is given, and returns it. A
// failure while the window is built reaches the caller, and no window is held afterwards.
Toklor* show(const QString& show_tab = QStringLiteral("alltools"), std::optional<QPoint> move = std::nullopt);

// Closes and forgets the window show() holds, ignoring every error; it is released once it is
// safe (lifetime.h).
void close_held_window() noexcept;

}  // namespace toklo
