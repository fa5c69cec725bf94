#include "platform/desktop/desktop_input.h"

#include <cmath>
#include <optional>

#include "platform/camera_rig/orbit_camera.h"
#include "platform/desktop/sdl_library.h"
#include "platform/render/letterbox.h"
#include "platform/ui/widget_input.h"

namespace rr {
namespace {

constexpr float kStickDeadZone = 0.15f;
constexpr int kTriggerPressed = 9000;  // of 32767

std::optional<Key> KeyFor(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_W:
      return Key::Accelerate;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_S:
      return Key::Brake;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_A:
      return Key::SteerLeft;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_D:
      return Key::SteerRight;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
      return Key::Nitro;
    case SDL_SCANCODE_SPACE:
      return Key::Handbrake;
    case SDL_SCANCODE_R:
      return Key::ResetCar;
    case SDL_SCANCODE_C:
      return Key::ChangeCamera;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_P:
    case SDL_SCANCODE_AC_BACK:  // the phone's back key
      return Key::Back;
    default:
      return std::nullopt;
  }
}

std::optional<Key> KeyFor(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return Key::Nitro;
    case SDL_CONTROLLER_BUTTON_X:
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return Key::Handbrake;
    case SDL_CONTROLLER_BUTTON_Y:
      return Key::ChangeCamera;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_START:
      return Key::Back;
    case SDL_CONTROLLER_BUTTON_BACK:
      return Key::ResetCar;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return Key::Accelerate;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return Key::Brake;
    default:
      return std::nullopt;
  }
}

constexpr std::size_t Idx(Key k) {
  return static_cast<std::size_t>(k);
}

}  // namespace

DesktopInput::~DesktopInput() {
  for (auto& [id, pad] : controllers_) Sdl().SDL_GameControllerClose(pad);
}

void DesktopInput::OpenController(int deviceIndex) {
  if (!Sdl().SDL_IsGameController(deviceIndex)) return;
  if (SDL_GameController* pad = Sdl().SDL_GameControllerOpen(deviceIndex))
    controllers_[Sdl().SDL_JoystickInstanceID(Sdl().SDL_GameControllerGetJoystick(pad))] = pad;
}

void DesktopInput::Apply() {
  for (std::size_t i = 0; i < keyboard_.size(); ++i) {
    bool down = keyboard_[i] || pad_[i];
    if (i == Idx(Key::SteerLeft)) down = down || dpadLeft_;
    if (i == Idx(Key::SteerRight)) down = down || dpadRight_;
    Input::SetKey(static_cast<Key>(i), down);
  }
  Input::SetSteerAxis(stick_);
}

void DesktopInput::PointerAt(float wx, float wy, int windowW, int windowH, int drawableW,
                             int drawableH, bool down) {
  // Window coordinates to drawable pixels (they differ on high-density screens), then onto the
  // reference canvas through the letterbox.
  const float sx = windowW > 0 ? static_cast<float>(drawableW) / windowW : 1;
  const float sy = windowH > 0 ? static_cast<float>(drawableH) / windowH : 1;
  const Viewport v = LetterboxViewport(drawableW, drawableH);
  Input::SetPointer(WindowToCanvas(v, drawableH, wx * sx, wy * sy), down);
}

void DesktopInput::Handle(const SDL_Event& e, int ww, int wh, int dw, int dh) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      // Typing: while a field has the keyboard the keys edit its text, they neither drive nor
      // work as shortcuts; only Escape still goes back. Releases always pass, so a key held
      // when the field took the focus does not stay down.
      if (down && WidgetInput::focused() && e.key.keysym.scancode != SDL_SCANCODE_ESCAPE) {
        if (e.key.keysym.scancode == SDL_SCANCODE_BACKSPACE) WidgetInput::Backspace();
        break;
      }
      if (auto key = KeyFor(e.key.keysym.scancode)) {
        if (e.key.repeat) break;
        keyboard_[Idx(*key)] = down;
        // A tap shorter than a frame still reaches the game.
        if (down) Input::PressKeyOnce(*key);
        Apply();
      }
      break;
    }
    case SDL_TEXTINPUT:
      WidgetInput::TypeText(e.text.text);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID)
        PointerAt(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), ww, wh, dw, dh,
                  mouseDown_);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
        mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
        PointerAt(static_cast<float>(e.button.x), static_cast<float>(e.button.y), ww, wh, dw, dh,
                  mouseDown_);
      }
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which != SDL_TOUCH_MOUSEID) {
        // One notch is one zoom step; rolling away from the player zooms in.
        const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        OrbitCamera::AddZoomInput(static_cast<float>(notches));
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // The first finger down is the pointer until it lifts.
      if (e.type == SDL_FINGERDOWN && !fingerDown_) {
        fingerDown_ = true;
        finger_ = e.tfinger.fingerId;
      }
      // Every finger works the driving controls.
      {
        const Viewport v = LetterboxViewport(dw, dh);
        Input::SetTouch(static_cast<long>(e.tfinger.fingerId),
                        WindowToCanvas(v, dh, e.tfinger.x * static_cast<float>(dw),
                                       e.tfinger.y * static_cast<float>(dh)),
                        e.type != SDL_FINGERUP);
      }
      if (!fingerDown_ || e.tfinger.fingerId != finger_) break;
      if (e.type == SDL_FINGERUP) fingerDown_ = false;
      PointerAt(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh), ww, wh,
                dw, dh, fingerDown_);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      OpenController(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
        Sdl().SDL_GameControllerClose(it->second);
        controllers_.erase(it);
        pad_ = {};
        stick_ = 0;
        dpadLeft_ = dpadRight_ = false;
        Apply();
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      const auto button = static_cast<SDL_GameControllerButton>(e.cbutton.button);
      if (button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) dpadLeft_ = down;
      if (button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) dpadRight_ = down;
      if (auto key = KeyFor(button)) {
        pad_[Idx(*key)] = down;
        if (down) Input::PressKeyOnce(*key);
      }
      Apply();
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const int value = e.caxis.value;
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: {
          const float v = static_cast<float>(value) / 32767.0f;
          stick_ = std::fabs(v) < kStickDeadZone
                       ? 0
                       : std::copysign((std::fabs(v) - kStickDeadZone) / (1 - kStickDeadZone), v);
          stick_ = std::fmax(-1.0f, std::fmin(1.0f, stick_));
          break;
        }
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
          pad_[Idx(Key::Accelerate)] = value > kTriggerPressed;
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
          pad_[Idx(Key::Brake)] = value > kTriggerPressed;
          break;
        default:
          break;
      }
      Apply();
      break;
    }
    default:
      break;
  }
}

}  // namespace rr
