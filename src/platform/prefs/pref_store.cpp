#include "platform/prefs/pref_store.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/log.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

constexpr const char* kFileName = "prefs.db";
// A write that meets another process holding the lock (say the prefs command line) waits this
// long before giving up; in practice the lock is held for well under a millisecond.
constexpr int kBusyTimeoutMs = 1000;
// See OpenConnection: trades two small files left next to prefs.db for faster durable writes.
constexpr bool kKeepWalBetweenRuns = true;

// The value column has no declared type, so SQLite keeps each value exactly as bound and its
// storage class is the entry's type. The check keeps anything else out of the table.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value NOT NULL CHECK("
    "  (typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)"
    "  OR typeof(value) IN ('real', 'text'))"
    ") WITHOUT ROWID";

bool IsDamageCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Codes that mean "this file is no usable store" when opening one that already exists. Busy,
// locked, out of memory, disk full or I/O errors are not the file's fault: it is left alone.
bool IsUnusableFileCode(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_ERROR:
    case SQLITE_FORMAT:
      return true;
    default:
      return false;
  }
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// SQLite's reports (quick_check's especially) can span lines; a log entry is one line.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

bool PathExists(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// One open connection and the statements it keeps for its whole life.
struct Connection {
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* del = nullptr;
  sqlite3_stmt* delAll = nullptr;
  sqlite3_stmt* all = nullptr;

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    for (sqlite3_stmt* s : {get, set, del, delAll, all}) sqlite3_finalize(s);
    sqlite3_close_v2(db);
  }
};

// Resets a statement when the call using it ends, so no read transaction stays open between
// calls (an open one would keep checkpoints from finishing and the WAL from being reused).
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* s) : s_(s) {}
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
  ~StatementUse() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }

 private:
  sqlite3_stmt* s_;
};

struct OpenResult {
  std::unique_ptr<Connection> conn;
  int rc = SQLITE_OK;
  std::string error;  // set when conn is null
};

int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a one-row pragma and returns its first column as text ("" when there is no row).
int QueryText(sqlite3* db, const char* sql, std::string& out) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  if (rc != SQLITE_OK) return rc;
  out.clear();
  rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    if (const unsigned char* t = sqlite3_column_text(s, 0)) out = reinterpret_cast<const char*>(t);
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  }
  sqlite3_finalize(s);
  return rc;
}

