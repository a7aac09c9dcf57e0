// The history database: opening it safely, carrying the earlier file over, writing a
// record, and the queries a reader makes.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "device/DeviceChangeRules.h"
#include "install/HistoryFile.h"
#include "install/HistoryLines.h"
#include "install/InstallAttempt.h"

namespace {

// How long a writer waits for the others of a fleet (and for a first run's carrying over).
constexpr int kBusyTimeoutMs = 30000;

struct DbClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;

struct StatementFinalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

std::string TextOf(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string DbError(sqlite3* db, const std::string& path) {
  return "cannot write " + path + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Runs `step` (false on failure, with `*error` set or the database's error left) until it
// succeeds, again while the failure is another connection's lock: the busy handler waits
// those out, but SQLite answers some of them at once (a new file's journal mode being set by
// another run, a WAL being recovered), and a fleet's runs make their first records together.
// A transaction left open by a failed step is rolled back.
bool WithRetries(sqlite3* db, const std::string& path, std::string* error,
                 const std::function<bool()>& step) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (int pauseMs = 1;; pauseMs = std::min(pauseMs * 2, 50)) {
    error->clear();
    if (step()) return true;
    const int code = sqlite3_errcode(db) & 0xFF;
    if (error->empty()) *error = DbError(db, path);
    if (sqlite3_get_autocommit(db) == 0) Exec(db, "ROLLBACK");
    if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
}

Statement Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &s, nullptr) != SQLITE_OK)
    return nullptr;
  return Statement(s);
}

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
  sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Writes the row of one record: the attempt id is its key; a record of an earlier version
// without one is keyed by `fallbackKey`.
Statement PrepareUpsert(sqlite3* db) {
  return Prepare(db,
                 "INSERT INTO attempts(key, time, terminal, result, record) VALUES(?1, ?2, ?3, ?4, ?5) "
                 "ON CONFLICT(key) DO UPDATE SET time = excluded.time, terminal = excluded.terminal, "
                 "result = excluded.result, record = excluded.record "
                 "WHERE excluded.result <> 'started' OR attempts.result = 'started'");
}

bool Upsert(sqlite3_stmt* s, const nlohmann::json& record, const std::string& text,
            const std::string& fallbackKey) {
  if (s == nullptr) return false;
  sqlite3_reset(s);
  const std::string id = TextOf(record, "attempt");
  BindText(s, 1, id.empty() ? fallbackKey : "attempt:" + id);
  BindText(s, 2, TextOf(record, "time"));
  BindText(s, 3, LowerCopy(TextOf(record, "terminal")));
  BindText(s, 4, TextOf(record, "result"));
  BindText(s, 5, text);
  return sqlite3_step(s) == SQLITE_DONE;
}

bool CreateSchema(sqlite3* db) {
  int version = -1;
  if (const Statement s = Prepare(db, "PRAGMA user_version"); s && sqlite3_step(s.get()) == SQLITE_ROW)
    version = sqlite3_column_int(s.get(), 0);
  if (version < 0) return false;
  if (version >= 1) return true;
  // The time index holds what a reader filters by, so that the newest of a kind is found
  // without reading the records themselves.
  return Exec(
      db,
      "BEGIN IMMEDIATE;"
      "CREATE TABLE IF NOT EXISTS attempts("
      " seq INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, time TEXT NOT NULL,"
      " terminal TEXT NOT NULL, result TEXT NOT NULL, record TEXT NOT NULL);"
      "CREATE INDEX IF NOT EXISTS attempts_by_time ON attempts(time DESC, seq DESC, result, terminal);"
      "CREATE INDEX IF NOT EXISTS attempts_by_terminal ON attempts(terminal, time DESC, seq DESC);"
      "PRAGMA user_version = 1;"
      "COMMIT;");
}

// A stable key for a line of the earlier file that names no attempt: its number and a
// digest of its text, so that carrying the same file over twice adds nothing.
std::string LineKey(const std::string& line, long number) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : line) hash = (hash ^ c) * 1099511628211ull;
  char text[64];
  std::snprintf(text, sizeof text, "line:%ld:%016llx", number, static_cast<unsigned long long>(hash));
  return text;
}

