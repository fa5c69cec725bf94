#include "platform/prefs/player_prefs.h"

#include <optional>

#include "platform/internal/engine_state.h"

namespace rr {
namespace {
// The facade's store belongs to the running engine (a fresh engine starts with a memory store).
std::optional<PrefStore>& Current() {
  return internal::State().prefs;
}
}  // namespace

void PlayerPrefs::Open(const std::string& dataDir) {
  // Close the old store first so a reopen of the same file never has two connections to it.
  Current().reset();
  Current().emplace(PrefStore::Open(dataDir));
}

void PlayerPrefs::UseInMemory() {
  Current().reset();
  Current().emplace(PrefStore::InMemory());
}

PrefStore& PlayerPrefs::Store() {
  if (!Current()) Current().emplace(PrefStore::InMemory());
  return *Current();
}

int PlayerPrefs::GetInt(const std::string& key, int def) {
  return Store().GetInt(key, def);
}
void PlayerPrefs::SetInt(const std::string& key, int value) {
  Store().SetInt(key, value);
}
float PlayerPrefs::GetFloat(const std::string& key, float def) {
  return Store().GetFloat(key, def);
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
  Store().SetFloat(key, value);
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
  return Store().GetString(key, def);
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  Store().SetString(key, value);
}
bool PlayerPrefs::HasKey(const std::string& key) {
  return Store().HasKey(key);
}
void PlayerPrefs::DeleteKey(const std::string& key) {
  Store().DeleteKey(key);
}
void PlayerPrefs::DeleteAll() {
  Store().DeleteAll();
}

}  // namespace rr
