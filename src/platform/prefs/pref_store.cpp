#include "platform/prefs/pref_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/prefs/wal_check.h"
#include "platform/services/log.h"
#include "platform/services/text_escape.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

constexpr const char* kFileName = "prefs.db";
// A process that meets another holding the store waits this long before giving up. A prefs
// command holds it for a few milliseconds (longer on a slow disk); the game holds it while it
// runs.
constexpr int kBusyTimeoutMs = 2000;
// See OpenConnection: trades a small file left next to prefs.db for faster durable writes.
constexpr bool kKeepWalBetweenRuns = true;

// The smallest SQLite file that holds anything (one page of the smallest size), and the text it
// starts with. SQLite itself takes a shorter file for an empty one and overwrites it.
constexpr std::uintmax_t kMinStoreBytes = 512;
constexpr char kHeaderMagic[] = "SQLite format 3";  // with its terminating NUL: 16 bytes

// SQLite's lock bytes, part of its file format: a reader holds a read lock on the shared range
// and takes one on the pending byte while it acquires that, so that a waiting writer is not
// starved; a writer holding the file has a write lock on the whole shared range.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

// The value column has no declared type, so SQLite keeps each value exactly as bound and its
// storage class is the entry's type. The check keeps anything else out of the table.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value NOT NULL CHECK("
    "  (typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)"
    "  OR typeof(value) IN ('real', 'text'))"
    ") WITHOUT ROWID";

enum class Access { Play, Read, Write };

bool IsDamageCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool IsBusyCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

bool PathExists(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

std::string InUse(const std::string& path) {
  return path + " is in use by another process (is rigrally running?)";
}

// What lies where the store's files belong, looked at before SQLite is let near them.
struct FileCheck {
  enum Outcome {
    Missing,     // no prefs.db
    Ok,          // prefs.db is a file that may hold a store; `size` is its size
    Stray,       // something other than a file where one of the store's files belongs
    Damaged,     // prefs.db is a file but cannot be a store
    Unreadable,  // cannot even be looked at
  } outcome = Missing;
  std::string what;  // Stray and Unreadable: the whole fact; Damaged: what is wrong with it
  std::uintmax_t size = 0;
};

FileCheck CheckFiles(const std::string& path) {
  FileCheck c;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) return c;
  if (ec) {
    c.outcome = FileCheck::Unreadable;
    c.what = path + " cannot be looked at (" + ec.message() + ")";
    return c;
  }
  if (st.type() != fs::file_type::regular) {
    c.outcome = FileCheck::Stray;
    c.what = path + (st.type() == fs::file_type::directory ? " is a directory" : " is not a file");
    return c;
  }
  // SQLite would replay a -wal next to the file or roll back a -journal; a directory there means
  // someone else's doing, and opening the store would only fail or go wrong.
  for (const char* suffix : {"-wal", "-journal"}) {
    const std::string companion = path + suffix;
    const fs::file_status cs = fs::status(companion, ec);
    if (cs.type() == fs::file_type::not_found) continue;
    if (ec || cs.type() != fs::file_type::regular) {
      c.outcome = ec ? FileCheck::Unreadable : FileCheck::Stray;
      c.what = companion + (ec ? " cannot be looked at (" + ec.message() + ")"
                            : cs.type() == fs::file_type::directory ? " is a directory"
                                                                    : " is not a file");
      return c;
    }
  }
  c.size = fs::file_size(path, ec);
  if (ec) {
    c.outcome = FileCheck::Unreadable;
    c.what = path + " cannot be looked at (" + ec.message() + ")";
    return c;
  }
  c.outcome = FileCheck::Ok;
  if (c.size == 0) {
    // An empty store, as SQLite leaves a new one; but never beside a WAL that holds anything
    // (switching to WAL writes the file's first page), which SQLite would delete unread.
    const std::uintmax_t walSize = fs::file_size(path + "-wal", ec);
    if (!ec && walSize > 0) {
      c.outcome = FileCheck::Damaged;
      c.what = "empty beside a WAL of " + std::to_string(walSize) + " bytes";
    }
    return c;
  }
  if (c.size < kMinStoreBytes) {
    c.outcome = FileCheck::Damaged;
    c.what =
        "too short for a store: " + std::to_string(c.size) + (c.size == 1 ? " byte" : " bytes");
    return c;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    c.outcome = FileCheck::Unreadable;
    c.what = path + " cannot be read (" + std::strerror(errno) + ")";
    return c;
  }
  char head[sizeof kHeaderMagic] = {};
  const ssize_t n = ::pread(fd, head, sizeof head, 0);
  const int readErrno = errno;
  ::close(fd);
  if (n < 0) {
    c.outcome = FileCheck::Unreadable;
    c.what = path + " cannot be read (" + std::strerror(readErrno) + ")";
  } else if (n != static_cast<ssize_t>(sizeof head) ||
             std::memcmp(head, kHeaderMagic, sizeof head) != 0) {
    c.outcome = FileCheck::Damaged;
    c.what = "not a store: it does not start with an SQLite header";
  }
  return c;
}

