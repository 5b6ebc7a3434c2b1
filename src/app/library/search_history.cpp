#include "app/library/search_history.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QStringListModel>
#include <QTimer>

#include "app/core/controls.h"
#include "app/core/handler_guard.h"
#include "app/core/notices.h"
#include "app/library/library_room.h"
#include "app/search/search.h"

namespace velmo {

namespace {

QStringList history_texts(const AppState& state) {
  QStringList texts;
  for (const std::string& keyword : state.library.searches) texts << QString::fromStdString(keyword);
  return texts;
}

// Shift+Delete on a keyword the popup highlights takes it out of the history.
class RemoveOnShiftDelete : public QObject {
 public:
  RemoveOnShiftDelete(AppState& state, QCompleter* completer)
      : QObject(completer), state_(state), completer_(completer) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Delete || key->modifiers() != Qt::ShiftModifier) return false;
    const QModelIndex current = completer_->popup()->currentIndex();
    if (!current.isValid()) return false;
    const std::string keyword = current.data().toString().toStdString();
    enter(state_, [&] { remove_search(state_, keyword); });
    return true;
  }

 private:
  AppState& state_;
  QCompleter* completer_;
};

}  // namespace

namespace {

// The entry's completer over the history, made when the listener first
// types or presses ↓, not as the player starts: with its popup it costs a
// third of a MiB.
QCompleter* history_completer(AppState& state) {
  QLineEdit* entry = state.widgets.entry;
  if (entry->completer() != nullptr) return entry->completer();
  auto* completer = new QCompleter(new QStringListModel(history_texts(state), entry), entry);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setFilterMode(Qt::MatchContains);
  completer->setMaxVisibleItems(static_cast<int>(library::kSearchesKept));
  completer->popup()->setAccessibleName("搜索历史");
  completer->popup()->setFont(song_font(12));
  completer->popup()->installEventFilter(new RemoveOnShiftDelete(state, completer));
  entry->setCompleter(completer);
  // A keyword taken from the history is searched at once. Taken with
  // Return, the entry has just searched it (the key reaches the entry
  // before the completer tells of it); clicked, it has not.
  QObject::connect(completer, qOverload<const QString&>(&QCompleter::activated), entry,
                   [&state, entry](const QString& keyword) {
                     if (state.library.searched_just_now == keyword.toStdString()) return;
                     entry->setText(keyword);
                     enter(state, [&state] { run(state); });
                   });
  return completer;
}

void offer_completions(AppState& state) {
  QCompleter* completer = history_completer(state);
  completer->setCompletionPrefix(state.widgets.entry->text());
  completer->complete();
}

}  // namespace

void offer_search_history(AppState& state) {
  QLineEdit* entry = state.widgets.entry;
  // Made by the first keystroke, the completer offers for it too; after
  // that, the entry's own completion does.
  QObject::connect(entry, &QLineEdit::textEdited, entry, [&state, entry] {
    if (entry->completer() == nullptr) offer_completions(state);
  });
  auto* down = new QShortcut(QKeySequence(Qt::Key_Down), entry, nullptr, nullptr, Qt::WidgetShortcut);
  QObject::connect(down, &QShortcut::activated, entry, [&state] { offer_completions(state); });
  state.library.changed.push_back([&state](library::ListId list) {
    QCompleter* completer = state.widgets.entry->completer();
    if (list != 0 || completer == nullptr) return;
    static_cast<QStringListModel*>(completer->model())->setStringList(history_texts(state));
  });
  state.notices.searched.push_back([entry](AppState& state, const std::string& keyword) {
    keep_change(state, library::RecordSearch{keyword});
    state.library.searched_just_now = keyword;
    QTimer::singleShot(0, entry, [&state] { state.library.searched_just_now.reset(); });
  });
}

void remove_search(AppState& state, const std::string& keyword) {
  guarded(state, "cannot change the search history",
          [&] { keep_change(state, library::RemoveSearch{keyword}); });
}

void clear_searches(AppState& state) {
  guarded(state, "cannot clear the search history", [&] { keep_change(state, library::ClearSearches{}); });
}

}  // namespace velmo
