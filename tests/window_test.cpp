/*
 * Checks the window as it is built and the way its controls follow the state: places, fonts,
 * texts, the names given to screen readers and the notices sent after commands. Most tests read
 * the widgets directly. Those about scroll bars and cut titles show the window first, because the
 * layout and visibility they examine depend on it. The last test runs real commands in sequence
 * and counts the notices that each one brings.
 */
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include "player_fixture.h"

namespace velmo::testing_support {
namespace {

using WindowTest = PlayerTest;

// Lists the direct child widgets in the order the parent holds them, so a control added, removed
// or moved in that order changes the result. Children that are no widgets are passed over, and a
// widget without a name would appear as an empty string.
QStringList child_widget_names(QWidget* root) {
  QStringList names;
  for (QObject* child : root->children()) {
    if (child->isWidgetType()) names << child->objectName();
  }
  return names;
}

TEST_F(WindowTest, TitleAndFixedGeometry) {
  QWidget* root = state.widgets.root.get();
  EXPECT_EQ(root->objectName(), "root");
  EXPECT_EQ(root->windowTitle(), "Velmo_music播放器v1.2");
  EXPECT_EQ(root->geometry(), QRect(500, 100, 455, 425));

  // Minimum and maximum are equal, so a request for 800 by 600 is cut back to 455 by 425.
  root->resize(800, 600);
  EXPECT_EQ(root->size(), QSize(455, 425));
  EXPECT_EQ(root->minimumSize(), QSize(455, 425));
  EXPECT_EQ(root->maximumSize(), QSize(455, 425));
}

TEST_F(WindowTest, ControlsInOrderWithTheirTextsPlacesAndFonts) {
  EXPECT_EQ(
      child_widget_names(state.widgets.root.get()),
      QStringList({"label",        "entry",         "bottonSearch",     "bottonPlay",     "bottonUp",
                   "bottonDown",   "text_now_song", "bottonDownload",   "text",           "elapsed_time",
                   "position_bar", "total_time",    "favourite_button", "library_button", "play_order",
                   "mute_button",  "volume_bar",    "lyrics_toggle",    "band_notice",    "save_progress"}));

  const struct {
    QWidget* widget;
    QString text;
    QPoint position;
    QSize size;  // empty: the control's natural size
    int points;
  } controls[] = {
      {state.widgets.label, "输入歌名或歌手", {10, 10}, {}, 16},
      {state.widgets.entry, "", {170, 10}, {200, 30}, 15},
      {state.widgets.bottonSearch, "搜索", {380, 8}, {70, 33}, 15},
      {state.widgets.bottonPlay, "▶", {351, 58}, {35, 30}, 15},
      {state.widgets.bottonUp, "|◀", {306, 58}, {35, 30}, 15},
      {state.widgets.bottonDown, "▶|", {396, 58}, {35, 30}, 15},
      {state.widgets.text_now_song, "", {130, 65}, {}, 8},
      {state.widgets.bottonDownload, "下  载", {30, 58}, {}, 15},
      {state.widgets.text, "", {30, 100}, {400, 300}, 15},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.widget->objectName().toStdString());
    // QWidget has no text of its own, so each kind that has one is tried in turn. The result list
    // matches none of them and stays empty, as its row in the table expects.
    QString text;
    if (auto* button = qobject_cast<QPushButton*>(c.widget)) text = button->text();
    if (auto* label = qobject_cast<QLabel*>(c.widget)) text = label->text();
    if (auto* entry = qobject_cast<QLineEdit*>(c.widget)) text = entry->text();
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(c.widget->pos(), c.position);
    // A size left out of the table is Qt's default of -1 by -1, which counts as empty and selects
    // the size hint.
    EXPECT_EQ(c.widget->size(), c.size.isEmpty() ? c.widget->sizeHint() : c.size);
    // Asking for the value at 0 gives an empty string if no family is set, so the check fails
    // without reading past the end.
    EXPECT_EQ(c.widget->font().families().value(0), "宋体");
    EXPECT_EQ(c.widget->font().pointSize(), c.points);
  }
}

// The expected texts are built from code points, so an invisible character after a symbol, such as
// a variation selector, would make the comparison fail.
TEST_F(WindowTest, SymbolsAreSingleCharacters) {
  EXPECT_EQ(state.widgets.bottonPlay->text(), QString(QChar(0x25B6)));
  EXPECT_EQ(state.widgets.bottonUp->text(), QString("|") + QChar(0x25C0));
  EXPECT_EQ(state.widgets.bottonDown->text(), QString(QChar(0x25B6)) + "|");
}

TEST_F(WindowTest, NowPlayingLabelIsRedPlainTextAndGrowsWithItsText) {
  QLabel* label = state.widgets.text_now_song;
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
  // Titles come from outside and may contain markup. As rich text the tags would vanish and the
  // name turn bold; as plain text they are shown as they are.
  set_now_song(state, "<b>晴天</b>-周杰伦");
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(now_song(state), "<b>晴天</b>-周杰伦");
  EXPECT_GE(label->width(), label->sizeHint().width());
}

TEST_F(WindowTest, ResultListSelectsRowsAndShowsItsLengthOnlyWhenItDoesNotFit) {
  QListWidget* list = state.widgets.text;
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection)
      << "Ctrl- and Shift-click pick several";
  EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // A child is visible in Qt's sense only when its window is, so without this the scroll bar would
  // count as hidden however many rows there were.
  state.widgets.root->show();
  const QRect place = list->geometry();
  const auto bar_shown = [list] { return list->verticalScrollBar()->isVisible(); };
  for (int row = 0; row < 3; ++row) list->addItem("歌曲:晴天  歌手:周杰伦");
  // Lets the list lay out its three rows first; otherwise a bar that appears late would go
  // unnoticed.
  QApplication::processEvents();
  EXPECT_FALSE(bar_shown()) << "three rows fit";
  for (int row = 0; row < 92; ++row) list->addItem("歌曲:晴天  歌手:周杰伦");
  EXPECT_TRUE(wait_until(bar_shown)) << "95 rows do not";
  // The bar has to take its room from inside the list, as the window has a fixed size and no space
  // to give.
  EXPECT_EQ(list->geometry(), place) << "within the list's own pixels";
}

