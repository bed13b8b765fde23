#pragma once
// A fixture that gives each test a main window started over its own temporary data directory,
// with a recording UiHost in place of the desktop.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "widgets/controls.h"
#include "foundation/paths.h"
#include "services/services.h"
#include "support/recording_ui_host.h"
#include "window/main_window.h"

namespace testing_support {

class StartedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    qputenv("MOHENG_DATA_DIR", (tmp_.path() + "/data").toUtf8());
    app::reset_data_directory();
  }
  void TearDown() override {
    window_.reset();
    services_.reset();
    qunsetenv("MOHENG_DATA_DIR");
    app::reset_data_directory();
  }
  // Creates the services and the window and runs start-up (without showing the window).
  app::MainWindow& start(const std::vector<std::string>& args = {}, const app::HandoverSeams* seams = nullptr) {
    services_ = std::make_unique<app::Services>();
    window_ = std::make_unique<app::MainWindow>(*services_, ui_);
    window_->start_up(args, seams, false);
    return *window_;
  }
  template <class T = QWidget>
  T* control(const char* name) {
    T* w = app::find_control<T>(window_.get(), name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  QTemporaryDir tmp_;
  RecordingUiHost ui_;
  std::unique_ptr<app::Services> services_;
  std::unique_ptr<app::MainWindow> window_;
};

// The same, started in SetUp.
class AutoStartedWindowTest : public StartedWindowTest {
 protected:
  void SetUp() override {
    StartedWindowTest::SetUp();
    start();
  }
};

}  // namespace testing_support
