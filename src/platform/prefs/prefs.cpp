#include "platform/prefs/prefs.h"

#include <optional>

#include "platform/internal/facility_state.h"

namespace rr {
namespace {
// The facade's store belongs to the running engine (a fresh engine starts with a memory store).
struct PrefsState {
  std::optional<PrefStore> store;  // empty: a memory store is made on first use
};

std::optional<PrefStore>& Current() {
  return internal::StateOf<PrefsState>().store;
}
}  // namespace

void Prefs::Open(const std::string& dataDir) {
  // Close the old store first so a reopen of the same file never has two connections to it.
  Current().reset();
  Current().emplace(PrefStore::Open(dataDir));
}

void Prefs::UseInMemory() {
  Current().reset();
  Current().emplace(PrefStore::InMemory());
}

PrefStore& Prefs::Store() {
  if (!Current()) Current().emplace(PrefStore::InMemory());
  return *Current();
}

int Prefs::ReadInt(const std::string& key, int def) {
  return Store().ReadInt(key, def);
}
void Prefs::WriteInt(const std::string& key, int value) {
  Store().WriteInt(key, value);
}
float Prefs::ReadFloat(const std::string& key, float def) {
  return Store().ReadFloat(key, def);
}
void Prefs::WriteFloat(const std::string& key, float value) {
  Store().WriteFloat(key, value);
}
std::string Prefs::ReadString(const std::string& key, const std::string& def) {
  return Store().ReadString(key, def);
}
void Prefs::WriteString(const std::string& key, const std::string& value) {
  Store().WriteString(key, value);
}
bool Prefs::Contains(const std::string& key) {
  return Store().Contains(key);
}
void Prefs::Erase(const std::string& key) {
  Store().Erase(key);
}
void Prefs::EraseAll() {
  Store().EraseAll();
}
const std::string& Prefs::SaveProblem() {
  return Store().Problem();
}
void Prefs::Checkpoint() {
  Store().Checkpoint();
}

PrefsBatch::PrefsBatch() {
  Prefs::Store().BeginBatch();
}

PrefsBatch::~PrefsBatch() {
  // A store opened meanwhile (Open, UseInMemory) has no batch open; the old one's ended with it.
  Prefs::Store().EndBatch();
}

}  // namespace rr
