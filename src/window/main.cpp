// The program's entry: services, then the window, then the message loop.
#include <curl/curl.h>

#include <QApplication>
#include <memory>

#include "foundation/ui_host.h"
#include "services/services.h"
#include "window/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("moheng"));

  // Destroyed after the window has gone, in the order services.h gives.
  auto services = std::make_unique<app::Services>();
  curl_global_init(CURL_GLOBAL_DEFAULT);

  app::QtUiHost ui;
  services->dialogs().set_ui(&ui);
  int rc = 0;
  {
    app::MainWindow window(*services, ui);
    ui.set_owner(&window);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    window.start_up(arguments);
    rc = QApplication::exec();
    ui.set_owner(nullptr);
  }
  services.reset();
  curl_global_cleanup();
  return rc;
}
