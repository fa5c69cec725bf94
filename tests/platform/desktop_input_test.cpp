// The desktop's keyboard onto the engine's keys: a tap that goes down and up between two frames
// (a quick press on a loaded machine) must still be seen for one frame.
#include "platform/desktop/desktop_input.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace rr {
namespace {

SDL_Event KeyEvent(Uint32 type, SDL_Scancode code) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  return e;
}

TEST(DesktopKeyboard, ATapBetweenTwoFramesIsSeenForOneFrame) {
  const struct {
    SDL_Scancode code;
    Key key;
  } cases[] = {{SDL_SCANCODE_C, Key::ChangeCamera}, {SDL_SCANCODE_R, Key::ResetCar},
               {SDL_SCANCODE_P, Key::Back},         {SDL_SCANCODE_ESCAPE, Key::Back},
               {SDL_SCANCODE_UP, Key::Accelerate},  {SDL_SCANCODE_LSHIFT, Key::Nitro}};
  for (const auto& c : cases) {
    test::Harness h;
    DesktopInput input;
    input.Handle(KeyEvent(SDL_KEYDOWN, c.code), 1280, 720, 1280, 720);
    input.Handle(KeyEvent(SDL_KEYUP, c.code), 1280, 720, 1280, 720);
    h.Frame();
    EXPECT_TRUE(Input::Pressed(c.key)) << "scancode " << c.code;
    h.Frame();
    EXPECT_FALSE(Input::Held(c.key)) << "scancode " << c.code << " stays down";
  }
}

TEST(DesktopKeyboard, AHeldKeyStaysDownUntilReleased) {
  test::Harness h;
  DesktopInput input;
  input.Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_W), 1280, 720, 1280, 720);
  for (int i = 0; i < 3; ++i) {
    h.Frame();
    EXPECT_TRUE(Input::Held(Key::Accelerate)) << "frame " << i;
  }
  input.Handle(KeyEvent(SDL_KEYUP, SDL_SCANCODE_W), 1280, 720, 1280, 720);
  h.Frame();
  EXPECT_TRUE(Input::Released(Key::Accelerate));
}

}  // namespace
SDL_Event FingerEvent(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Two fingers at once (a pedal and the wheel): both reach the game, in canvas pixels through the
// letterbox of a 2560 x 1440 screen; the first one is the pointer as well.
TEST(DesktopTouch, EveryFingerDownIsATouchAndTheFirstIsThePointer) {
  test::Harness h;
  DesktopInput input;
  input.Handle(FingerEvent(SDL_FINGERDOWN, 4, 0.9f, 0.75f), 1280, 720, 2560, 1440);
  input.Handle(FingerEvent(SDL_FINGERDOWN, 5, 0.1f, 0.5f), 1280, 720, 2560, 1440);
  h.Frame();
  ASSERT_EQ(Input::Touches().size(), 2u);
  EXPECT_NEAR(Input::Touches()[0].x, 1152, 0.5f);
  EXPECT_NEAR(Input::Touches()[0].y, 180, 0.5f) << "canvas y grows upwards";
  EXPECT_NEAR(Input::Touches()[1].x, 128, 0.5f);
  EXPECT_TRUE(Input::PointerHeld());
  EXPECT_NEAR(Input::PointerPosition().x, 1152, 0.5f);

  input.Handle(FingerEvent(SDL_FINGERUP, 4, 0.9f, 0.75f), 1280, 720, 2560, 1440);
  h.Frame();
  ASSERT_EQ(Input::Touches().size(), 1u);
  EXPECT_NEAR(Input::Touches()[0].x, 128, 0.5f);
  EXPECT_FALSE(Input::PointerHeld()) << "the pointer's finger lifted";
}

}  // namespace rr
