#include "app/core/cursor_rest.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <QWidget>
#include <chrono>

namespace velmo {
namespace {

// Counts the repaints of one widget: a blinking cursor repaints its entry
// twice a second, a steady one never.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

int paints_over(PaintCounter& counter, int milliseconds) {
  counter.paints = 0;
  QTest::qWait(milliseconds);
  return counter.paints;
}

TEST(CursorRestTest, BlinkStopsWhenIdleAndTypingStartsItAgain) {
  QWidget root;
  auto* entry = new QLineEdit(&root);
  rest_cursor_when_idle(entry, std::chrono::milliseconds(2000));
  root.show();
  root.activateWindow();
  entry->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
  PaintCounter counter;
  entry->installEventFilter(&counter);

  // Generous spans: the cursor changes every 500 ms, even on a loaded machine.
  EXPECT_GE(paints_over(counter, 1600), 2) << "blinks while the user may be typing";
  // The rest begins, with the cursor lit: that last repaint is delivered
  // before the count starts.
  (void)QTest::qWaitFor([] { return QGuiApplication::styleHints()->cursorFlashTime() == 0; }, 3000);
  QCoreApplication::processEvents();
  ASSERT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 0);
  EXPECT_EQ(paints_over(counter, 1200), 0) << "no repaint once the cursor rests";

  QTest::keyClick(entry, 'a');
  EXPECT_GE(paints_over(counter, 1600), 2) << "typing brings the blink back";
  EXPECT_EQ(entry->text(), "a");
}

}  // namespace
}  // namespace velmo
