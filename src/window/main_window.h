#pragma once
// The one window: the navigation tab control with its six workbench pages.
#include <QLabel>
#include <QTabWidget>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "widgets/controls.h"
#include "foundation/startup.h"

namespace app {

class Services;
class UiHost;
class BackgroundJob;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  MainWindow(Services& services, UiHost& ui, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Start-up part two (the window has been created); shows the window as its last step unless
  // `show` is false. `seams` replaces the hand-over's system calls (tests record them).
  void start_up(const std::vector<std::string>& arguments, const HandoverSeams* seams = nullptr, bool show = true);
  // Shutdown part one (the window is about to go).
  void shut_down();

  QTabWidget* navigation() const { return navigation_; }
  PanelContext context() const { return context_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void show_hint(QTabWidget* tabs);
  // Puts on the skin stored in config.ini: the carried sheet now, a server's when it arrives.
  void start_skin(int number);

  Services& services_;
  UiHost& ui_;
  PanelContext context_;
  QTabWidget* navigation_ = nullptr;
  QLabel* hint_line_ = nullptr;
  BackgroundJob* skin_job_ = nullptr;
  bool shut_down_ = false;
  bool in_hint_ = false;
};

// The resource pack the program carries (a zip of Bootstrap 3.3.0 and our logo).
std::string resource_pack_bytes();

}  // namespace app
