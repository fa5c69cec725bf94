// The whole game without a pointer: a player with only a keyboard, and one with only a game
// controller, go from the menu through a won race and back, through the desktop backend's
// input mapping as a window feeds it. Both start on a fresh install: the controller (SDL's
// virtual joystick) types its nickname on the on-screen keyboard.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "platform/services/log.h"
#include "platform/ui/key_focus.h"
#include "platform/ui/on_screen_keyboard.h"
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
  LogCapture log;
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

  // Space (the handbrake, and Confirm) pressed as the results come up presses nothing there.
  keys.Tap(SDL_SCANCODE_SPACE);
  h.Frame();
  EXPECT_EQ(Focused(), "NextLevelButton");
  h.Advance(0.5);
  EXPECT_FALSE(log.Contains("Load next level")) << "NEXT was pressed by a key from the race";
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

// A game controller that SDL sees as plugged in: its events come from SDL's queue, as a real
// one's do in a window.
class VirtualController {
 public:
  VirtualController() {
    std::string why;
    if (!SdlLibrary::Open(&why) || Sdl().SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      error = why.empty() ? Sdl().SDL_GetError() : why;
      return;
    }
    device_ = Sdl().SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    joystick_ = device_ >= 0 ? Sdl().SDL_JoystickOpen(device_) : nullptr;
    if (!joystick_) error = Sdl().SDL_GetError();
    Drive({});  // triggers at rest
  }
  ~VirtualController() {
    if (joystick_) Sdl().SDL_JoystickClose(joystick_);
    if (device_ >= 0) Sdl().SDL_JoystickDetachVirtual(device_);
    if (error.empty()) Sdl().SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  // Hands SDL's waiting events to the game, as the window's event pump does.
  void Pump() {
    SDL_Event e;
    while (Sdl().SDL_PollEvent(&e)) input_.Handle(e, 1280, 720, 1280, 720);
  }
  void Button(SDL_GameControllerButton b, bool down) {
    Sdl().SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
    Pump();
  }
  // Down and up again before the next frame.
  void Tap(SDL_GameControllerButton b) {
    Button(b, true);
    Button(b, false);
  }
  // The driver's decisions on the stick, the right trigger and A (nitro).
  void Drive(const DriveInput& in) {
    // Past the stick's dead zone, as a player's thumb learns to.
    const float steer = std::clamp(in.steer, -1.0f, 1.0f);
    const float stick = steer == 0 ? 0 : std::copysign(0.15f + 0.85f * std::fabs(steer), steer);
    Sdl().SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX,
                                     static_cast<Sint16>(std::lround(stick * 32767)));
    Sdl().SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
                                     Trigger(in.throttle > 0.5f));
    Sdl().SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERLEFT,
                                     Trigger(in.brake > 0.5f));
    Sdl().SDL_JoystickSetVirtualButton(joystick_, SDL_CONTROLLER_BUTTON_A, in.nitro ? 1 : 0);
    Pump();
  }
  SDL_Joystick* joystick() { return joystick_; }
  std::string error;

 private:
  // A trigger's joystick axis runs from -32768 (at rest) to 32767 (pulled all the way).
  static Sint16 Trigger(bool pulled) { return pulled ? 32767 : -32768; }
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
  DesktopInput input_;
};

