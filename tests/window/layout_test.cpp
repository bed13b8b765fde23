// The window's size: it starts at 810 x 700 with every page fitting, grows with its big boxes
// taking the room, keeps its size and position between starts, and shows every caption whole.
// Run once as it is and once each under QT_SCALE_FACTOR 1.25 and 2 (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <functional>
#include <string>
#include <vector>

#include "widgets/controls.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "support/started_window.h"
#include "window/main_window.h"
#include "window/window_geometry.h"

namespace {

struct PageAt {
  int page;
  int js_page;  // -1: not the Js page
  const char* name;
};

// Every page of the window, with a box on it that must take the room the window gains.
const PageAt kPages[] = {
    {0, -1, "编辑框_请求结果"}, {1, 0, "代码编辑框1"},  {1, 1, "编辑框_RSA密钥"}, {1, 2, "编辑框_遍历"},
    {2, -1, "正则_树型框"},     {2, -1, "正则_提示"},   {3, -1, "编辑框_Json"},    {3, -1, "树型框_json"},
    {4, -1, "编辑框_编码前"},   {4, -1, "编辑框_编码后"}, {5, -1, "编辑框1"},
};

class WindowLayout : public testing_support::StartedWindowTest {
 protected:
  void start_with_skin(const char* skin) {
    std::string dir = app::data_directory();
    ASSERT_TRUE(app::ensure_directory(dir));
    ASSERT_TRUE(app::config_write("Skin", "ID", skin));
    start();
    window_->show();
    settle();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  void show_page(const PageAt& p) {
    window_->navigation()->setCurrentIndex(p.page);
    if (p.js_page >= 0) control<QTabWidget>("高级选择夹_Js导航")->setCurrentIndex(p.js_page);
    settle();
  }
  void resize_window(int w, int h) {
    window_->resize(w, h);
    settle();
  }

  // Every caption on the shown page that is narrower than its text, or whose button leaves its
  // text no margin, or whose check box sits against the caption before it on the same line.
  std::vector<std::string> clipped_captions() {
    std::vector<std::string> faults;
    QWidget* page = window_->navigation()->currentWidget();
    auto name = [](const QWidget* w, const QString& text) {
      return (w->objectName() + " '" + text + "'").toStdString();
    };
    const QList<QWidget*> all = page->findChildren<QWidget*>();
    for (QWidget* w : all) {
      if (!w->isVisibleTo(window_.get()) || w->width() <= 0) continue;
      if (auto* b = qobject_cast<QPushButton*>(w); b && !b->text().isEmpty()) {
        const int text = b->fontMetrics().horizontalAdvance(b->text());
        if (b->width() < text + 12) {
          faults.push_back(name(b, b->text()) + " " + std::to_string(b->width()) + " for " + std::to_string(text));
        }
      } else if (auto* c = qobject_cast<QAbstractButton*>(w); c && (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))) {
        if (c->width() < c->sizeHint().width()) faults.push_back(name(c, c->text()));
        // The nearest visible widget to the box's left on the same line must leave a gap.
        const QRect box(c->mapTo(window_.get(), QPoint(0, 0)), c->size());
        for (QWidget* other : all) {
          // Only a caption before the box makes it unclear which caption the box belongs to.
          const bool captioned = qobject_cast<QLabel*>(other) || qobject_cast<QCheckBox*>(other) ||
                                 qobject_cast<QRadioButton*>(other);
          if (!captioned || other == c || !other->isVisibleTo(window_.get())) continue;
          const QRect r(other->mapTo(window_.get(), QPoint(0, 0)), other->size());
          const bool same_line = r.top() < box.center().y() && r.bottom() > box.center().y();
          if (same_line && r.right() < box.left() && box.left() - r.right() < 6) {
            faults.push_back(name(c, c->text()) + " right after " + name(other, QString()));
          }
        }
      } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap() && !l->text().isEmpty() && l->pixmap().isNull()) {
        if (l->width() < l->sizeHint().width()) faults.push_back(name(l, l->text()));
      } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->width() < combo->minimumSizeHint().width()) faults.push_back(name(combo, combo->currentText()));
      }
    }
    return faults;
  }
};

