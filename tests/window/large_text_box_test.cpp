// The box for texts of any size: which texts it shows whole, what it shows of a big one, and that
// everything that reads it (its text, work on it, copying) gets the whole text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>
#include <string>
#include <thread>

#include "codec/qt_text.h"
#include "widgets/controls.h"
#include "widgets/large_text_box.h"

namespace {

using app::LargeTextBox;

template <class Cond>
bool process_until(Cond cond) {
  QElapsedTimer t;
  t.start();
  while (!cond() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return cond();
}

Text repeat(const std::string& unit, std::size_t size) {
  Text t;
  while (t.size() < size) t += unit;
  return t;
}

TEST(LargeTextBox, ShowsWholeWhatItCanLayOutAndTheBeginningOfTheRest) {
  const Text zhong = codec::gbk("中");
  // A GB18030 four-byte character: a surrogate pair in the box, which no piece may split.
  const Text four = codec::gbk("\xF0\x9F\x98\x80");
  const struct {
    const char* what;
    Text text;
    bool preview;
  } cases[] = {
      {"short lines up to the size shown whole", repeat(codec::gbk("ab中文\r\n"), LargeTextBox::kShownWhole - 8), false},
      {"a line as long as may be shown", Text(LargeTextBox::kLongLine, 'x'), false},
      {"too big", repeat(codec::gbk("ab中文\r\n"), LargeTextBox::kShownWhole + 1), true},
      {"one line too long", Text(LargeTextBox::kLongLine + 1, 'x'), true},
      {"a character across the end of what is shown", Text(LargeTextBox::kPreview - 1, 'a') + repeat(zhong, LargeTextBox::kShownWhole), true},
      {"characters of two halves in one long line", repeat(four + "a", LargeTextBox::kShownWhole + 5), true},
  };
  for (const auto& c : cases) {
    LargeTextBox box;
    box.show_text(c.text);
    const QString whole = codec::to_multiline(c.text);
    EXPECT_EQ(box.previewing(), c.preview) << c.what;
    EXPECT_EQ(box.isReadOnly(), c.preview) << c.what;
    EXPECT_EQ(box.whole_size(), c.text.size()) << c.what;
    EXPECT_EQ(box.whole_qstring(), whole) << c.what;
    EXPECT_EQ(app::control_text(&box), whole) << c.what;
    const QString shown = box.toPlainText();
    if (!c.preview) {
      EXPECT_EQ(shown, whole) << c.what;
      continue;
    }
    // The beginning, whole characters only, its long lines broken into pieces the box lays out at once.
    EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter)) << c.what;
    EXPECT_LE(shown.size(), static_cast<qsizetype>(LargeTextBox::kPreview + LargeTextBox::kPreview / LargeTextBox::kPiece))
        << c.what;
    EXPECT_GT(shown.size(), static_cast<qsizetype>(LargeTextBox::kPreview / 4)) << c.what;
    for (const QString& line : shown.split(QLatin1Char('\n'))) {
      EXPECT_LE(line.size(), LargeTextBox::kPiece) << c.what;
      EXPECT_FALSE(!line.isEmpty() && line.back().isHighSurrogate()) << c.what;
    }
    if (!whole.contains(QLatin1Char('\n'))) EXPECT_TRUE(whole.startsWith(QString(shown).remove(QLatin1Char('\n')))) << c.what;
  }
}

TEST(LargeTextBox, ReplacingABigTextByOtherMeansEndsThePreview) {
  LargeTextBox box;
  int changes = 0;
  QObject::connect(&box, &LargeTextBox::preview_changed, [&] { ++changes; });
  box.show_text(Text(LargeTextBox::kShownWhole + 1, 'x'));
  const unsigned shown = box.generation();
  box.setPlainText(QStringLiteral("typed 中文\nline"));
  EXPECT_FALSE(box.previewing());
  EXPECT_FALSE(box.isReadOnly());
  EXPECT_NE(box.generation(), shown);
  EXPECT_EQ(box.whole_text(), codec::gbk("typed 中文\r\nline"));
  EXPECT_EQ(changes, 2);
  box.show_text(Text(LargeTextBox::kShownWhole + 1, 'y'));
  box.clear();
  EXPECT_FALSE(box.previewing());
  EXPECT_EQ(box.whole_size(), 0u);
}

