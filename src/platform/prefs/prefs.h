#pragma once
// The saved-progress store as the game sees it: the running engine's PrefStore behind static
// calls (a new engine starts with a fresh memory store until Open).
// Main thread only. Nothing is cached here: every read asks the store and every write is in the
// store (on disk, for a file store) when the call returns.
#include <string>

#include "platform/prefs/pref_store.h"

namespace rr {

class Prefs {
 public:
  Prefs() = delete;

  // Switches to the file store in `dataDir` (see PrefStore::Open for what happens when it is
  // damaged, read-only, in use or on a full disk).
  static void Open(const std::string& dataDir);
  // Switches to a fresh, empty memory store. This is also what the game has before Open.
  static void UseInMemory();
  static PrefStore& Store();

  static int ReadInt(const std::string& key, int def = 0);
  static void WriteInt(const std::string& key, int value);
  static float ReadFloat(const std::string& key, float def = 0.0f);
  static void WriteFloat(const std::string& key, float value);
  static std::string ReadString(const std::string& key, const std::string& def = "");
  static void WriteString(const std::string& key, const std::string& value);
  static bool Contains(const std::string& key);
  static void Erase(const std::string& key);
  static void EraseAll();
  // Why this run's progress is not being saved (the store is in use, cannot be written, ...);
  // empty while it is, and for a memory store the game chose.
  static const std::string& SaveProblem();
  // Copies what only the WAL holds into the store file (see PrefStore::Checkpoint).
  static void Checkpoint();
};

// Keeps every saved-progress write made while it lives in one durable transaction: a handler
// that changes several keys opens one first, so that a crash leaves all of its writes or none.
// Nests (only the outermost one commits); reads see the writes at once. Main thread only.
class PrefsBatch {
 public:
  PrefsBatch();
  ~PrefsBatch();
  PrefsBatch(const PrefsBatch&) = delete;
  PrefsBatch& operator=(const PrefsBatch&) = delete;
};

}  // namespace rr