TEST_F(WindowLayout, StartsAt810x700AndEveryPageFitsInEachSkin) {
  for (const char* skin : {"0", "47"}) {
    SCOPED_TRACE(skin);
    start_with_skin(skin);
    EXPECT_EQ(window_->size(), QSize(810, 700));
    const QSize need = window_->minimumSizeHint();
    EXPECT_LE(need.width(), 810);
    EXPECT_LE(need.height(), 700);
    for (const PageAt& p : kPages) {
      show_page(p);
      EXPECT_EQ(window_->size(), QSize(810, 700)) << p.name;
      for (const std::string& fault : clipped_captions()) ADD_FAILURE() << "page " << p.page << ": " << fault;
    }
    window_.reset();
    services_.reset();
  }
}

TEST_F(WindowLayout, TheBigBoxesTakeTheRoomTheWindowGains) {
  start_with_skin("0");
  for (const PageAt& p : kPages) {
    SCOPED_TRACE(p.name);
    resize_window(810, 700);
    show_page(p);
    QWidget* box = control(p.name);
    ASSERT_NE(box, nullptr);
    const QSize before = box->size();
    resize_window(1210, 950);
    EXPECT_EQ(window_->size(), QSize(1210, 950));
    // Most of the gained room goes to the box in at least one direction; the rest keeps its size.
    const QSize after = box->size();
    EXPECT_TRUE(after.width() - before.width() >= 150 || after.height() - before.height() >= 120)
        << before.width() << "x" << before.height() << " -> " << after.width() << "x" << after.height();
    EXPECT_GE(after.width(), before.width());
    EXPECT_GE(after.height(), before.height());
    for (const std::string& fault : clipped_captions()) ADD_FAILURE() << fault;
  }
  // It grows, but never shrinks below its starting size.
  resize_window(700, 600);
  EXPECT_EQ(window_->size(), QSize(810, 700));
  resize_window(1210, 950);
  // The hint line stays under the pages, across the whole width.
  auto* hint = control<QLabel>("标签_页面提示");
  EXPECT_EQ(hint->geometry().bottom(), 950 - 1 - 4);
  EXPECT_EQ(hint->width(), 1210 - 12);
}

TEST_F(WindowLayout, SizeAndPositionComeBackOnTheNextStart) {
  start_with_skin("0");
  window_->setGeometry(120, 90, 1000, 760);
  settle();
  ASSERT_TRUE(window_->close());
  EXPECT_EQ(app::config_read("Window", "Width"), "1000");
  window_.reset();
  services_.reset();

  start();
  EXPECT_EQ(window_->geometry(), QRect(120, 90, 1000, 760));
  EXPECT_FALSE(window_->isMaximized());
  window_.reset();
  services_.reset();

  // A maximised window comes back maximised, over the size it had before.
  start();
  window_->show();
  window_->setWindowState(Qt::WindowMaximized);
  settle();
  ASSERT_TRUE(window_->close());
  EXPECT_EQ(app::config_read("Window", "Maximized"), "1");
  window_.reset();
  services_.reset();
  start();
  EXPECT_TRUE(window_->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(window_->normalGeometry().size(), QSize(1000, 760));
}

TEST_F(WindowLayout, ASavedGeometryThatCannotBeShownGivesTheStartingOne) {
  std::string dir = app::data_directory();
  ASSERT_TRUE(app::ensure_directory(dir));
  // The cases below assume one screen at the origin, as the offscreen platform gives.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(screen.topLeft(), QPoint(0, 0));
  ASSERT_GE(screen.width(), 200);
  const struct {
    const char *x, *y, *w, *h;
    bool kept;
  } cases[] = {
      {"30", "40", "900", "720", true},
      {"-5000", "40", "900", "720", false},  // left of every screen
      {"30", "99999", "900", "720", false},  // below every screen
      {"-850", "40", "900", "720", false},   // only 50 pixels of it on the screen
      {"30", "40", "0", "720", false},
      {"30", "40", "-900", "720", false},
      {"30", "40", "9x", "720", false},
      {"30", "", "900", "720", false},
      {"30", "40", "900", "99999999999", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.x) + "," + c.y + "," + c.w + "," + c.h);
    for (const auto& [key, value] : {std::pair{"X", c.x}, {"Y", c.y}, {"Width", c.w}, {"Height", c.h}}) {
      ASSERT_TRUE(app::config_write("Window", key, value));
    }
    const QRect want = c.kept ? QRect(30, 40, 900, 720) : app::kDefaultWindowGeometry;
    EXPECT_EQ(app::read_window_geometry().geometry, want);
    start();
    EXPECT_EQ(window_->geometry(), want);
    window_.reset();
    services_.reset();
  }
}

}  // namespace
