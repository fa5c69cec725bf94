// The settings panel's desktop rows: full screen, vsync and the driving keys, as saved progress
// keeps them and as the keyboard then drives.
#include "core/desktop_settings.h"

#include <gtest/gtest.h>

#include "core/prefs_keys.h"
#include "platform/desktop/desktop_input.h"
#include "platform/services/key_bindings.h"
#include "platform/services/log.h"
#include "platform/services/platform.h"
#include "race/game_manager.h"
#include "scenes/game_content.h"
#include "support/harness.h"

namespace rr {
namespace {

class DesktopSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameContent();
    GameManager::IsNextLevelRequested = GameManager::IsNextMapRequested = false;
  }
  void OpenSettings() {
    Prefs::WriteString(prefs::kNickname, "Ann");
    h.engine().StartScene(kMenuScene);
    h.AdvanceTo(0.6);
    ASSERT_TRUE(h.Click("SettingsButton"));
    h.Advance(1);
  }
  std::string Text(const std::string& name) { return h.TextOf("Canvas/SettingsPanel/" + name); }
  bool PromptShown() { return h.Active("Canvas/SettingsPanel/KeyPrompt"); }
  // A key pressed while the prompt waits for one.
  void PressKey(int code) {
    KeyBindings::Capture(code);
    h.Frame();
  }
  test::Harness h;
};

TEST_F(DesktopSettingsTest, ADrivingKeyIsChosenByPressingItAndSavedWhole) {
  OpenSettings();
  EXPECT_EQ(Text("Key4Button/Key4ButtonText"), "LEFT SHIFT");
  ASSERT_TRUE(h.Click("Key4Button"));  // nitro
  h.Frame();
  ASSERT_TRUE(PromptShown());
  EXPECT_EQ(Text("KeyPrompt/KeyPromptText"), "PRESS A KEY FOR NITRO");

  // Refused, and the prompt waits for another key: one another control has, and the game's own.
  PressKey(KeyBindings::kUp);
  EXPECT_EQ(Text("KeyPrompt/KeyPromptNote"), "UP IS ALREADY ACCELERATE: PRESS ANOTHER KEY");
  PressKey(KeyBindings::kP);
  EXPECT_EQ(Text("KeyPrompt/KeyPromptNote"), "P IS THE GAME'S OWN KEY: PRESS ANOTHER KEY");
  EXPECT_TRUE(PromptShown());
  EXPECT_EQ(KeyBindings::KeyOf(Key::Nitro), KeyBindings::kLeftShift);
  EXPECT_FALSE(Prefs::Contains(prefs::kDrivingKeys));

  PressKey(17);  // N
  EXPECT_FALSE(PromptShown());
  EXPECT_EQ(Text("Key4Button/Key4ButtonText"), "N");
  EXPECT_EQ(Prefs::ReadString(prefs::kDrivingKeys), "82,81,80,79,17,44,21,6");

  // Escape cancels and changes nothing; the reset puts the defaults back.
  ASSERT_TRUE(h.Click("Key0Button"));
  h.Frame();
  PressKey(KeyBindings::kEscape);
  EXPECT_FALSE(PromptShown());
  EXPECT_EQ(KeyBindings::KeyOf(Key::Accelerate), KeyBindings::kUp);
  ASSERT_TRUE(h.Click("ResetKeysButton"));
  EXPECT_EQ(Prefs::ReadString(prefs::kDrivingKeys), "82,81,80,79,225,44,21,6");
  h.Frame();
  EXPECT_EQ(Text("Key4Button/Key4ButtonText"), "LEFT SHIFT");
}

