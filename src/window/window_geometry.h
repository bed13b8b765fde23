#pragma once
// The window's size and position between starts: [Window] X, Y, Width, Height, Maximized in config.ini.
#include <QRect>

class QWidget;

namespace app {

// The starting geometry of the window (its page layout is designed at this size).
inline constexpr QRect kDefaultWindowGeometry{50, 50, 810, 700};

// True when enough of the window's top strip lies on one of the screens to grab and move it.
bool geometry_on_a_screen(const QRect& geometry);

struct SavedGeometry {
  QRect geometry = kDefaultWindowGeometry;
  bool maximized = false;
};
// The geometry config.ini holds; the default when it is missing, not numbers, or off every screen.
SavedGeometry read_window_geometry();
// Stores the window's normal (not maximised) geometry and whether it is maximised; false when
// config.ini cannot be written.
bool write_window_geometry(const QWidget* window);

}  // namespace app