// Store files this process has open for writing, by device and inode. POSIX record locks belong
// to the process, and closing any descriptor of a file drops all of them: so this process must
// never open and close a file one of its own stores holds (to look at its header, to take a
// reader's lock) while that store is open. Such a file is simply in use.
class HeldFiles {
 public:
  using Id = std::pair<dev_t, ino_t>;

  static std::optional<Id> IdOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return Id{st.st_dev, st.st_ino};
  }
  static bool IsHeld(const std::string& path) {
    const auto id = IdOf(path);
    std::lock_guard<std::mutex> lock(Mutex());
    return id && Held().count(*id) > 0;
  }
  static void Add(const Id& id) {
    std::lock_guard<std::mutex> lock(Mutex());
    ++Held()[id];
  }
  static void Remove(const Id& id) {
    std::lock_guard<std::mutex> lock(Mutex());
    auto it = Held().find(id);
    if (it != Held().end() && --it->second == 0) Held().erase(it);
  }

 private:
  // Never destroyed: a store that is itself a static (the game's) may close after exit began.
  static std::map<Id, int>& Held() {
    static auto* held = new std::map<Id, int>;
    return *held;
  }
  static std::mutex& Mutex() {
    static auto* m = new std::mutex;
    return *m;
  }
};

// One open connection and the statements it keeps for its whole life.
struct Connection {
  std::optional<HeldFiles::Id> held;  // registered while a file store's connection is open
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
    if (held) HeldFiles::Remove(*held);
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

int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a one-row statement and returns its first column as text ("" when there is no row).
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

void BindKey(sqlite3_stmt* s, const std::string& key) {
  // The key outlives the statement's use (reset before the call returns), so no copy.
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

void BindValue(sqlite3_stmt* s, const PrefValue& v) {
  switch (static_cast<PrefType>(v.index())) {
    case PrefType::Int:
      sqlite3_bind_int(s, 2, std::get<0>(v));
      break;
    case PrefType::Float:
      sqlite3_bind_double(s, 2, std::get<1>(v));
      break;
    case PrefType::String: {
      const std::string& text = std::get<2>(v);
      sqlite3_bind_text(s, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      break;
    }
  }
}

std::optional<PrefValue> ColumnValue(sqlite3_stmt* s, int col) {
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

// Steps `s` (a "SELECT key, value") to its end, appending the rows to `out`; the last code.
int CollectEntries(sqlite3_stmt* s, std::vector<PrefStore::Entry>& out) {
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    const int n = sqlite3_column_bytes(s, 0);
    if (auto v = ColumnValue(s, 1)) {
      out.push_back({std::string(key ? key : "", key ? n : 0), std::move(*v)});
    }
  }
  return rc;
}

struct OpenResult {
  std::unique_ptr<Connection> conn;
  int rc = SQLITE_OK;
  bool damaged = false;  // the file is no usable store (as opposed to: cannot be used now)
  std::string error;     // set when conn is null
};

// Opening a connection, step by step: each step returns false once the opening has failed, with
// the result saying why.
class Opening {
 public:
  Opening(const std::string& path, bool inMemory, int busyTimeoutMs)
      : path_(path), inMemory_(inMemory), busyTimeoutMs_(busyTimeoutMs) {}

  // Opens `path` (or ":memory:") for reading and writing and makes it ready: settings, table,
  // integrity, statements.
  OpenResult Run() {
    conn_ = std::make_unique<Connection>();
    if (Connect() && (inMemory_ || (HoldFile() && CheckForeignTable() && UseWal())) &&
        CreateTable() && CheckIntegrity() && PrepareStatements()) {
      FoldWal();
      sqlite3_db_config(conn_->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
      r_.conn = std::move(conn_);
    }
    return std::move(r_);
  }

 private:
  bool Fail(int rc, const std::string& what) {
    r_.rc = rc;
    r_.damaged = r_.damaged || IsDamageCode(rc);
    const char* msg = conn_->db ? sqlite3_errmsg(conn_->db) : sqlite3_errstr(rc);
    r_.error = what + ": " + (msg ? msg : sqlite3_errstr(rc));
    return false;
  }
  bool Damaged(const std::string& what) {
    r_.rc = SQLITE_CORRUPT;
    r_.damaged = true;
    r_.error = what;
    return false;
  }

  bool Connect() {
    const int rc = sqlite3_open_v2(path_.c_str(), &conn_->db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return Fail(rc, "open");
    if (!inMemory_) {
      conn_->held = HeldFiles::IdOf(path_);
      if (conn_->held) HeldFiles::Add(*conn_->held);
    }
    sqlite3_extended_result_codes(conn_->db, 1);
    // Until the store proves healthy, closing must not checkpoint: that would delete the -wal
    // file of a damaged store before it is moved aside, and with it whatever the WAL still held.
    sqlite3_db_config(conn_->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(conn_->db, busyTimeoutMs_);
    if (!inMemory_ && sqlite3_db_readonly(conn_->db, "main") == 1) {
      r_.rc = SQLITE_READONLY;
      r_.error = "no permission to write it";
      return false;
    }
    return true;
  }

  // WAL without shared memory: with the exclusive locking mode set before the first access,
  // SQLite keeps the WAL index in this process's heap and never creates or maps a -shm file. A
  // mapped -shm page that the disk cannot back (a full disk) kills the process with SIGBUS; this
  // way a full disk is a failed write like any other. The price: the file stays locked while the
  // store is open, so one process at a time uses it.
  bool HoldFile() {
    int rc = Exec(conn_->db, "PRAGMA locking_mode=EXCLUSIVE");
    if (rc != SQLITE_OK) return Fail(rc, "locking_mode");
    rc = Exec(conn_->db, "PRAGMA mmap_size=0");
    if (rc != SQLITE_OK) return Fail(rc, "mmap_size");
    return true;
  }

  // A table of that name that is not ours: some other program's file, kept as it is.
  bool CheckForeignTable() {
    std::string columns;
    const int rc =
        QueryText(conn_->db, "SELECT group_concat(name) FROM pragma_table_info('prefs')", columns);
    if (rc != SQLITE_OK) return Fail(rc, "schema");
    if (!columns.empty() && columns != "key,value") {
      r_.rc = SQLITE_ERROR;
      r_.damaged = true;
      r_.error = "not a prefs store: its prefs table has the columns " + columns;
      return false;
    }
    return true;
  }

  bool UseWal() {
    std::string mode;
    int rc = QueryText(conn_->db, "PRAGMA journal_mode=WAL", mode);
    if (rc != SQLITE_OK) return Fail(rc, "journal_mode");
    if (mode != "wal") {
      // Still durable with the rollback journal and synchronous=FULL; just slower writes.
      Log(EscapeControls("prefs: " + path_ + " could not use WAL (journal_mode is '" + mode +
                         "'), continuing"));
    }
    // The file is this process's from here on, so the WAL can be looked at as SQLite read it:
    // damage in it would silently bring back older values.
    if (const std::string damage = WalDamage(path_ + "-wal"); !damage.empty())
      return Damaged(damage);
    rc = Exec(conn_->db, "PRAGMA synchronous=FULL");
    if (rc != SQLITE_OK) return Fail(rc, "synchronous");
    // Keep the -wal file between runs instead of deleting it on close. A commit that grows the
    // file must also sync the file's new size (a filesystem journal commit on ext4); measured
    // on ext4 that roughly doubles a write's median cost and lengthens its tail, and without
    // this every write of a short session grows a new WAL. A clean close still checkpoints, so
    // prefs.db alone holds every value after a clean exit. The -wal file belongs with it all
    // the same: an old prefs.db put back by hand next to a newer -wal would have that WAL
    // replayed over it, so a restore replaces or deletes both files together.
    int persist = kKeepWalBetweenRuns ? 1 : 0;
    sqlite3_file_control(conn_->db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    // A write that brings the WAL to this many pages also copies it back into the file (two
    // more syncs). Each write adds about one page, so that is one write in a thousand, and it
    // stays well clear of the 99th percentile.
    rc = Exec(conn_->db, "PRAGMA wal_autocheckpoint=1000");
    if (rc != SQLITE_OK) return Fail(rc, "wal_autocheckpoint");
    return true;
  }

  bool CreateTable() {
    const int rc = Exec(conn_->db, kSchema);
    if (rc == SQLITE_OK) return true;
    r_.damaged = (rc & 0xff) == SQLITE_ERROR;  // a table of that name that is not ours
    return Fail(rc, "create table");
  }

  bool CheckIntegrity() {
    std::string check;
    const int rc = QueryText(conn_->db, "PRAGMA quick_check", check);
    if (rc != SQLITE_OK) return Fail(rc, "quick_check");
    if (check != "ok") return Damaged("quick_check: " + check);
    return true;
  }

  bool PrepareStatements() {
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&conn_->get, "SELECT value FROM prefs WHERE key = ?1"},
        {&conn_->set,
         "INSERT INTO prefs(key, value) VALUES(?1, ?2)"
         " ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&conn_->del, "DELETE FROM prefs WHERE key = ?1"},
        {&conn_->delAll, "DELETE FROM prefs"},
        {&conn_->all, "SELECT key, value FROM prefs ORDER BY key"},
    };
    for (const auto& [slot, sql] : statements) {
      const int rc =
          sqlite3_prepare_v3(conn_->db, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr);
      if (rc != SQLITE_OK) {
        r_.damaged = (rc & 0xff) == SQLITE_ERROR;  // the table's columns are not ours
        return Fail(rc, "prepare");
      }
    }
    return true;
  }

  // Fold what the WAL holds (the last run's tail, or a crashed run's commits) into the file now,
  // while nothing waits on it, so the first write of this run starts the WAL over from its
  // beginning, overwriting blocks the file has, instead of growing it. If it cannot (a full
  // disk), the WAL keeps everything and the write path copes.
  void FoldWal() {
    if (!inMemory_) Exec(conn_->db, "PRAGMA wal_checkpoint(PASSIVE)");
  }

  const std::string& path_;
  const bool inMemory_;
  const int busyTimeoutMs_;
  std::unique_ptr<Connection> conn_;
  OpenResult r_;
};

OpenResult OpenConnection(const std::string& path, bool inMemory, int busyTimeoutMs = 0) {
  return Opening(path, inMemory, busyTimeoutMs).Run();
}

// Opens the store file, waiting while another process holds it briefly (a prefs command, a game
// starting or ending): SQLite waits on a lock for up to the busy timeout, but some of its lock
// steps give up at once rather than risk a deadlock (two openers that both read before taking
// the file), so the whole opening is tried again until the time is up.
OpenResult OpenFileConnection(const std::string& path) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (int attempt = 0;; ++attempt) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    OpenResult r = OpenConnection(path, false, static_cast<int>(std::max<long long>(left, 1)));
    if (r.conn || !IsBusyCode(r.rc) || std::chrono::steady_clock::now() >= deadline) return r;
    // A little apart, and not in step with the other opener.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + (attempt * 7 + ::getpid()) % 20));
  }
}

// A reader's lock on the store file, held the way SQLite's own readers hold it, so that no
// writer (the game) can change the file while a reading command looks at it, and a file the
// game holds is reported busy. An open-file-description lock: it conflicts with every other
// connection's lock, this process's included, and no other descriptor's close releases it.
class ReadLock {
 public:
  ReadLock() = default;
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;
  ~ReadLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }

  // SQLITE_OK, SQLITE_BUSY when a writer holds the file past the busy timeout, or another code
  // with `error` set.
  int Acquire(const std::string& path, std::string& error) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      error = std::strerror(errno);
      return SQLITE_CANTOPEN;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
      int err = Lock(F_RDLCK, kPendingByte, 1);
      if (err == 0) {
        err = Lock(F_RDLCK, kSharedFirst, kSharedSize);
        Lock(F_UNLCK, kPendingByte, 1);
        if (err == 0) return SQLITE_OK;
      }
      if (err != EAGAIN && err != EACCES && err != EINTR) {
        error = std::string("cannot lock it: ") + std::strerror(err);
        return SQLITE_IOERR_LOCK;
      }
      if (std::chrono::steady_clock::now() >= deadline) return SQLITE_BUSY;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  int Lock(short type, off_t start, off_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    return ::fcntl(fd_, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
  }

  int fd_ = -1;
};

// `path` as the path of a file: URI, every byte but the plainest percent-encoded.
std::string UriPath(const std::string& path) {
  std::string out;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
      out += ch;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

struct ReadResult {
  enum Outcome { Ok, Damaged, Busy, Failed } outcome = Ok;
  std::string detail;  // Damaged and Failed: what went wrong
};

// Reads every entry of the store file at `path` without changing a byte of it or creating any
// file: a read-only connection without locking of its own (the ReadLock stands in for it) and
// with the WAL index in memory, so no -shm file is made and no checkpoint runs.
ReadResult ReadEntries(const std::string& path, std::vector<PrefStore::Entry>& out) {
  ReadResult r;
  ReadLock lock;
  const int lrc = lock.Acquire(path, r.detail);
  if (lrc != SQLITE_OK) {
    r.outcome = IsBusyCode(lrc) ? ReadResult::Busy : ReadResult::Failed;
    return r;
  }
  // Nobody writes the WAL while the lock is held: it can be looked at as SQLite will read it.
  if (const std::string damage = WalDamage(path + "-wal"); !damage.empty()) {
    r.outcome = ReadResult::Damaged;
    r.detail = damage;
    return r;
  }
  Connection conn;
  auto fail = [&](int rc, const std::string& what) {
    r.outcome = IsDamageCode(rc) ? ReadResult::Damaged : ReadResult::Failed;
    r.detail = what + ": " + (conn.db ? sqlite3_errmsg(conn.db) : sqlite3_errstr(rc));
    return r;
  };
  // Without a -wal file, prefs.db holds everything, but SQLite would want to create a -wal for a
  // file in WAL mode before reading it; opened as immutable it just reads the file.
  std::error_code ec;
  const bool hasWal = fs::exists(path + "-wal", ec);
  int rc = hasWal ? sqlite3_open_v2(path.c_str(), &conn.db, SQLITE_OPEN_READONLY, "unix-none")
                  : sqlite3_open_v2(("file:" + UriPath(path) + "?immutable=1").c_str(), &conn.db,
                                    SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, "unix-none");
  if (rc != SQLITE_OK) return fail(rc, "open");
  sqlite3_extended_result_codes(conn.db, 1);
  sqlite3_db_config(conn.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  for (const char* pragma :
       {"PRAGMA locking_mode=EXCLUSIVE", "PRAGMA query_only=1", "PRAGMA mmap_size=0"}) {
    rc = Exec(conn.db, pragma);
    if (rc != SQLITE_OK) return fail(rc, "settings");
  }
  std::string text;
  rc = QueryText(conn.db, "PRAGMA quick_check", text);
  if (rc != SQLITE_OK) return fail(rc, "quick_check");
  if (text != "ok") {
    r.outcome = ReadResult::Damaged;
    r.detail = "quick_check: " + text;
    return r;
  }
  rc = QueryText(
      conn.db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", text);
  if (rc != SQLITE_OK) return fail(rc, "schema");
  if (text == "0") return r;  // an empty store: the game creates the table on first open
  rc = sqlite3_prepare_v2(conn.db, "SELECT key, value FROM prefs ORDER BY key", -1, &conn.all,
                          nullptr);
  if (rc != SQLITE_OK) {
    fail(rc, "prepare");
    if ((rc & 0xff) == SQLITE_ERROR) r.outcome = ReadResult::Damaged;  // not our table
    return r;
  }
  rc = CollectEntries(conn.all, out);
  if (rc != SQLITE_DONE) {
    out.clear();
    return fail(rc, "read");
  }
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
    error = "could not be moved aside (" + ec.message() + ")";
    return false;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string companion = path + suffix;
    if (!PathExists(companion)) continue;
    fs::rename(companion, target + suffix, ec);
    if (!ec) continue;
    fs::remove(companion, ec);
    if (ec) {
      error = std::string("could not move its ") + suffix + " file aside (" + ec.message() + ")";
      return false;
    }
  }
  movedTo = target;
  return true;
}

// One write as the store was asked for it, kept while a batch is open so that the batch can be
// made again on another connection (a fresh store after damage, the memory store after a failed
// commit).
struct WriteOp {
  enum Kind { Set, Delete, EraseAll } kind = Set;
  std::string key;
  PrefValue value;

  const char* Name() const {
    return kind == Set ? "write" : kind == Delete ? "delete" : "delete all";
  }
  sqlite3_stmt* Statement(const Connection& c) const {
    return kind == Set ? c.set : kind == Delete ? c.del : c.delAll;
  }
  void Bind(sqlite3_stmt* s) const {
    if (kind == EraseAll) return;
    BindKey(s, key);
    if (kind == Set) BindValue(s, value);
  }
};

}  // namespace

struct PrefStore::Impl {
  Access access = Access::Play;
  std::string path;  // the store file, once known
  std::unique_ptr<Connection> conn;
  bool inMemory = true;
  bool readOnly = false;  // OpenForReading's snapshot: writes are refused
  bool failing = false;  // the last operation failed and was logged; log again only after a success
  std::string problem;
  int batchDepth = 0;
  std::vector<WriteOp> pending;  // the open batch's writes, while its transaction is open
  int writes = 0;                // successful writes so far
  int crashAt = -1;              // the test seam: `writes` at which the store plays dead
  bool crashed = false;

  void OpenFile(const std::string& dataDir) {
    if (dataDir.empty()) {
      Unavailable("there is no data directory");
      return;
    }
    path = (fs::path(dataDir) / kFileName).string();
    if (access == Access::Read) {
      OpenSnapshot(dataDir);
      return;
    }
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
      Unavailable("cannot create " + dataDir + " (" + ec.message() + ")");
      return;
    }
    if (HeldFiles::IsHeld(path)) {
      Unavailable(InUse(path));
      return;
    }
    const FileCheck check = CheckFiles(path);
    switch (check.outcome) {
      case FileCheck::Stray:
        Unavailable(check.what + "; the store was left alone");
        return;
      case FileCheck::Unreadable:
        Unavailable(check.what);
        return;
      case FileCheck::Damaged:
        StartOver(check.what);
        return;
      case FileCheck::Missing:
      case FileCheck::Ok:
        break;
    }
    OpenResult r = OpenFileConnection(path);
    if (r.conn) {
      Adopt(std::move(r.conn));
      // Earlier versions of the game kept a shared-memory file next to the store; nothing uses
      // it now that this process holds the store alone.
      const std::string shm = path + "-shm";
      if (fs::is_regular_file(fs::symlink_status(shm, ec))) fs::remove(shm, ec);
      return;
    }
    if (r.damaged) {
      StartOver(r.error);
      return;
    }
    if (IsBusyCode(r.rc)) {
      Unavailable(InUse(path));
      return;
    }
    if (check.outcome == FileCheck::Missing) {
      Unavailable("cannot create " + path + " (" + r.error + ")");
      return;
    }
    // The file is there but cannot be written: read what it holds and never touch it.
    const std::string fact = path + " cannot be written (" + r.error + ")";
    if (access == Access::Write) {
      Unavailable(fact);
      return;
    }
    std::vector<Entry> entries;
    const ReadResult read = ReadEntries(path, entries);
    switch (read.outcome) {
      case ReadResult::Ok:
        FallBack(fact, entries);
        return;
      case ReadResult::Busy:
        Unavailable(InUse(path));
        return;
      case ReadResult::Damaged:
        // Damaged, and it cannot be moved aside either (we may not write there).
        Unavailable(path + " is damaged (" + read.detail + ") and cannot be written");
        return;
      case ReadResult::Failed:
        Unavailable(fact + " or read (" + read.detail + ")");
        return;
    }
  }

  // OpenForReading: a snapshot of the file in memory, or an empty one with `problem` set.
  void OpenSnapshot(const std::string& dataDir) {
    readOnly = true;
    UseMemory("");
    // A data directory that is a file holds no store, but is not an empty one either.
    std::error_code ec;
    const fs::file_status dirStatus = fs::status(dataDir, ec);
    if (dirStatus.type() != fs::file_type::not_found &&
        dirStatus.type() != fs::file_type::directory) {
      problem = dataDir + " is not a directory";
      return;
    }
    if (HeldFiles::IsHeld(path)) {
      problem = InUse(path);
      return;
    }
    const FileCheck check = CheckFiles(path);
    switch (check.outcome) {
      case FileCheck::Missing:
        return;
      case FileCheck::Stray:
      case FileCheck::Unreadable:
        problem = check.what;
        return;
      case FileCheck::Damaged:
        problem = path + " is damaged (" + check.what + ")";
        return;
      case FileCheck::Ok:
        break;
    }
    if (check.size == 0) return;  // empty; SQLite would delete a -wal next to it
    std::vector<Entry> entries;
    const ReadResult read = ReadEntries(path, entries);
    switch (read.outcome) {
      case ReadResult::Ok:
        Fill(entries);
        return;
      case ReadResult::Busy:
        problem = InUse(path);
        return;
      case ReadResult::Damaged:
        problem = path + " is damaged (" + read.detail + ")";
        return;
      case ReadResult::Failed:
        problem = path + " cannot be read (" + read.detail + ")";
        return;
    }
  }

  // The file at `path` is damaged and closed: move it aside, start a fresh one, log one line.
  void StartOver(const std::string& damage) {
    conn.reset();
    std::string movedTo, error;
    const std::string what = path + " is damaged (" + damage + ")";
    if (!MoveAside(path, movedTo, error)) {
      Unavailable(what + " and " + error);
      return;
    }
    OpenResult r = OpenFileConnection(path);
    if (!r.conn) {
      Unavailable(what + "; it was moved to " + movedTo + " but a fresh store cannot be started (" +
                  r.error + ")");
      return;
    }
    Adopt(std::move(r.conn));
    Log(EscapeControls("prefs: " + what + "; moved it to " + movedTo +
                       " and started a fresh store"));
  }

  void Adopt(std::unique_ptr<Connection> c) {
    conn = std::move(c);
    pending.clear();
    inMemory = false;
    failing = false;
    problem.clear();
  }

  // No file store to be had: the game plays on an empty memory store and says so once; a
  // command gets `problem` and a store whose every operation fails.
  void Unavailable(const std::string& fact) {
    problem = fact;
    if (access == Access::Play) {
      UseMemory("prefs: progress cannot be saved this run: " + fact +
                "; playing on from empty progress kept in memory");
    } else {
      conn.reset();
      inMemory = true;
    }
  }

  // The file can be read but not written: the game plays on in memory with what it held.
  void FallBack(const std::string& fact, const std::vector<Entry>& entries) {
    UseMemory("prefs: progress cannot be saved this run: " + fact +
              "; playing on with the saved progress kept in memory");
    Fill(entries);
    problem = fact;
  }

  void UseMemory(const std::string& logLine) {
    if (!logLine.empty()) Log(EscapeControls(logLine));
    conn = OpenConnection(":memory:", true).conn;
    pending.clear();
    inMemory = true;
    failing = false;
  }

  void Fill(const std::vector<Entry>& entries) {
    if (!conn) return;
    for (const Entry& e : entries) {
      StatementUse use(conn->set);
      BindKey(conn->set, e.key);
      BindValue(conn->set, e.value);
      sqlite3_step(conn->set);
    }
  }

  // Called with the result of a statement that did not succeed. Damage found in use is handled
  // like damage found at open; a write the file refuses moves the game to memory. Returns true
  // when the caller may retry on the new connection.
  bool OnError(int rc, const char* op, const std::string& key, bool isWrite) {
    if (IsDamageCode(rc) && !inMemory && conn) {
      const std::string damage = sqlite3_errmsg(conn->db);
      std::vector<WriteOp> batch = std::move(pending);
      StartOver(damage);
      // The batch so far was lost with the damaged file; the fresh store gets it again.
      if (conn && batchDepth > 0) Redo(batch);
      return conn != nullptr;
    }
    const std::string where = inMemory ? std::string("the memory store") : path;
    const std::string fact = std::string(op) + (key.empty() ? "" : " '" + key + "'") +
                             " failed in " + where + " (" +
                             (conn ? sqlite3_errmsg(conn->db) : sqlite3_errstr(rc)) + ")";
    if (access == Access::Write) {
      problem = fact;
      return false;
    }
    if (isWrite && !inMemory && conn) {
      // A full disk, an I/O error: what the file holds is kept, and the game goes on in memory
      // from there instead of failing every write anew.
      std::vector<Entry> entries;
      {
        StatementUse use(conn->all);
        if (CollectEntries(conn->all, entries) != SQLITE_DONE) entries.clear();
      }
      sqlite3_db_config(conn->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      FallBack(fact, entries);
      return conn != nullptr;
    }
    if (!failing) {
      Log(EscapeControls("prefs: " + fact));
      failing = true;
    }
    return false;
  }

  // A batch's transaction starts with its first write to a file store.
  int BeginBatchTransaction() {
    if (batchDepth == 0 || inMemory || !sqlite3_get_autocommit(conn->db)) return SQLITE_OK;
    return Exec(conn->db, "BEGIN IMMEDIATE");
  }

  int Step(const WriteOp& op) {
    sqlite3_stmt* s = op.Statement(*conn);
    StatementUse use(s);
    op.Bind(s);
    return sqlite3_step(s);
  }

  bool Write(const WriteOp& op) {
    if (readOnly || crashed) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!conn) return false;
      int rc = BeginBatchTransaction();
      if (rc == SQLITE_OK) rc = Step(op);
      if (rc == SQLITE_DONE) {
        failing = false;
        if (!sqlite3_get_autocommit(conn->db)) pending.push_back(op);
        Wrote();
        return true;
      }
      if (!OnError(rc, op.Name(), op.key, true)) return false;
    }
    return false;
  }

  // Makes a lost batch's writes again on the current connection, in a transaction of their own.
  void Redo(const std::vector<WriteOp>& ops) {
    if (!conn) return;
    if (BeginBatchTransaction() != SQLITE_OK) return;
    for (const WriteOp& op : ops)
      if (Step(op) == SQLITE_DONE && !sqlite3_get_autocommit(conn->db)) pending.push_back(op);
  }

  void Wrote() {
    ++writes;
    if (crashAt >= 0 && writes >= crashAt) PlayDead();
  }

  // What a kill leaves: the open transaction is never committed and nothing is tidied up.
  void PlayDead() {
    if (conn) sqlite3_db_config(conn->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    conn.reset();
    pending.clear();
    crashed = true;
  }

  bool EndBatch() {
    if (batchDepth == 0) return true;
    if (--batchDepth > 0) return true;
    if (crashed || !conn || sqlite3_get_autocommit(conn->db)) {
      pending.clear();
      return true;
    }
    const int rc = Exec(conn->db, "COMMIT");
    if (rc == SQLITE_OK) {
      pending.clear();
      return true;
    }
    return CommitFailed(rc);
  }

  // The batch's transaction did not commit: none of it is in the file. Damage is handled as at
  // open (the fresh store gets the batch); any other failure is a failed write of the whole
  // batch, and the game goes on in memory with it.
  bool CommitFailed(int rc) {
    std::vector<WriteOp> batch = std::move(pending);
    const std::string fact = "saving failed in " + path + " (" + sqlite3_errmsg(conn->db) + ")";
    if (!sqlite3_get_autocommit(conn->db)) Exec(conn->db, "ROLLBACK");
    if (IsDamageCode(rc)) {
      StartOver(sqlite3_errmsg(conn->db));
      if (!conn) return false;
      ++batchDepth;
      Redo(batch);
      return EndBatch();
    }
    if (access == Access::Write) {
      problem = fact;
      return false;
    }
    std::vector<Entry> entries;
    {
      StatementUse use(conn->all);
      if (CollectEntries(conn->all, entries) != SQLITE_DONE) entries.clear();
    }
    sqlite3_db_config(conn->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    FallBack(fact, entries);
    for (const WriteOp& op : batch)
      if (conn) Step(op);
    return false;
  }

  void Checkpoint() {
    if (!conn || inMemory || crashed || batchDepth > 0) return;
    Exec(conn->db, "PRAGMA wal_checkpoint(PASSIVE)");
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
      if (!OnError(rc, "read", key, false)) return std::nullopt;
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
        StatementUse use(conn->all);
        rc = CollectEntries(conn->all, out);
      }
      if (rc == SQLITE_DONE) return out;
      out.clear();
      if (!OnError(rc, "list", std::string(), false)) return out;
    }
    return out;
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

PrefStore PrefStore::OpenAs(int access, const std::string& dataDir) {
  auto impl = std::make_unique<Impl>();
  impl->access = static_cast<Access>(access);
  try {
    impl->OpenFile(dataDir);
  } catch (...) {
    try {
      impl->Unavailable("the store cannot be opened (out of memory)");
    } catch (...) {
    }
  }
  return PrefStore(std::move(impl));
}

PrefStore PrefStore::Open(const std::string& dataDir) {
  return OpenAs(static_cast<int>(Access::Play), dataDir);
}

PrefStore PrefStore::OpenForReading(const std::string& dataDir) {
  return OpenAs(static_cast<int>(Access::Read), dataDir);
}

PrefStore PrefStore::OpenForWriting(const std::string& dataDir) {
  return OpenAs(static_cast<int>(Access::Write), dataDir);
}

PrefStore PrefStore::InMemory() {
  auto impl = std::make_unique<Impl>();
  try {
    impl->UseMemory("");
  } catch (...) {
  }
  return PrefStore(std::move(impl));
}

int PrefStore::ReadInt(const std::string& key, int def) const {
  return Guarded(def, [&] {
    auto v = impl_->Read(key);
    return v && v->index() == 0 ? std::get<0>(*v) : def;
  });
}

float PrefStore::ReadFloat(const std::string& key, float def) const {
  return Guarded(def, [&] {
    auto v = impl_->Read(key);
    return v && v->index() == 1 ? std::get<1>(*v) : def;
  });
}

std::string PrefStore::ReadString(const std::string& key, const std::string& def) const {
  return Guarded(def, [&] {
    auto v = impl_->Read(key);
    return v && v->index() == 2 ? std::get<2>(std::move(*v)) : def;
  });
}

bool PrefStore::WriteInt(const std::string& key, int value) {
  return Guarded(false, [&] {
    return impl_->Write({WriteOp::Set, key, PrefValue(std::in_place_index<0>, value)});
  });
}

bool PrefStore::WriteFloat(const std::string& key, float value) {
  return Guarded(false, [&] {
    if (!std::isfinite(value)) {
      Log(EscapeControls("prefs: refused to write a non-finite value to '" + key + "'"));
      return false;
    }
    return impl_->Write({WriteOp::Set, key, PrefValue(std::in_place_index<1>, value)});
  });
}

bool PrefStore::WriteString(const std::string& key, const std::string& value) {
  return Guarded(false, [&] {
    return impl_->Write({WriteOp::Set, key, PrefValue(std::in_place_index<2>, value)});
  });
}

std::optional<PrefValue> PrefStore::Find(const std::string& key) const {
  return Guarded(std::optional<PrefValue>(), [&] { return impl_->Read(key); });
}

bool PrefStore::Contains(const std::string& key) const {
  return Guarded(false, [&] { return impl_->Read(key).has_value(); });
}

bool PrefStore::Erase(const std::string& key) {
  return Guarded(false, [&] { return impl_->Write({WriteOp::Delete, key, PrefValue()}); });
}

bool PrefStore::EraseAll() {
  return Guarded(false, [&] {
    return impl_->Write({WriteOp::EraseAll, std::string(), PrefValue()});
  });
}

std::vector<PrefStore::Entry> PrefStore::All() const {
  return Guarded(std::vector<Entry>{}, [&] { return impl_->List(); });
}

void PrefStore::BeginBatch() {
  ++impl_->batchDepth;
}

bool PrefStore::EndBatch() {
  return Guarded(false, [&] { return impl_->EndBatch(); });
}

bool PrefStore::InBatch() const {
  return impl_->batchDepth > 0;
}

void PrefStore::Checkpoint() {
  Guarded(0, [&] {
    impl_->Checkpoint();
    return 0;
  });
}

void PrefStore::CrashAfterWrites(int writes) {
  impl_->crashAt = writes < 0 ? -1 : impl_->writes + writes;
  if (writes == 0) impl_->PlayDead();
}

int PrefStore::WritesSoFar() const {
  return impl_->writes;
}

bool PrefStore::IsInMemory() const {
  return impl_->inMemory;
}

const std::string& PrefStore::Problem() const {
  return impl_->problem;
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
