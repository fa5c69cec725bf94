// The whole game without a pointer: a player with only a keyboard, and one with only a game
// controller, go from the menu through a won race and back, through the desktop backend's
// input mapping as a window feeds it. The keyboard player starts on a fresh install; the
// controller (SDL's virtual joystick) has nothing to type a name with, so it starts with a
// saved profile.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/prefs_keys.h"
#include "platform/desktop/desktop_input.h"
#include "platform/desktop/sdl_library.h"
#include "platform/objects/object_lookup.h"
#include "platform/objects/scene.h"
#include "platform/objects/scenes.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/key_focus.h"
#include "platform/ui/widget_input.h"
#include "platform/vehicle/driving_line.h"
#include "platform/vehicle/line_follower.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/game_manager.h"
#include "scenes/game_content.h"
#include "support/harness.h"

namespace rr {
namespace {

// A driver's decisions for the player's truck on its driving line, or none outside a race.
class Driver {
 public:
  Driver() {
    follower_.tuning.useNitro = true;
    follower_.tuning.cornerGrip = 8.5f;
  }
  std::optional<DriveInput> Decide() {
    SceneObject* player = FindTagged("Player");
    auto* truck = player ? player->Get<VehicleController>() : nullptr;
    if (!truck) return std::nullopt;
    for (DrivingLine* line : FindAll<DrivingLine>())
      if (line->forPlayer && line->Valid()) return follower_.Drive(*line, *truck);
    return std::nullopt;
  }

 private:
  LineFollower follower_;
};

class WithoutPointer : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameContent();
    GameManager::IsNextLevelRequested = GameManager::IsNextMapRequested = false;
    CreatePersistentServices();
  }
  void TearDown() override {
    GameManager::IsNextLevelRequested = GameManager::IsNextMapRequested = false;
  }

  // Runs frames until `done` holds, at most `seconds` of run time; every frame `each` runs
  // first (the driver's hands).
  // A full-screen ad is closed as soon as its close button comes up and takes the focus.
  bool Until(const std::function<bool()>& done, double seconds,
             const std::function<void()>& each = {}) {
    const double until = Time::SecondsSinceLaunch() + seconds;
    while (Time::SecondsSinceLaunch() < until) {
      if (each) each();
      if (Focused() == "AdCloseButton" && closeAd) closeAd();
      h.Frame();
      if (done()) return true;
    }
    return false;
  }
  bool Shown(const std::string& path) {
    SceneObject* o = FindObject(path);
    return o && o->IsActive();
  }
  // The name of the object whose control has the key focus, and whether its ring shows.
  static std::string Focused() {
    Component* c = KeyFocus::Current();
    return c ? c->sceneObject().name() : "<none>";
  }
  // Waits for the focus to settle on a control named `name` (a panel slides in first).
  bool FocusOn(const std::string& name) {
    return Until([&] { return Focused() == name; }, 10);
  }

  test::Harness h;
  std::function<void()> closeAd;
};

class Keyboard {
 public:
  void Key(SDL_Scancode code, bool down, Uint16 mods = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mods;
    input_.Handle(e, 1280, 720, 1280, 720);
  }
  // Down and up again before the next frame.
  void Tap(SDL_Scancode code, Uint16 mods = 0) {
    Key(code, true, mods);
    Key(code, false, mods);
  }
  void Type(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    input_.Handle(e, 1280, 720, 1280, 720);
  }
  // The driver's decisions as a player's keys: the arrows, held in and let go, steering as
  // often as the driver's steer says (a player's taps), Shift for nitro.
  void Drive(const DriveInput& in) {
    steerDebt_ += in.steer;
    const int steer = steerDebt_ > 0.5f ? 1 : steerDebt_ < -0.5f ? -1 : 0;
    steerDebt_ -= static_cast<float>(steer);
    Hold(SDL_SCANCODE_UP, in.throttle > 0.5f);
    Hold(SDL_SCANCODE_DOWN, in.brake > 0.5f);
    Hold(SDL_SCANCODE_RIGHT, steer > 0);
    Hold(SDL_SCANCODE_LEFT, steer < 0);
    Hold(SDL_SCANCODE_LSHIFT, in.nitro);
  }
  void LetGo() { Drive({}); }