// Opens `path` (or ":memory:") and makes it ready: settings, table, integrity, statements.
OpenResult OpenConnection(const std::string& path, bool inMemory) {
  OpenResult r;
  auto conn = std::make_unique<Connection>();
  auto fail = [&](int rc, const std::string& what) {
    r.rc = rc;
    const char* msg = conn->db ? sqlite3_errmsg(conn->db) : sqlite3_errstr(rc);
    r.error = what + ": " + (msg ? msg : sqlite3_errstr(rc));
    return std::move(r);
  };

  int rc =
      sqlite3_open_v2(path.c_str(), &conn->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "open");
  sqlite3_extended_result_codes(conn->db, 1);
  // Until the store proves healthy, closing must not checkpoint: that would delete the -wal file
  // of a damaged store before it is moved aside, and with it whatever the WAL still held.
  sqlite3_db_config(conn->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(conn->db, kBusyTimeoutMs);
  if (!inMemory && sqlite3_db_readonly(conn->db, "main") == 1) {
    r.rc = SQLITE_READONLY;
    r.error = "open: the file is read-only";
    return r;
  }

  if (!inMemory) {
    std::string mode;
    rc = QueryText(conn->db, "PRAGMA journal_mode=WAL", mode);
    if (rc != SQLITE_OK) return fail(rc, "journal_mode");
    if (mode != "wal") {
      // Still durable with the rollback journal and synchronous=FULL; just slower writes.
      Log("prefs: " + path + " could not use WAL (journal_mode is '" + mode + "'), continuing");
    }
    rc = Exec(conn->db, "PRAGMA synchronous=FULL");
    if (rc != SQLITE_OK) return fail(rc, "synchronous");
    // Keep the -wal file between runs instead of deleting it on close. A commit that grows the
    // file must also sync the file's new size (a filesystem journal commit on ext4); measured on
    // ext4 that roughly doubles a write's median cost and lengthens its tail, and without this
    // every write of a short session grows a new WAL. A clean close still checkpoints, so
    // prefs.db alone holds every value after a clean exit. The -wal/-shm files belong with it
    // all the same: an old prefs.db put back by hand next to a newer -wal would have that WAL
    // replayed over it, so a restore replaces or deletes all three files together.
    int persist = kKeepWalBetweenRuns ? 1 : 0;
    sqlite3_file_control(conn->db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    // A write that brings the WAL to this many pages also copies it back into the file (two
    // more syncs). Each write adds about one page, so that is one write in a thousand, and it
    // stays well clear of the 99th percentile.
    rc = Exec(conn->db, "PRAGMA wal_autocheckpoint=1000");
    if (rc != SQLITE_OK) return fail(rc, "wal_autocheckpoint");
  }

  rc = Exec(conn->db, kSchema);
  if (rc != SQLITE_OK) return fail(rc, "create table");

  std::string check;
  rc = QueryText(conn->db, "PRAGMA quick_check", check);
  if (rc != SQLITE_OK) return fail(rc, "quick_check");
  if (check != "ok") {
    r.rc = SQLITE_CORRUPT;
    r.error = "quick_check: " + check;
    return r;
  }

  const std::pair<sqlite3_stmt**, const char*> statements[] = {
      {&conn->get, "SELECT value FROM prefs WHERE key = ?1"},
      {&conn->set,
       "INSERT INTO prefs(key, value) VALUES(?1, ?2)"
       " ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
      {&conn->del, "DELETE FROM prefs WHERE key = ?1"},
      {&conn->delAll, "DELETE FROM prefs"},
      {&conn->all, "SELECT key, value FROM prefs ORDER BY key"},
  };
  for (const auto& [slot, sql] : statements) {
    rc = sqlite3_prepare_v3(conn->db, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "prepare");
  }

  if (!inMemory) {
    // Fold what the WAL holds (the last run's tail, or a crashed run's commits) into the file
    // now, while nothing waits on it, so the first write of this run starts the WAL over from
    // its beginning, overwriting blocks the file has, instead of growing it.
    // Passive: if another connection is busy it does what it can and the write path copes.
    Exec(conn->db, "PRAGMA wal_checkpoint(PASSIVE)");
  }
  sqlite3_db_config(conn->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  r.conn = std::move(conn);
  return r;
}

// Renames the store file and its -wal/-shm companions to <path>.damaged-<time>[-N]. A companion
// that cannot be renamed is deleted: a stale WAL left next to a fresh store would be replayed
// into it.
bool MoveAside(const std::string& path, std::string& movedTo, std::string& error) {
  const std::string base = path + ".damaged-" + TimeStamp();
  std::string target = base;
  for (int n = 2; PathExists(target) || PathExists(target + "-wal") || PathExists(target + "-shm");
       ++n) {
    target = base + "-" + std::to_string(n);
  }
  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) {
    error = "could not move it aside: " + ec.message();
    return false;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string companion = path + suffix;
    if (!PathExists(companion)) continue;
    fs::rename(companion, target + suffix, ec);
    if (!ec) continue;
    fs::remove(companion, ec);
    if (ec) {
      error = std::string("could not move its ") + suffix + " file aside: " + ec.message();
      return false;
    }
  }
  movedTo = target;
  return true;
}

}  // namespace

struct PrefStore::Impl {
  std::string path;  // empty for a memory store
  std::unique_ptr<Connection> conn;
  bool inMemory = true;
  bool failing = false;  // the last operation failed and was logged; log again only after a success

  // Opens the file store, moving a damaged file aside once; never leaves `conn` null unless even
  // a memory store could not be made.
  void OpenFile(const std::string& dataDir) {
    if (dataDir.empty()) {
      UseMemory("prefs: no data directory; keeping prefs in memory for this run");
      return;
    }
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    path = (fs::path(dataDir) / kFileName).string();
    if (ec) {
      UseMemory("prefs: cannot create " + dataDir + " (" + ec.message() +
                "); keeping prefs in memory for this run");
      return;
    }
    const bool existed = PathExists(path);
    OpenResult r = OpenConnection(path, false);
    if (r.conn) {
      Adopt(std::move(r.conn));
      return;
    }
    if (!existed || !IsUnusableFileCode(r.rc)) {
      UseMemory("prefs: cannot open " + path + " (" + r.error +
                "); keeping prefs in memory for this run");
      return;
    }
    StartOver(r.error);
  }

  // The file at `path` is damaged and closed: move it aside, start a fresh one, log one line.
  void StartOver(const std::string& damage) {
    conn.reset();
    std::string movedTo, error;
    const std::string what = "prefs: " + path + " is damaged (" + damage + ")";
    if (!MoveAside(path, movedTo, error)) {
      UseMemory(what + " and " + error + "; keeping prefs in memory for this run");
      return;
    }
    OpenResult r = OpenConnection(path, false);
    if (!r.conn) {
      UseMemory(what + "; moved it to " + movedTo + " but cannot start a fresh store (" + r.error +
                "); keeping prefs in memory for this run");
      return;
    }
    Adopt(std::move(r.conn));
    Log(OneLine(what + "; moved it to " + movedTo + " and started a fresh store"));
  }

  void Adopt(std::unique_ptr<Connection> c) {
    conn = std::move(c);
    inMemory = false;
    failing = false;
  }

  void UseMemory(const std::string& logLine) {
    if (!logLine.empty()) Log(OneLine(logLine));
    conn = OpenConnection(":memory:", true).conn;
    inMemory = true;
    failing = false;
  }

  // Called with the result of a statement that did not succeed. Damage found in use is handled
  // like damage found at open; returns true when the caller may retry on the fresh connection.
  bool OnError(int rc, const char* op, const std::string& key) {
    if (IsDamageCode(rc) && !inMemory && conn) {
      const std::string damage = sqlite3_errmsg(conn->db);
      StartOver(damage);
      return conn != nullptr;
    }
    if (!failing) {
      Log(OneLine(std::string("prefs: ") + op + (key.empty() ? "" : " '" + key + "'") +
                  " failed in " + (inMemory ? std::string("the memory store") : path) + ": " +
                  (conn ? sqlite3_errmsg(conn->db) : sqlite3_errstr(rc))));
      failing = true;
    }
    return false;
  }

  // Runs a statement that returns no rows; `bind` binds its parameters.
  template <typename Bind>
  bool Write(sqlite3_stmt* Connection::*which, const char* op, const std::string& key, Bind bind) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!conn) return false;
      int rc;
      {
        sqlite3_stmt* s = conn.get()->*which;
        StatementUse use(s);
        bind(s);
        rc = sqlite3_step(s);
      }
      if (rc == SQLITE_DONE) {
        failing = false;
        return true;
      }
      if (!OnError(rc, op, key)) return false;
    }
    return false;
  }

  // The value of `key`; empty when absent or on error.
  std::optional<PrefValue> Read(const std::string& key) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!conn) return std::nullopt;
      int rc;
      {
        sqlite3_stmt* s = conn->get;
        StatementUse use(s);
        BindKey(s, key);
        rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) return ColumnValue(s, 0);
      }
      if (rc == SQLITE_DONE) return std::nullopt;
      if (!OnError(rc, "read", key)) return std::nullopt;
    }
    return std::nullopt;
  }

  // Every entry in key order; empty on error.
  std::vector<Entry> List() {
    std::vector<Entry> out;
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!conn) return out;
      int rc;
      {
        sqlite3_stmt* s = conn->all;
        StatementUse use(s);
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
          const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
          const int n = sqlite3_column_bytes(s, 0);
          if (auto v = ColumnValue(s, 1)) {
            out.push_back({std::string(key ? key : "", key ? n : 0), std::move(*v)});
          }
        }
      }
      if (rc == SQLITE_DONE) return out;
      out.clear();
      if (!OnError(rc, "list", std::string())) return out;
    }
    return out;
  }

  static void BindKey(sqlite3_stmt* s, const std::string& key) {
    // The key outlives the statement's use (reset before the call returns), so no copy.
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  }

  static std::optional<PrefValue> ColumnValue(sqlite3_stmt* s, int col) {
    switch (sqlite3_column_type(s, col)) {
      case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(s, col);
        if (v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
          return std::nullopt;
        }
        return PrefValue(std::in_place_index<0>, static_cast<std::int32_t>(v));
      }
      case SQLITE_FLOAT:
        return PrefValue(std::in_place_index<1>, static_cast<float>(sqlite3_column_double(s, col)));
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
        const int n = sqlite3_column_bytes(s, col);
        return PrefValue(std::in_place_index<2>, std::string(text ? text : "", text ? n : 0));
      }
      default:
        return std::nullopt;
    }
  }
};

