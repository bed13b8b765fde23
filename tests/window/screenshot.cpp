// Makes the README's screenshot: the window after start-up, grabbed offscreen.
#include <QApplication>
#include <QPixmap>
#include <QTabWidget>

#include "foundation/controls.h"
#include "services/services.h"
#include "support/recording_ui_host.h"
#include "window/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  app::Services services;
  testing_support::RecordingUiHost ui;
  app::MainWindow window(services, ui);
  window.start_up({}, nullptr, true);
  int page = argc > 2 ? std::atoi(argv[2]) : 0;
  window.navigation()->setCurrentIndex(page);
  if (argc > 3) {
    if (auto* js = app::find_control<QTabWidget>(&window, "高级选择夹_Js导航")) js->setCurrentIndex(std::atoi(argv[3]));
  }
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