// The earlier file kept beside the database under a name no file has yet.
void SetEarlierFileAside(const std::string& earlier) {
  for (int n = 1; n < 100; ++n) {
    const std::string aside = earlier + ".imported" + (n == 1 ? "" : "-" + std::to_string(n));
    if (::link(earlier.c_str(), aside.c_str()) == 0) {
      ::unlink(earlier.c_str());
      return;
    }
    if (errno != EEXIST) return;  // kept where it is; carrying it over again adds nothing
  }
}

// Carries the earlier file over in one transaction: every line or none.
bool CarryOverEarlierFile(sqlite3* db, const std::string& path, std::string* error) {
  const std::string earlier = EarlierHistoryPath(path);
  struct stat st {};
  if (earlier.empty() || ::lstat(earlier.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  if (!Exec(db, "BEGIN IMMEDIATE")) return false;
  // Another run may have carried it over while this one waited.
  if (::lstat(earlier.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Exec(db, "ROLLBACK"), true;
  bool ok = true;
  int skipped = 0;
  const Statement upsert = PrepareUpsert(db);
  const bool read = ForEachHistoryLine(
      earlier,
      [&](nlohmann::json& record, const std::string& line, long number) {
        ok = ok && Upsert(upsert.get(), record, line, LineKey(line, number));
      },
      &skipped);
  // Gone between the look and the read: the run that carried it over has committed and is
  // setting it aside.
  if (!read && errno == ENOENT) return Exec(db, "ROLLBACK"), true;
  if (!read) {
    *error = "cannot carry over " + earlier + ": " + std::strerror(errno);
    return false;
  }
  if (!ok || !Exec(db, "COMMIT")) {
    *error = DbError(db, path) + " (carrying over " + earlier + ")";
    return false;
  }
  SetEarlierFileAside(earlier);
  return true;
}

// Opens the history at `path`. `create`: make it (and its folder) when it is missing; else a
// missing history gives a null database without an error.
Db Open(const std::string& path, bool create, std::string* error) {
  struct stat st {};
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A folder, a FIFO or a link in its place: never waited on, never followed.
    *error = "cannot write " + path + ": not a regular file";
    return nullptr;
  }
  const std::string earlier = EarlierHistoryPath(path);
  if (!exists && !create && (earlier.empty() || ::lstat(earlier.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
    return nullptr;
  if (!exists) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) {
      *error = "cannot create the folder of " + path + ": " + std::strerror(errno);
      return nullptr;
    }
    // Made here so that it is the owner's alone; the WAL files take its mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
      *error = "cannot create " + path + ": " + std::strerror(errno);
      return nullptr;
    }
    if (fd >= 0) ::close(fd);
  }
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) {
    *error = DbError(db.get(), path);
    return nullptr;
  }
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  sqlite3_extended_result_codes(db.get(), 1);
  const bool ready = WithRetries(db.get(), path, error, [&] {
    // WAL stays set in the file; each commit is synced before it returns.
    bool answered = false, walOn = false;
    if (const Statement wal = Prepare(db.get(), "PRAGMA journal_mode = WAL");
        wal && sqlite3_step(wal.get()) == SQLITE_ROW) {
      const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(wal.get(), 0));
      answered = true;
      walOn = mode != nullptr && sqlite3_stricmp(mode, "wal") == 0;
    }
    // WAL needs memory shared through the file system, which some network file systems lack.
    if (answered && !walOn)
      *error = "cannot write " + path + ": its file system does not take SQLite's WAL mode";
    return walOn && Exec(db.get(), "PRAGMA synchronous = FULL") && CreateSchema(db.get()) &&
           CarryOverEarlierFile(db.get(), path, error);
  });
  if (!ready) return nullptr;
  return db;
}

// The WHERE clause of a query and its values in order.
std::string Where(const HistoryQuery& query, std::vector<std::string>* values) {
  std::vector<std::string> terms;
  if (!query.terminal.empty()) {
    terms.push_back("terminal = ?");
    values->push_back(LowerCopy(query.terminal));
  }
  if (!query.since.empty()) {
    terms.push_back("time >= ?");
    values->push_back(query.since);
  }
  if (!query.attempt.empty()) {
    terms.push_back("key = ?");
    values->push_back("attempt:" + query.attempt);
  }
  // "result IN (?, ?)" with the words as its values; nothing for no words.
  const auto resultIn = [&](const std::vector<std::string>& words, const char* in) {
    if (words.empty()) return;
    std::string term = std::string("result ") + in + " (";
    for (size_t i = 0; i < words.size(); ++i) {
      term += i == 0 ? "?" : ", ?";
      values->push_back(words[i]);
    }
    terms.push_back(term + ")");
  };
  resultIn(query.results, "IN");
  resultIn(query.otherThan, "NOT IN");
  std::string where;
  for (const std::string& term : terms) where += (where.empty() ? " WHERE " : " AND ") + term;
  return where;
}

}  // namespace