namespace {
// Nothing escapes the store: a failure (say, out of memory) reads as the default or a failed write.
template <typename T, typename F>
T Guarded(T fallback, F&& f) {
  try {
    return f();
  } catch (...) {
    return fallback;
  }
}
}  // namespace

PrefStore::PrefStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PrefStore::PrefStore(PrefStore&&) noexcept = default;
PrefStore& PrefStore::operator=(PrefStore&&) noexcept = default;
PrefStore::~PrefStore() = default;

PrefStore PrefStore::Open(const std::string& dataDir) {
  auto impl = std::make_unique<Impl>();
  try {
    impl->OpenFile(dataDir);
  } catch (...) {
    try {
      impl->UseMemory("prefs: cannot open the store; keeping prefs in memory for this run");
    } catch (...) {
    }
  }
  return PrefStore(std::move(impl));
}

PrefStore PrefStore::InMemory() {
  auto impl = std::make_unique<Impl>();
  try {
    impl->UseMemory("");
  } catch (...) {
  }
  return PrefStore(std::move(impl));
}

int PrefStore::GetInt(const std::string& key, int def) const {
  return Guarded(def, [&] {
    auto v = impl_->Read(key);
    return v && v->index() == 0 ? std::get<0>(*v) : def;
  });
}

float PrefStore::GetFloat(const std::string& key, float def) const {
  return Guarded(def, [&] {
    auto v = impl_->Read(key);
    return v && v->index() == 1 ? std::get<1>(*v) : def;
  });
}

