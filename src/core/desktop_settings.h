#pragma once
// The desktop's own settings in saved progress: full screen, vsync and the keyboard's driving
// keys. Loaded once a run's store is open; every change is saved at once, the keys as one value.
#include <array>
#include <string>

namespace rr {

// Puts the saved settings into the platform (full screen, vsync) and the key bindings. Saved
// driving keys that no choice could have made (a key twice, a reserved key, a broken value)
// are replaced by the defaults, with one log line, and left as they are in the store.
void LoadDesktopSettings();
void SaveFullscreen(bool on);
void SaveVsync(bool on);
// The key bindings' current driving keys.
void SaveDrivingKeys();

// "82,81,..." for the bindings' keys in their order, and back (false for anything else).
std::string DrivingKeysText();
bool ParseDrivingKeys(const std::string& text, std::array<int, 8>& keys);

}  // namespace rr
