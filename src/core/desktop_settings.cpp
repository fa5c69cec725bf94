/*
 * Moves full screen, vsync and the driving keys between the saved progress and the platform. The
 * eight keys travel as one comma-separated text, written and parsed in the order of
 * KeyBindings::kControls.
 */
#include "core/desktop_settings.h"

#include <charconv>

#include "core/prefs_keys.h"
#include "platform/prefs/prefs.h"
#include "platform/services/key_bindings.h"
#include "platform/services/log.h"
#include "platform/services/platform.h"
#include "platform/services/text_escape.h"

namespace rr {

std::string DrivingKeysText() {
  std::string text;
  for (Key control : KeyBindings::kControls) {
    if (!text.empty()) text += ',';
    text += std::to_string(KeyBindings::KeyOf(control));
  }
  return text;
}

// On failure `keys` may be partly overwritten: "82,81" fills two entries, then fails at the
// missing comma.
bool ParseDrivingKeys(const std::string& text, std::array<int, 8>& keys) {
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) {
      if (at == end || *at != ',') return false;
      ++at;
    }
    const auto [next, ec] = std::from_chars(at, end, keys[i]);
    // Overflowing numbers, blanks and empty fields all end here.
    if (ec != std::errc() || next == at) return false;
    at = next;
  }
  // Rejects leftovers such as a ninth number.
  return at == end;
}

void LoadDesktopSettings() {
  Platform::SetFullscreen(Prefs::ReadInt(prefs::kFullscreen, 0) != 0);
  Platform::SetVsync(Prefs::ReadInt(prefs::kVsync, 1) != 0);
  // Comes first so that absent or malformed text leaves the defaults in force.
  KeyBindings::ResetToDefaults();
  if (!Prefs::Contains(prefs::kDrivingKeys)) return;
  const std::string saved = Prefs::ReadString(prefs::kDrivingKeys);
  std::array<int, 8> keys{};
  // Parsing checks only the form; ChooseAll decides whether the keys are acceptable as a set.
  if (ParseDrivingKeys(saved, keys) && KeyBindings::ChooseAll(keys)) return;
  Log("Saved driving keys \"" + EscapeControls(saved) +
      "\" are not a set the settings could make; using the default keys");
}

void SaveFullscreen(bool on) {
  Prefs::WriteInt(prefs::kFullscreen, on ? 1 : 0);
}

void SaveVsync(bool on) {
  Prefs::WriteInt(prefs::kVsync, on ? 1 : 0);
}

void SaveDrivingKeys() {
  Prefs::WriteString(prefs::kDrivingKeys, DrivingKeysText());
}

}  // namespace rr
