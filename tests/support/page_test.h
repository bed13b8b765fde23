#pragma once
// A fixture that builds one page of the window alone, over real widgets, with fresh services over
// a temporary data directory and a recording UiHost in place of the desktop.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <string>

#include "widgets/controls.h"
#include "foundation/paths.h"
#include "services/services.h"
#include "support/recording_ui_host.h"

namespace testing_support {

class PageTest : public ::testing::Test {
 protected:
  using PageBuilder = void (*)(QWidget* page, app::PanelContext ctx);

  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    qputenv("MOHENG_DATA_DIR", (tmp_.path() + "/data").toUtf8());
    app::reset_data_directory();
    std::string dir = app::data_directory();
    ASSERT_TRUE(app::ensure_directory(dir));
    services_ = std::make_unique<app::Services>();
    services_->dialogs().set_ui(&ui_);
    page_ = std::make_unique<QWidget>();
    page_->resize(800, 640);
  }
  void TearDown() override {
    page_.reset();
    services_.reset();
    qunsetenv("MOHENG_DATA_DIR");
    app::reset_data_directory();
  }
  // Builds the page under test on the fresh page widget.
  void build(PageBuilder builder) { builder(page_.get(), context()); }
  app::PanelContext context() { return app::PanelContext{page_.get(), *services_, ui_}; }

  template <class T = QWidget>
  T* control(const char* name) {
    T* w = app::find_control<T>(page_.get(), name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void click(const char* name) {
    if (auto* b = control<QPushButton>(name)) b->click();
  }

  QTemporaryDir tmp_;
  RecordingUiHost ui_;
  std::unique_ptr<app::Services> services_;
  std::unique_ptr<QWidget> page_;
};

}  // namespace testing_support
