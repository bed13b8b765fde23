// Makes the README's screenshots: the window after start-up, grabbed offscreen.
// Usage: screenshot OUT.png PAGE [JS_PAGE] [--size WxH] [--skin N]
// --skin writes the skin number into the data directory's config.ini before start-up, as the
// settings page does, so the picture shows exactly what a user with that skin sees.
#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <cstdio>
#include <cstring>
#include <string>

#include "widgets/controls.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "services/services.h"
#include "support/recording_ui_host.h"
#include "window/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const char* out = nullptr;
  int positional[2] = {0, -1};
  int count = 0, width = 0, height = 0;
  const char* skin = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) return 2;
    } else if (std::strcmp(argv[i], "--skin") == 0 && i + 1 < argc) {
      skin = argv[++i];
    } else if (!out) {
      out = argv[i];
    } else if (count < 2) {
      positional[count++] = std::atoi(argv[i]);
    } else {
      return 2;
    }
  }
  if (!out) return 2;
  if (skin) {
    std::string dir = app::data_directory();
    app::ensure_directory(dir);
    if (!app::config_write("Skin", "ID", skin)) {
      std::fprintf(stderr, "cannot write the skin number to %s\n", app::config_path().c_str());
      return 1;
    }
  }
  app::Services services;
  testing_support::RecordingUiHost ui;
  app::MainWindow window(services, ui);
  window.start_up({}, nullptr, true);
  if (width > 0) window.resize(width, height);
  window.navigation()->setCurrentIndex(positional[0]);
  if (positional[1] >= 0) {
    if (auto* js = app::find_control<QTabWidget>(&window, "高级选择夹_Js导航")) js->setCurrentIndex(positional[1]);
  }
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  return window.grab().save(QString::fromLocal8Bit(out)) ? 0 : 1;
}
