// The library behind the interface: the store's two connections, the
// writer's thread, and what ties them together (the daily backup before a
// day's first change, whether another process has written).
#include "library/library.h"

#include <cerrno>
#include <future>
#include <mutex>

#include "library/backups.h"
#include "library/connection.h"
#include "library/exchange.h"
#include "library/operations.h"
#include "library/reads.h"
#include "library/schema.h"
#include "library/store.h"
#include "library/writer.h"

namespace velmo::library {
namespace {

class LibraryFile final : public Library {
 public:
  LibraryFile(OpenedStore store, std::filesystem::path backups)
      : report_(std::move(store.report)),
        refusal_(std::move(store.refusal)),
        backups_(std::move(backups)),
        read_(std::move(store.read)) {
    try {
      if (store.write) writes_version_ = data_version(*store.write);
      if (store.write && read_) reads_version_ = data_version(*read_);
    } catch (const SQLite::Exception&) {
      // Told by the first change or read that fails the same way.
    }
    writable_ = store.write != nullptr;
    writer_ = std::make_unique<Writer>(std::move(store.write));
  }

  // The reads' connection closes first: the write connection, closing last,
  // then folds the WAL into the file and removes it, which a read-only one
  // cannot.
  ~LibraryFile() override {
    writer_->flush();
    {
      const std::lock_guard lock(read_mutex_);
      read_.reset();
    }
    writer_.reset();
  }

  const OpenReport& report() const override { return report_; }
  bool writable() const override { return writable_; }

  std::vector<ListInfo> lists() override {
    return read([](SQLite::Database& db) { return read_lists(db); });
  }
  std::vector<Entry> entries(ListId list) override {
    return read([list](SQLite::Database& db) { return read_entries(db, list); });
  }
  std::vector<std::string> searches() override {
    return read([](SQLite::Database& db) { return read_searches(db); });
  }
  bool is_favourite(const std::string& track_id) override {
    return read([&](SQLite::Database& db) { return read_is_favourite(db, track_id); });
  }

  void change(Change change, std::function<void(const Outcome&)> done) override {
    writer_->post([this, change = std::move(change), done = std::move(done)](SQLite::Database* db) {
      const Outcome outcome = db != nullptr ? write(*db, change) : Outcome{false, refusal_};
      if (done) done(outcome);
    });
  }

  void flush() override { writer_->flush(); }

  bool changed_elsewhere() override {
    const std::lock_guard lock(read_mutex_);
    if (!read_) return false;
    bool changed = others_wrote_;
    others_wrote_ = false;
    try {
      const std::int64_t now = data_version(*read_);
      changed = changed || now != reads_version_;
      reads_version_ = now;
    } catch (const SQLite::Exception&) {
      // A file that cannot be read now is told of by the reads.
    }
    return changed;
  }

  std::vector<BackupInfo> backups() override { return list_backups(backups_); }

  std::string restore(const std::filesystem::path& backup) override;
  std::string export_json(std::optional<ListId> list) override;
  std::string export_m3u8(ListId list) override;
  ImportReport import_json(const std::string& json) override;

 private:
  // Runs a read on the read connection; a read that fails answers nothing.
  template <typename Read>
  auto read(Read&& query) -> decltype(query(std::declval<SQLite::Database&>())) {
    const std::lock_guard lock(read_mutex_);
    if (!read_) return {};
    try {
      return query(*read_);
    } catch (const SQLite::Exception&) {
      return {};
    }
  }

  // On the library's thread: one change, after the day's backup, noting
  // whether another connection wrote meanwhile (see changed_elsewhere).
  Outcome write(SQLite::Database& db, const Change& change) {
    try {
      const auto now = Clock::now();
      if (!daily_backup_taken(backups_, now)) take_backup(db, backups_, "", now);
    } catch (const std::exception&) {
      // A backup that cannot be taken (a full disk) does not hold up the
      // change, which says so itself if the disk refuses it too.
    }
    return written_noting_others(db, [&] { return apply_change(db, change); });
  }