TEST_F(DesktopSettingsTest, TheSwitchesAreSavedAndFollowF11) {
  OpenSettings();
  EXPECT_EQ(Text("FullscreenButton/FullscreenButtonText"), "FULL SCREEN: OFF");
  EXPECT_EQ(Text("VsyncButton/VsyncButtonText"), "VSYNC: ON");
  ASSERT_TRUE(h.Click("FullscreenButton"));
  ASSERT_TRUE(h.Click("VsyncButton"));
  h.Frame();
  EXPECT_TRUE(Platform::Fullscreen());
  EXPECT_FALSE(Platform::Vsync());
  EXPECT_EQ(Prefs::ReadInt(prefs::kFullscreen), 1);
  EXPECT_EQ(Prefs::ReadInt(prefs::kVsync), 0);
  EXPECT_EQ(Text("VsyncButton/VsyncButtonText"), "VSYNC: OFF");
  Platform::SetFullscreen(false);  // as the window does on F11
  h.Frame();
  EXPECT_EQ(Text("FullscreenButton/FullscreenButtonText"), "FULL SCREEN: OFF");
}

TEST_F(DesktopSettingsTest, SavedSettingsComeBackAndBadKeysFallBackToTheDefaults) {
  const struct {
    const char* saved;
    const char* accelerate;  // the key accelerate gets
    bool logged;
  } cases[] = {
      {"81,82,80,79,225,44,21,6", "DOWN", false},  // up and down swapped
      {"82,82,80,79,225,44,21,6", "UP", true},     // a key twice
      {"82,81,80,79,225,44,21,41", "UP", true},    // Escape
      {"82,81,80,79", "UP", true},                 // too few
      {"82,81,80,79,225,44,21,6,7", "UP", true},   // too many
      {"x", "UP", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    LogCapture lines;
    Prefs::WriteString(prefs::kDrivingKeys, c.saved);
    Prefs::WriteInt(prefs::kFullscreen, 1);
    Prefs::WriteInt(prefs::kVsync, 0);
    LoadDesktopSettings();
    EXPECT_EQ(KeyBindings::NameOf(KeyBindings::KeyOf(Key::Accelerate)), c.accelerate);
    const std::string expected = std::string("Saved driving keys \"") + c.saved +
                                 "\" are not a set the settings could make; using the default keys";
    EXPECT_EQ(lines.Contains(expected), c.logged);
    EXPECT_EQ(Prefs::ReadString(prefs::kDrivingKeys), c.saved) << "left as it was";
    EXPECT_TRUE(Platform::Fullscreen());
    EXPECT_FALSE(Platform::Vsync());
  }
}

SDL_Event KeyEvent(Uint32 type, SDL_Scancode code) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  return e;
}

TEST_F(DesktopSettingsTest, TheKeyboardDrivesWithTheChosenKeys) {
  ASSERT_EQ(KeyBindings::Choose(Key::Nitro, SDL_SCANCODE_N), KeyBindings::Choice::Done);
  ASSERT_EQ(KeyBindings::Choose(Key::Accelerate, SDL_SCANCODE_S), KeyBindings::Choice::Done);
  DesktopInput input;
  const struct {
    SDL_Scancode code;
    std::optional<Key> drives;
  } cases[] = {
      {SDL_SCANCODE_N, Key::Nitro},
      {SDL_SCANCODE_LSHIFT, std::nullopt},  // nitro's key no more
      {SDL_SCANCODE_S, Key::Accelerate},    // chosen: no longer brake's second key
      {SDL_SCANCODE_W, Key::Accelerate},    // the second key stays
      {SDL_SCANCODE_UP, std::nullopt},      // only the menus' navigation now
      {SDL_SCANCODE_RSHIFT, Key::Nitro},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    input.Handle(KeyEvent(SDL_KEYDOWN, c.code), 1280, 720, 1280, 720);
    h.Frame();
    for (Key k : KeyBindings::kControls) EXPECT_EQ(Input::Held(k), c.drives == k);
    input.Handle(KeyEvent(SDL_KEYUP, c.code), 1280, 720, 1280, 720);
    h.Frame();
  }
  // While the settings wait for a key, the key goes there and nowhere else.
  KeyBindings::StartCapture();
  input.Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_N), 1280, 720, 1280, 720);
  h.Frame();
  EXPECT_FALSE(Input::Held(Key::Nitro));
  EXPECT_EQ(KeyBindings::TakeCaptured(), SDL_SCANCODE_N);
}

}  // namespace
}  // namespace rr