TEST(LargeTextBox, WorkOnTheWholeTextRunsAtOnceForSmallTextsAndOffTheWindowThreadForBigOnes) {
  LargeTextBox box;
  const std::thread::id window = std::this_thread::get_id();
  std::thread::id worked_on;
  Text seen;
  bool done = false;
  auto work = [&](const Text& whole) -> LargeTextBox::Then {
    worked_on = std::this_thread::get_id();
    seen = whole;
    return [&] { done = std::this_thread::get_id() == window; };
  };

  box.setPlainText(QStringLiteral("a\nb"));
  box.with_whole(work);
  EXPECT_TRUE(done);  // before with_whole returned, as the small text's handlers always did
  EXPECT_EQ(worked_on, window);
  EXPECT_EQ(seen, "a\r\nb");

  const Text big = repeat("0123456789\r\n", LargeTextBox::kShownWhole + 1);
  box.show_text(big);
  done = false;
  QList<bool> busy;
  QObject::connect(&box, &LargeTextBox::busy_changed, [&](bool b) { busy << b; });
  box.with_whole(work);
  EXPECT_TRUE(box.busy());
  EXPECT_TRUE(process_until([&] { return done; }));
  EXPECT_NE(worked_on, window);
  EXPECT_EQ(seen, big);
  EXPECT_FALSE(box.busy());
  EXPECT_EQ(busy, (QList<bool>{true, false}));
}

TEST(LargeTextBox, CopyingEverythingShownCopiesTheWholeText) {
  LargeTextBox box;
  QStringList copied;
  box.set_clipboard([&](const QString& text) { copied << text; });
  const Text big = repeat(codec::gbk("墨衡 text\r\n"), LargeTextBox::kShownWhole + 1);
  box.show_text(big);

  // Part of what is shown copies as in any box.
  QTextCursor c = box.textCursor();
  c.setPosition(0);
  c.setPosition(2, QTextCursor::KeepAnchor);
  box.setTextCursor(c);
  QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("墨衡"));
  EXPECT_TRUE(copied.isEmpty());

  box.selectAll();
  QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(process_until([&] { return !copied.isEmpty(); }));
  EXPECT_EQ(copied, QStringList{codec::to_multiline(big)});
}

// A paste that makes a big text is put together off the window thread and kept whole, where the
// cursor was and in place of the selection; a small one is pasted as in any box.
TEST(LargeTextBox, PastingABigTextKeepsItWhole) {
  const QString line = QStringLiteral("墨衡 text\n");
  const QString big = line.repeated(static_cast<qsizetype>(LargeTextBox::kShownWhole / 8 + 1));
  const struct {
    QString pasted;
    bool whole;  // ends as a big text held whole
  } cases[] = {{big, true}, {QString(70000, QLatin1Char('x')), true}, {QStringLiteral("中\nx"), false}};
  for (const auto& c : cases) {
    LargeTextBox box;
    box.setPlainText(QStringLiteral("abXYcd"));
    QTextCursor at = box.textCursor();
    at.setPosition(2);
    at.setPosition(4, QTextCursor::KeepAnchor);
    box.setTextCursor(at);
    QGuiApplication::clipboard()->setText(c.pasted);
    box.paste();
    ASSERT_TRUE(process_until([&] { return !box.busy(); }));
    const QString expected = QStringLiteral("ab") + c.pasted + QStringLiteral("cd");
    EXPECT_EQ(box.previewing(), c.whole) << c.pasted.size();
    EXPECT_TRUE(box.whole_text() == codec::from_multiline(expected)) << c.pasted.size();
  }
}

}  // namespace