bool AppendHistoryRecord(const std::string& path, const nlohmann::json& record, std::string* error) {
  const Db db = Open(path, true, error);
  if (!db) return false;
  const std::string text = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // A record without an attempt id stands for itself.
  const std::string key = "record:" + NewAttemptId();
  return WithRetries(db.get(), path, error, [&] {
    if (!Exec(db.get(), "BEGIN IMMEDIATE")) return false;
    const Statement upsert = PrepareUpsert(db.get());
    return Upsert(upsert.get(), record, text, key) && Exec(db.get(), "COMMIT");
  });
}

bool ForEachHistoryRecord(const std::string& path, const HistoryQuery& query,
                          const std::function<bool(nlohmann::json&)>& each, std::string* error,
                          int* skipped) {
  if (skipped != nullptr) *skipped = 0;
  std::string openError;
  const Db db = Open(path, false, &openError);
  if (!db) {
    *error = openError;
    return openError.empty();
  }
  std::vector<std::string> values;
  const std::string sql =
      "SELECT record FROM attempts" + Where(query, &values) + " ORDER BY time DESC, seq DESC LIMIT ?";
  // Tried again while nothing was handed on yet.
  size_t handedOn = 0;
  bool stopped = false, failedLate = false;
  const bool read = WithRetries(db.get(), path, error, [&] {
    const Statement s = Prepare(db.get(), sql);
    if (!s) return false;
    int index = 1;
    for (const std::string& value : values) BindText(s.get(), index++, value);
    sqlite3_bind_int64(s.get(), index, query.limit == 0 ? -1 : static_cast<sqlite3_int64>(query.limit));
    int rc = SQLITE_DONE;
    while (!stopped && (rc = sqlite3_step(s.get())) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
      nlohmann::json record =
          nlohmann::json::parse(text, text + sqlite3_column_bytes(s.get(), 0), nullptr, false);
      if (!record.is_object()) {
        if (skipped != nullptr) ++*skipped;
        continue;
      }
      ResolveUnended(record);
      ++handedOn;
      stopped = !each(record);
    }
    if (stopped || rc == SQLITE_DONE) return true;
    if (handedOn == 0) return false;
    // A failure after records were handed on is said, not tried again.
    *error = DbError(db.get(), path);
    return failedLate = true;
  });
  return read && !failedLate;
}

long CountHistoryRecords(const std::string& path, const HistoryQuery& query) {
  std::string error;
  const Db db = Open(path, false, &error);
  if (!db) return error.empty() ? 0 : -1;
  std::vector<std::string> values;
  const Statement s = Prepare(db.get(), "SELECT count(*) FROM attempts" + Where(query, &values));
  if (!s) return -1;
  int index = 1;
  for (const std::string& value : values) BindText(s.get(), index++, value);
  return sqlite3_step(s.get()) == SQLITE_ROW ? static_cast<long>(sqlite3_column_int64(s.get(), 0)) : -1;
}
