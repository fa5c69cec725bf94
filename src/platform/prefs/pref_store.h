#pragma once
// Saved progress: a small persistent key/value store of ints, floats and strings.
//
// One value per key; writing a value of another type replaces the key and its type. Outside a
// batch every write is its own durable transaction (it has reached the disk when the call
// returns), so a crash of the game or of the machine never loses a write that returned. Inside a
// batch (BeginBatch .. EndBatch) the writes reach the disk together when the outermost batch ends,
// in one durable transaction: a crash before that leaves none of them, never a part. Reads in a
// batch see its writes. Reads and writes never throw.
//
// On disk: <dataDir>/prefs.db and prefs.db-wal, which stays between runs (it makes durable writes
// cheaper); back up or restore the two together. The store keeps no shared-memory file: one
// process at a time has the store open, and holds it for as long as it is open. Another process
// (a second game, or the prefs command line while the game runs) finds it in use.
//
// The game's store (Open) never stops the game:
// - A file that is really damaged (not a store at all, or failing SQLite's integrity check) is
//   moved aside next to it as prefs.db.damaged-YYYYMMDD-HHMMSS (with its -wal file), one line is
//   logged and a fresh store is started.
// - A store that can be read but not written (read-only file or directory, another user's file)
//   and one whose writes start failing (a full disk) are never moved aside: their values are read
//   into memory, one line says that progress cannot be saved, and the game plays on in memory.
// - A store in use by another process, or with something other than a file where its files
//   belong, is left alone: one line says so and the game plays on an empty memory store.
// OpenForReading and OpenForWriting are for one-shot commands: they never fall back and say
// what went wrong through Problem() instead of the log.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rr {

enum class PrefType { Int, Float, String };

// Index order matches PrefType.
using PrefValue = std::variant<std::int32_t, float, std::string>;

class PrefStore {
 public:
  struct Entry {
    std::string key;
    PrefValue value;
    PrefType type() const { return static_cast<PrefType>(value.index()); }
  };

  // The game's store: <dataDir>/prefs.db, created (with the directory) if missing. Falls back
  // to memory as described above, with one log line.
  static PrefStore Open(const std::string& dataDir);
  // A snapshot of <dataDir>/prefs.db for reading commands. Changes no byte on disk, creates
  // nothing, moves nothing, logs nothing, and refuses writes. A missing store reads as empty;
  // a damaged, unreadable or busy one reads as empty with Problem() set.
  static PrefStore OpenForReading(const std::string& dataDir);
  // The store for a writing command: as Open, moving a damaged file aside (with its log line),
  // but with no memory fallback. When the file cannot be written, Problem() says why and every
  // write returns false; a write that fails later sets Problem() too. Nothing is logged but the
  // move aside.
  static PrefStore OpenForWriting(const std::string& dataDir);
  // A fresh, empty store that lives only as long as this object.
  static PrefStore InMemory();

  // A moved-from store may only be destroyed or assigned to.
  PrefStore(PrefStore&&) noexcept;
  PrefStore& operator=(PrefStore&&) noexcept;
  ~PrefStore();

  // A key that is absent or holds another type reads as the given default.
  int ReadInt(const std::string& key, int def = 0) const;
  float ReadFloat(const std::string& key, float def = 0.0f) const;
  std::string ReadString(const std::string& key, const std::string& def = "") const;

  // True once the value is stored: durably for a file store, in memory for a memory store or
  // after a fallback. A failed write is logged (except for OpenForWriting's store). Floats must
  // be finite.
  bool WriteInt(const std::string& key, int value);
  bool WriteFloat(const std::string& key, float value);
  bool WriteString(const std::string& key, const std::string& value);

  // The value of `key` whatever its type; empty when absent.
  std::optional<PrefValue> Find(const std::string& key) const;
  bool Contains(const std::string& key) const;
  bool Erase(const std::string& key);
  bool EraseAll();

  // Every entry, sorted by key (byte order).
  std::vector<Entry> All() const;

  // Batches nest; only the outermost EndBatch commits. EndBatch returns false when the batch's
  // writes could not be kept in the file (they are then kept as a failed write would be).
  void BeginBatch();
  bool EndBatch();
  bool InBatch() const;

  // Copies what the WAL holds into prefs.db (nothing outside a file store or inside a batch), so
  // that little lives only in the WAL. A checkpoint that cannot finish changes nothing.
  void Checkpoint();

  // Test seam: after `writes` more successful writes this store behaves as if its process had
  // been killed there: its open batch is abandoned as a crash leaves it on disk (no checkpoint,
  // no commit), and every later call reads defaults and writes nothing. Negative: never.
  void CrashAfterWrites(int writes);
  // Successful writes so far (any kind, counting each key written or deleted).
  int WritesSoFar() const;

  // False for a store that keeps its values in its file; true for InMemory(), the fallback and
  // the snapshot of OpenForReading.
  bool IsInMemory() const;
  // Why this store does not keep what it is given in its file, or cannot show what the file
  // holds, as one line without a prefix ("/home/x/prefs.db is in use by another process");
  // empty when nothing is wrong, and for InMemory().
  const std::string& Problem() const;
  // The store file, empty for a memory store.
  const std::string& Path() const;
  // The connection's settings as SQLite reports them (for diagnostics): "wal", and 2 for FULL.
  std::string JournalMode() const;
  int SynchronousLevel() const;

 private:
  struct Impl;
  explicit PrefStore(std::unique_ptr<Impl> impl);
  static PrefStore OpenAs(int access, const std::string& dataDir);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rr
