#include "platform/prefs/prefs.h"

#include <optional>

#include "platform/internal/engine_state.h"

namespace rr {
namespace {
// The facade's store belongs to the running engine (a fresh engine starts with a memory store).
std::optional<PrefStore>& Current() {
  return internal::State().prefs;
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

int Prefs::GetInt(const std::string& key, int def) {
  return Store().GetInt(key, def);
}
void Prefs::SetInt(const std::string& key, int value) {
  Store().SetInt(key, value);
}
float Prefs::GetFloat(const std::string& key, float def) {
  return Store().GetFloat(key, def);
}
void Prefs::SetFloat(const std::string& key, float value) {
  Store().SetFloat(key, value);
}
std::string Prefs::GetString(const std::string& key, const std::string& def) {
  return Store().GetString(key, def);
}
void Prefs::SetString(const std::string& key, const std::string& value) {
  Store().SetString(key, value);
}
bool Prefs::HasKey(const std::string& key) {
  return Store().HasKey(key);
}
void Prefs::DeleteKey(const std::string& key) {
  Store().DeleteKey(key);
}
void Prefs::DeleteAll() {
  Store().DeleteAll();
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
