#include "player_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <sstream>

#include "app/library/library_room.h"
#include "app/save/save.h"
#include "app/settings/settings_window.h"
#include "app/window.h"
#include "playback/player.h"
#include "tone_detector.h"

namespace velmo::testing_support {

namespace {
ServiceClient test_client(const std::string& host) {
  ServiceClient client(ServiceSettings{host, "K8TWQ2MXVHA", "周杰伦"});
  client.request_limits.total_timeout = std::chrono::seconds(3);
  return client;
}
}  // namespace

DiagnosticsSink RecordedOutput::sink() const {
  // The lambda holds its own share of the lines. `output` is declared after `state` and so
  // destroyed before it, while state.diagnostics still holds this sink.
  return [lines = lines_](OutputStream stream, const std::string& line) {
    std::lock_guard lock(lines->mutex);
    (stream == OutputStream::diagnostics ? lines->diagnostics : lines->failures) += line;
  };
}

void RecordedOutput::clear() {
  std::lock_guard lock(lines_->mutex);
  lines_->diagnostics.clear();
  lines_->failures.clear();
}

std::string RecordedOutput::diagnostics() const {
  std::lock_guard lock(lines_->mutex);
  return lines_->diagnostics;
}

std::string RecordedOutput::failures() const {
  std::lock_guard lock(lines_->mutex);
  return lines_->failures;
}

std::vector<std::string> RecordedOutput::failure_lines() const {
  std::vector<std::string> lines;
  // failures() locks and returns a copy; the mutex is not recursive, so holding it here as well
  // would deadlock.
  std::istringstream in(failures());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

PlayerTest::PlayerTest()
    : state(test_client(service.host()),
            Folders{home / "cache/music_back_file", home / "Music/Download music",
                    home / "data/velmo/library.db"}) {
  build_window(state);
  state.lyrics.enabled = false;  // tests about the lyrics switch them on
  state.show_info = [this](const QString& title, const QString& message) {
    boxes.push_back({title, message});
  };
  state.diagnostics = output.sink();
  state.widgets.root->show();
}

PlayerTest::~PlayerTest() {
  // Workers and saves outliving the test would meet a removed folder and
  // stand-in.
  cancel_save(state);
  EXPECT_TRUE(wait_until(save_thread_idle, std::chrono::seconds(20)));
  EXPECT_TRUE(wait_until([] { return player::live_workers() == 0; }, std::chrono::seconds(20)));
}

void PlayerTest::point_client_at(const std::string& host) {
  ServiceClient client(ServiceSettings{host, "K8TWQ2MXVHA", "周杰伦"});
  // The limits must be read before the move below replaces the old client; this carries over the 3
  // s total timeout and whatever a test has changed since.
  client.request_limits = state.client.request_limits;
  client.download_limits = state.client.download_limits;
  client.save_limits = state.client.save_limits;
  state.client = std::move(client);
}

void PlayerTest::type_in_entry(const QString& text) {
  // As pasted: QTest types only ASCII.
  state.widgets.entry->setText(text);
}

void PlayerTest::click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

void PlayerTest::search(const QString& keyword) {
  type_in_entry(keyword);
  click(state.widgets.bottonSearch);
}

QStringList PlayerTest::rows() const {
  QStringList texts;
  for (int row = 0; row < state.widgets.text->count(); ++row) texts << state.widgets.text->item(row)->text();
  return texts;
}

void PlayerTest::double_click_row(int row, Qt::MouseButton button) {
  QListWidget* list = state.widgets.text;
  // `row` must exist. Scrolling comes first because the item's rectangle is in viewport
  // coordinates: a row out of view would put the click outside the viewport.
  list->scrollToItem(list->item(row));
  const QPoint centre = list->visualItemRect(list->item(row)).center();
  // The whole gesture: QTest tracks the button state only this way.
  QTest::mousePress(list->viewport(), button, {}, centre);
  QTest::mouseRelease(list->viewport(), button, {}, centre);
  QTest::mouseDClick(list->viewport(), button, {}, centre);
  QTest::mouseRelease(list->viewport(), button, {}, centre);
}

void PlayerTest::open_library() {
  std::future<std::unique_ptr<library::Library>> opening =
      start_opening_library(state.folders.library_file, backup_folder(state));
  take_library(state, opening);
}

void PlayerTest::reopen_library() {
  if (state.library.store != nullptr) state.library.store->flush();
  state.library.store.reset();
  open_library();
}

bool PlayerTest::save_and_wait() {
  click(state.widgets.bottonDownload);
  return wait_until([this] { return !save_under_way(state); }, std::chrono::seconds(30));
}

bool PlayerTest::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

ShownBox PlayerTest::click_and_accept_real_box(QPushButton* button) {
  const InformationBox observer = state.show_info;
  state.show_info = [root = state.widgets.root.get()](const QString& title, const QString& message) {
    QMessageBox::information(root, title, message);
  };
  // The box opens once the handler is done waiting for its answer, while
  // the event loop may have run for a while: look for it until it shows.
  ShownBox shown;
  QTimer look_for_box;
  QObject::connect(&look_for_box, &QTimer::timeout, [&shown, &look_for_box] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    look_for_box.stop();
    shown = {box->windowTitle(), box->text()};
    box->accept();
  });
  look_for_box.start(10);
  click(button);
  // A save's box opens once the save has ended, after the click.
  wait_until([&look_for_box] { return !look_for_box.isActive(); });
  state.show_info = observer;
  return shown;
}

int PlayerTest::heard_now() {
  const char* file = std::getenv("SDL_DISKAUDIOFILE");
  return file == nullptr ? 0 : heard_tone(file);
}

}  // namespace velmo::testing_support
