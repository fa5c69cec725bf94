#pragma once
// Saved progress: a small persistent key/value store of ints, floats and strings.
//
// One value per key; writing a value of another type replaces the key and its type. Every write
// is its own durable transaction (it has reached the disk when the call returns), so a crash of
// the game or of the machine never loses a write that returned. Reads and writes never throw.
//
// A store file that cannot be opened or turns out damaged is moved aside next to it as
// prefs.db.damaged-YYYYMMDD-HHMMSS (with its -wal/-shm files), one line is logged and a fresh
// store is started. If no file store can be had at all, the store keeps its values in memory for
// the rest of the run so the game still plays.
//
// On disk: <dataDir>/prefs.db plus prefs.db-wal and prefs.db-shm, which stay between runs (they
// make durable writes cheaper). Back up or restore the three together.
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

  // The store file <dataDir>/prefs.db; the directory is created if missing. Falls back to memory
  // (and logs one line) when no file store can be opened.
  static PrefStore Open(const std::string& dataDir);
  // A fresh, empty store that lives only as long as this object.
  static PrefStore InMemory();

  // A moved-from store may only be destroyed or assigned to.
  PrefStore(PrefStore&&) noexcept;
  PrefStore& operator=(PrefStore&&) noexcept;
  ~PrefStore();

  // A key that is absent or holds another type reads as the given default.
  int GetInt(const std::string& key, int def = 0) const;
  float GetFloat(const std::string& key, float def = 0.0f) const;
  std::string GetString(const std::string& key, const std::string& def = "") const;

  // True once the value is stored (durably, for a file store). A failed write is logged.
  // Floats must be finite.
  bool SetInt(const std::string& key, int value);
  bool SetFloat(const std::string& key, float value);
  bool SetString(const std::string& key, const std::string& value);

  // The value of `key` whatever its type; empty when absent.
  std::optional<PrefValue> Find(const std::string& key) const;
  bool HasKey(const std::string& key) const;
  bool DeleteKey(const std::string& key);
  bool DeleteAll();

  // Every entry, sorted by key (byte order).
  std::vector<Entry> All() const;

  // False for a store opened on a file; true for InMemory() and for the fallback.
  bool IsInMemory() const;
  // The store file, empty for a memory store.
  const std::string& Path() const;
  // The connection's settings as SQLite reports them (for diagnostics): "wal", and 2 for FULL.
  std::string JournalMode() const;
  int SynchronousLevel() const;

 private:
  struct Impl;
  explicit PrefStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rr