  // The reads' connection sees this process's commits as any other's; the
  // write connection's data_version changes only for other connections'.
  // After each own commit the reads' version is taken as seen, and what
  // another connection wrote around it is told by the write connection's.
  template <typename Write>
  Outcome written_noting_others(SQLite::Database& db, Write&& write) {
    Outcome outcome;
    try {
      const std::int64_t before = data_version(db);
      outcome = write();
      const std::lock_guard lock(read_mutex_);
      bool others = before != writes_version_;
      if (read_) reads_version_ = data_version(*read_);
      writes_version_ = data_version(db);
      others = others || writes_version_ != before;
      others_wrote_ = others_wrote_ || others;
    } catch (const SQLite::Exception& failure) {
      const int system_error = errno;
      if (outcome.written) return outcome;
      return {false, why_failed(failure, system_error)};
    } catch (const std::exception& failure) {
      return {false, failure.what()};
    }
    return outcome;
  }

  const OpenReport report_;
  const std::string refusal_;
  const std::filesystem::path backups_;
  bool writable_ = false;

  // Under read_mutex_: the read connection, used by any caller's thread and
  // by the library's thread after a commit; the versions seen.
  std::mutex read_mutex_;
  std::unique_ptr<SQLite::Database> read_;
  std::int64_t reads_version_ = 0;
  bool others_wrote_ = false;
  // Only the library's thread: the write connection's version after its
  // last commit.
  std::int64_t writes_version_ = 0;

  std::unique_ptr<Writer> writer_;
};

std::string LibraryFile::restore(const std::filesystem::path& backup) {
  if (!sound_library_file(backup)) return "the backup is damaged or is not a Velmo library";
  std::promise<std::string> why;
  writer_->post([&](SQLite::Database* db) {
    if (db == nullptr) return why.set_value(refusal_);
    const Outcome outcome = written_noting_others(*db, [&]() -> Outcome {
      // Read whole first: the library's own backup, taken next, may take
      // the very name being restored from.
      auto copy = open_in_memory();
      {
        SQLite::Database from(utf8_path(backup), SQLite::OPEN_READONLY);
        copy_database(from, *copy);
      }
      if (schema_version(*copy) > kSchemaVersion) {
        return {false, "the backup was written by a newer version of Velmo"};
      }
      take_backup(*db, backups_, "before-restore", Clock::now());
      copy_database(*copy, *db);
      migrate(*db);
      return {true, {}};
    });
    why.set_value(outcome.why);
  });
  return why.get_future().get();
}

std::string LibraryFile::export_json(std::optional<ListId> list) {
  return read([&](SQLite::Database& db) {
    std::vector<ListContents> contents;
    for (const ListInfo& info : read_lists(db)) {
      if (!list || info.id == *list) contents.push_back({info, read_entries(db, info.id)});
    }
    return write_exchange_json(contents);
  });
}

std::string LibraryFile::export_m3u8(ListId list) {
  return read([&](SQLite::Database& db) { return write_m3u8(read_entries(db, list)); });
}

Library::ImportReport LibraryFile::import_json(const std::string& json) {
  const ImportDocument document = read_exchange_json(json);
  std::promise<ImportReport> report;
  writer_->post([&](SQLite::Database* db) {
    if (db == nullptr || !document.readable) {
      ImportReport refused;
      refused.refused = document.refused;
      if (db == nullptr) refused.refused.push_back(refusal_);
      return report.set_value(std::move(refused));
    }
    ImportReport written;
    written_noting_others(*db, [&] {
      written = write_import(*db, document);
      return Outcome{written.written, {}};
    });
    report.set_value(std::move(written));
  });
  return report.get_future().get();
}

}  // namespace

std::unique_ptr<Library> Library::open(const std::filesystem::path& file,
                                       const std::filesystem::path& backups) {
  return std::make_unique<LibraryFile>(open_store(file, backups), backups);
}

}  // namespace velmo::library
