/*
 * Saves and restores the window's position, size and maximised state in the config's Window
 * section. On reading, each number must be a whole integer, the size must be positive and at most
 * 32767, and the top strip must lie on a screen; any failure returns the default geometry. Writing
 * stores the normal geometry even while maximised, so restoring an un-maximised window gives it a
 * real size.
 */
#include "window/window_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <charconv>
#include <optional>
#include <string>

#include "foundation/settings.h"

namespace app {
namespace {

// Text like "12px" or " 12" is refused: from_chars skips no blanks, and it must use up the whole
// value.
std::optional<int> read_int(const char* key) {
  const Text v = config_read("Window", key);
  int n = 0;
  const char* end = v.data() + v.size();
  auto [p, ec] = std::from_chars(v.data(), end, n);
  if (v.empty() || ec != std::errc() || p != end) return std::nullopt;
  return n;
}

}  // namespace

bool geometry_on_a_screen(const QRect& geometry) {
  if (geometry.width() <= 0 || geometry.height() <= 0) return false;
  // The strip below the title bar is what the user grabs; 100 x 20 pixels of it is enough.
  const QRect strip(geometry.x(), geometry.y(), geometry.width(), 20);
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect seen = strip.intersected(screen->availableGeometry());
    // Example: a window at x = -750, 810 wide, on a screen that starts at 0 leaves 60 pixels of
    // strip showing, which is too little.
    if (seen.width() >= 100 && seen.height() >= 20) return true;
  }
  return false;
}

SavedGeometry read_window_geometry() {
  SavedGeometry saved;
  const auto x = read_int("X"), y = read_int("Y"), w = read_int("Width"), h = read_int("Height");
  // If any one key is missing or bad, all four are dropped and Maximized is not read.
  if (!x || !y || !w || !h) return saved;
  // A size no screen could show is a damaged value, not a wish.
  if (*w <= 0 || *h <= 0 || *w > 32767 || *h > 32767) return saved;
  const QRect geometry(*x, *y, *w, *h);
  if (!geometry_on_a_screen(geometry)) return saved;
  saved.geometry = geometry;
  saved.maximized = config_read("Window", "Maximized") == "1";
  return saved;
}

bool write_window_geometry(const QWidget* window) {
  const bool maximized = window->isMaximized();
  const QRect g = maximized ? window->normalGeometry() : window->geometry();
  const std::pair<const char*, int> values[] = {{"X", g.x()}, {"Y", g.y()}, {"Width", g.width()}, {"Height", g.height()}};
  bool ok = true;
  // The write comes before "&& ok", so every key is still written after an earlier one fails.
  for (const auto& [key, value] : values) ok = config_write("Window", key, std::to_string(value)) && ok;
  return config_write("Window", "Maximized", maximized ? "1" : "0") && ok;
}

}  // namespace app