std::string PrefStore::GetString(const std::string& key, const std::string& def) const {
  return Guarded(def, [&] {
    auto v = impl_->Read(key);
    return v && v->index() == 2 ? std::get<2>(std::move(*v)) : def;
  });
}

bool PrefStore::SetInt(const std::string& key, int value) {
  return Guarded(false, [&] {
    return impl_->Write(&Connection::set, "write", key, [&](sqlite3_stmt* s) {
      Impl::BindKey(s, key);
      sqlite3_bind_int(s, 2, value);
    });
  });
}

bool PrefStore::SetFloat(const std::string& key, float value) {
  return Guarded(false, [&] {
    if (!std::isfinite(value)) {
      Log("prefs: refused to write a non-finite value to '" + key + "'");
      return false;
    }
    return impl_->Write(&Connection::set, "write", key, [&](sqlite3_stmt* s) {
      Impl::BindKey(s, key);
      sqlite3_bind_double(s, 2, value);
    });
  });
}

bool PrefStore::SetString(const std::string& key, const std::string& value) {
  return Guarded(false, [&] {
    return impl_->Write(&Connection::set, "write", key, [&](sqlite3_stmt* s) {
      Impl::BindKey(s, key);
      sqlite3_bind_text(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    });
  });
}

std::optional<PrefValue> PrefStore::Find(const std::string& key) const {
  return Guarded(std::optional<PrefValue>(), [&] { return impl_->Read(key); });
}

bool PrefStore::HasKey(const std::string& key) const {
  return Guarded(false, [&] { return impl_->Read(key).has_value(); });
}

bool PrefStore::DeleteKey(const std::string& key) {
  return Guarded(false, [&] {
    return impl_->Write(&Connection::del, "delete", key,
                        [&](sqlite3_stmt* s) { Impl::BindKey(s, key); });
  });
}

bool PrefStore::DeleteAll() {
  return Guarded(false, [&] {
    return impl_->Write(&Connection::delAll, "delete all", std::string(), [](sqlite3_stmt*) {});
  });
}

std::vector<PrefStore::Entry> PrefStore::All() const {
  return Guarded(std::vector<Entry>{}, [&] { return impl_->List(); });
}

bool PrefStore::IsInMemory() const {
  return impl_->inMemory;
}

const std::string& PrefStore::Path() const {
  static const std::string kNone;
  return impl_->inMemory ? kNone : impl_->path;
}

std::string PrefStore::JournalMode() const {
  return Guarded(std::string(), [&] {
    std::string mode;
    if (impl_->conn) QueryText(impl_->conn->db, "PRAGMA journal_mode", mode);
    return mode;
  });
}

int PrefStore::SynchronousLevel() const {
  return Guarded(-1, [&] {
    std::string level;
    if (!impl_->conn || QueryText(impl_->conn->db, "PRAGMA synchronous", level) != SQLITE_OK) {
      return -1;
    }
    return std::atoi(level.c_str());
  });
}

}  // namespace rr