TEST_F(WithoutPointer, AControllerAloneMakesAProfileWinsARaceAndComesBack) {
  VirtualController pad;
  if (!pad.error.empty()) GTEST_SKIP() << "no virtual controller here: " << pad.error;
  LogCapture log;
  closeAd = [&] { pad.Tap(SDL_CONTROLLER_BUTTON_A); };
  h.engine().StartScene(kMenuScene);
  pad.Pump();  // the controller is plugged in
  // A press and the frame that sees it let go.
  auto tap = [&](SDL_GameControllerButton b, int times = 1) {
    for (int i = 0; i < times; ++i) {
      pad.Tap(b);
      h.Frame();
      h.Frame();
    }
  };
  auto nickname = [] { return FindObject("Canvas/UserProfilePanel/NicknameIF")->Get<TextField>(); };

  // The nickname on the on-screen keyboard: A on the field raises it, on its first letter.
  ASSERT_TRUE(FocusOn("NicknameIF"));
  tap(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(OnScreenKeyboard::IsOpen());
  EXPECT_EQ(Focused(), "KeyQ");
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(nickname()->text(), "A");
  // B closes it, keeping the letter; A raises it again.
  tap(SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(OnScreenKeyboard::IsOpen());
  EXPECT_EQ(Focused(), "NicknameIF");
  EXPECT_TRUE(Shown("Canvas/UserProfilePanel")) << "B went no further than the keyboard";
  tap(SDL_CONTROLLER_BUTTON_A);
  ASSERT_EQ(Focused(), "KeyQ");
  // The stick held right runs along the row to the case switch at its end.
  Sdl().SDL_JoystickSetVirtualAxis(pad.joystick(), SDL_CONTROLLER_AXIS_LEFTX, 32767);
  pad.Pump();
  EXPECT_TRUE(Until([&] { return Focused() == "KeyCase"; }, 3)) << "stopped on " << Focused();
  Sdl().SDL_JoystickSetVirtualAxis(pad.joystick(), SDL_CONTROLLER_AXIS_LEFTX, 0);
  pad.Pump();
  h.Frame();
  tap(SDL_CONTROLLER_BUTTON_A);  // small letters
  tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 2);
  tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT, 4);
  EXPECT_EQ(Focused(), "KeyN");
  tap(SDL_CONTROLLER_BUTTON_A, 2);
  tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 5);
  EXPECT_EQ(Focused(), "KeyDone");
  tap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_FALSE(OnScreenKeyboard::IsOpen());
  EXPECT_EQ(nickname()->text(), "Ann");
  EXPECT_EQ(Focused(), "Avatar0Button") << "on after the field";
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(Focused(), "ConfirmProfileButton");
  tap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(Prefs::ReadString(prefs::kNickname), "Ann");

  // The main menu starts on PLAY.
  ASSERT_TRUE(FocusOn("PlayButton"));
  pad.Tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  h.Frame();
  EXPECT_EQ(Focused(), "GarageButton");
  pad.Tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  h.Frame();
  EXPECT_EQ(Focused(), "PlayButton");
  pad.Tap(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(FocusOn("Theme0Button"));
  pad.Tap(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(FocusOn("Level1"));
  pad.Tap(SDL_CONTROLLER_BUTTON_A);

  Driver driver;
  ASSERT_TRUE(Until([&] { return Shown("Canvas/VictoryPanel") || Shown("Canvas/DefeatPanel"); },
                    300, [&] { pad.Drive(driver.Decide().value_or(DriveInput{})); }));
  ASSERT_TRUE(Shown("Canvas/VictoryPanel")) << "the race was lost";
  // A (nitro, and Confirm) held from the race through the results presses nothing there.
  pad.Drive({});
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  ASSERT_TRUE(FocusOn("NextLevelButton"));
  ASSERT_TRUE(Shown("Canvas/CompletePanel"));
  h.Advance(1.0);
  EXPECT_FALSE(log.Contains("Load next level")) << "NEXT was pressed by the A held from the race";
  pad.Drive({});
  h.Frame();
  pad.Tap(SDL_CONTROLLER_BUTTON_A);

  ASSERT_TRUE(FocusOn("Level2"));
  pad.Tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
  h.Frame();
  EXPECT_EQ(Focused(), "LevelBackButton");
  pad.Tap(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(FocusOn("Theme0Button"));
  pad.Tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
  h.Frame();
  EXPECT_EQ(Focused(), "MapBackButton");
  pad.Tap(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(FocusOn("PlayButton"));
  EXPECT_EQ(Prefs::ReadInt(prefs::ThemeFLevelKey(0)), 1);
}

}  // namespace
}  // namespace rr