 private:
  void Hold(SDL_Scancode code, bool down) {
    bool& held = held_[code];
    if (held != down) Key(code, down);
    held = down;
  }
  DesktopInput input_;
  std::map<SDL_Scancode, bool> held_;
  float steerDebt_ = 0;
};

TEST_F(WithoutPointer, AKeyboardAloneMakesAProfileWinsARaceAndComesBack) {
  Keyboard keys;
  closeAd = [&] { keys.Tap(SDL_SCANCODE_RETURN); };
  h.engine().StartScene(kMenuScene);
  // The profile opens with its nickname field taking the keyboard.
  ASSERT_TRUE(FocusOn("NicknameIF"));
  keys.Type("Ann");
  keys.Tap(SDL_SCANCODE_RETURN);  // leaves the field for the next control
  h.Frame();
  EXPECT_EQ(Focused(), "Avatar0Button");
  keys.Tap(SDL_SCANCODE_RIGHT);
  h.Frame();
  EXPECT_EQ(Focused(), "Avatar1Button");
  keys.Tap(SDL_SCANCODE_SPACE);  // Space presses, as Return does
  h.Frame();
  EXPECT_EQ(Prefs::ReadInt(prefs::kAvatar), 1);
  keys.Tap(SDL_SCANCODE_DOWN);
  h.Frame();
  EXPECT_EQ(Focused(), "ConfirmProfileButton");
  keys.Tap(SDL_SCANCODE_RETURN);
  h.Frame();
  EXPECT_EQ(Prefs::ReadString(prefs::kNickname), "Ann");

  // The main menu starts on PLAY.
  ASSERT_TRUE(FocusOn("PlayButton"));
  keys.Tap(SDL_SCANCODE_LEFT);
  h.Frame();
  EXPECT_EQ(Focused(), "ContinueButton");
  keys.Tap(SDL_SCANCODE_TAB);
  h.Frame();
  EXPECT_EQ(Focused(), "PlayButton");
  keys.Tap(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(FocusOn("Theme0Button")) << "the only open map, not " << Focused();
  keys.Tap(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(FocusOn("Level1"));
  keys.Tap(SDL_SCANCODE_RETURN);

  // The race, driven with the arrows and Shift.
  Driver driver;
  ASSERT_TRUE(Until([&] { return Shown("Canvas/CompletePanel") || Shown("Canvas/FailPanel"); }, 300,
                    [&] { keys.Drive(driver.Decide().value_or(DriveInput{})); }));
  keys.LetGo();
  ASSERT_TRUE(Shown("Canvas/CompletePanel")) << "the race was lost";

  ASSERT_TRUE(FocusOn("NextLevelButton"));
  keys.Tap(SDL_SCANCODE_RETURN);

  // Back in the menu on level selection, on the level the win opened; then back out.
  ASSERT_TRUE(FocusOn("Level2")) << Focused() << " at " << Time::SecondsSinceLaunch();
  keys.Tap(SDL_SCANCODE_UP);
  h.Frame();
  EXPECT_EQ(Focused(), "LevelBackButton");
  keys.Tap(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(FocusOn("Theme0Button"));
  keys.Tap(SDL_SCANCODE_UP);
  h.Frame();
  EXPECT_EQ(Focused(), "MapBackButton");
  keys.Tap(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(FocusOn("PlayButton"));
  EXPECT_TRUE(Shown("Canvas/MainMenuPanel"));
  EXPECT_EQ(Prefs::ReadInt(prefs::ThemeFLevelKey(0)), 1);
  EXPECT_GT(Prefs::ReadInt(prefs::kTotalCoins), 0);
}

}  // namespace
}  // namespace rr