TEST_F(WindowTest, ALongTitleIsCutBeforeTheButtonsAndWholeForTheReaderAndTheTooltip) {
  state.widgets.root->show();
  // Sixty characters of title and four for hyphen and artist, far more than fit before the
  // buttons.
  const QString title = QString("很长的歌名").repeated(12) + "-周杰伦";
  set_now_song(state, title);
  QLabel* label = state.widgets.text_now_song;
  EXPECT_LE(label->geometry().right(), state.widgets.bottonUp->geometry().left()) << "it runs over no button";
  EXPECT_TRUE(label->text().endsWith("…")) << label->text().toStdString();
  // The label holds the cut text, so the full one has to be kept apart from it for whoever asks
  // what is playing.
  EXPECT_EQ(now_song(state), title);
  EXPECT_EQ(label->accessibleName(), title);
  EXPECT_EQ(label->toolTip(), title);
  // A short title after a long one shows that the tooltip is taken away again and does not linger
  // from the title before.
  set_now_song(state, "晴天-周杰伦");
  EXPECT_EQ(label->text(), "晴天-周杰伦");
  EXPECT_TRUE(label->toolTip().isEmpty()) << "a text shown whole needs no tooltip";
}

TEST_F(WindowTest, EntrySnapshotIsTheTextUnchanged) {
  // Before the first snapshot there is no value at all, which is not the same as an empty text.
  EXPECT_FALSE(state.user_input.has_value());
  // Spaces are kept at both ends, and an empty entry gives a snapshot that holds an empty string.
  for (const QString& typed : {QString("   "), QString(" 晴天 "), QString()}) {
    state.widgets.entry->setText(typed);
    get_input(state);
    EXPECT_EQ(*state.user_input, typed.toStdString());
  }
}

// The glyphs on the buttons read as "vertical line vertical line": a screen
// reader gets what a press does instead, the toggle's following its text.
TEST_F(WindowTest, ScreenReadersGetWhatEachControlDoes) {
  // Asks the accessibility interface, which is what a screen reader gets, and not the widget's
  // property. A widget without an interface gives "(none)" and so fails with a readable message.
  const auto name_of = [](QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString("(none)");
  };
  const std::pair<QWidget*, QString> controls[] = {
      {state.widgets.label, "输入歌名或歌手"}, {state.widgets.entry, "输入歌名或歌手"},
      {state.widgets.bottonSearch, "搜索"},    {state.widgets.bottonPlay, "播放"},
      {state.widgets.bottonUp, "上一首"},      {state.widgets.bottonDown, "下一首"},
      {state.widgets.bottonDownload, "下载"},  {state.position.position_bar, "播放进度"},
  };
  for (const auto& [widget, name] : controls) {
    EXPECT_EQ(name_of(widget), name) << widget->objectName().toStdString();
  }
  // The name tells what the next press does, so it is the opposite of the state: while playing it
  // says pause.
  set_pause_resume(state, kPlaying);
  EXPECT_EQ(name_of(state.widgets.bottonPlay), "暂停");
  set_pause_resume(state, kPaused);
  EXPECT_EQ(name_of(state.widgets.bottonPlay), "播放");
}

// Counts calls to a listener added to the notices and expects the count to rise with each command.
// The commands run in this order because later ones need earlier ones: the search supplies the
// rows, and the double-click the row that previous and next step from.
TEST_F(WindowTest, EveryCommandEndsByTellingWhoFollowsThePlayer) {
  int told = 0;
  state.notices.changed.push_back([&told] { ++told; });
  const struct {
    const char* what;
    std::function<void()> command;
  } commands[] = {
      {"search", [this] { search("周杰伦"); }},
      {"Return", [this] { QTest::keyClick(state.widgets.entry, Qt::Key_Return); }},
      {"double-click", [this] { double_click_row(1); }},
      {"play/pause", [this] { click(state.widgets.bottonPlay); }},
      {"previous", [this] { click(state.widgets.bottonUp); }},
      {"next", [this] { click(state.widgets.bottonDown); }},
      {"save", [this] { click(state.widgets.bottonDownload); }},
      {"lyrics", [this] { click(state.lyrics.toggle); }},
  };
  for (const auto& c : commands) {
    // Taken anew for each command, so notices from the ones before do not count for this one.
    const int before = told;
    c.command();
    // The sound's own changes are told too, so a command may not be the
    // only one that told.
    EXPECT_GT(told, before) << c.what;
  }
}

}  // namespace
}  // namespace velmo::testing_support
