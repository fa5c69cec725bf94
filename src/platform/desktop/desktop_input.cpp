#include "platform/desktop/desktop_input.h"

#include <cmath>
#include <optional>

#include "platform/camera_rig/orbit_camera.h"
#include "platform/desktop/sdl_library.h"
#include "platform/render/letterbox.h"
#include "platform/services/key_bindings.h"
#include "platform/ui/on_screen_keyboard.h"
#include "platform/ui/widget_input.h"

namespace rr {
namespace {

constexpr float kStickDeadZone = 0.15f;
constexpr int kTriggerPressed = 9000;  // of 32767
// A stick pushed this far moves the UI's focus once; it moves again after coming back.
constexpr int kStickNavigates = 24000, kStickRests = 12000;

// The keys that are the game's own, whatever the driving keys: going back and the UI's
// navigation.
std::optional<Key> FixedKeyFor(SDL_Scancode code, Uint16 mods) {
  switch (code) {
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_P:
    case SDL_SCANCODE_AC_BACK:  // the phone's back key
      return Key::Back;
    case SDL_SCANCODE_UP:
      return Key::NavigateUp;
    case SDL_SCANCODE_DOWN:
      return Key::NavigateDown;
    case SDL_SCANCODE_LEFT:
      return Key::NavigateLeft;
    case SDL_SCANCODE_RIGHT:
      return Key::NavigateRight;
    case SDL_SCANCODE_TAB:
      return mods & KMOD_SHIFT ? Key::PreviousControl : Key::NextControl;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_SPACE:
      return Key::Confirm;
    default:
      return std::nullopt;
  }
}

// A controller's buttons: driving, and the UI's navigation (A presses, B goes back).
std::array<std::optional<Key>, 2> KeysFor(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return {Key::Nitro, Key::Confirm};
    case SDL_CONTROLLER_BUTTON_X:
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return {Key::Handbrake, std::nullopt};
    case SDL_CONTROLLER_BUTTON_Y:
      return {Key::ChangeCamera, std::nullopt};
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_START:
      return {Key::Back, std::nullopt};
    case SDL_CONTROLLER_BUTTON_BACK:
      return {Key::ResetCar, std::nullopt};
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return {Key::Accelerate, Key::NavigateUp};
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return {Key::Brake, Key::NavigateDown};
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return {Key::SteerLeft, Key::NavigateLeft};
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return {Key::SteerRight, Key::NavigateRight};
    default:
      return {};
  }
}

constexpr std::size_t Idx(Key k) {
  return static_cast<std::size_t>(k);
}

}  // namespace

DesktopInput::~DesktopInput() {
  for (auto& [id, pad] : controllers_) Sdl().SDL_GameControllerClose(pad);
}

void DesktopInput::Handle(const SDL_Event& e, int ww, int wh, int dw, int dh) {
  const Window w{ww, wh, dw, dh};
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      OnKey(e.key);
      break;
    case SDL_TEXTINPUT:
      if (KeyBindings::capturing()) break;
      Input::SetKeyboardTyping(true);
      WidgetInput::TypeText(e.text.text);
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      OnMouse(e, w);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      OnFinger(e.tfinger, w);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      OpenController(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      CloseController(e.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      OnPadButton(e.cbutton);
      break;
    case SDL_CONTROLLERAXISMOTION:
      OnPadAxis(e.caxis);
      break;
    default:
      break;
  }
}

void DesktopInput::SetKey(Keys& keys, Key key, bool down) {
  keys[Idx(key)] = down;
  if (down) Input::PressKeyOnce(key);
}

void DesktopInput::OnKey(const SDL_KeyboardEvent& e) {
  const bool down = e.type == SDL_KEYDOWN;
  const SDL_Scancode code = e.keysym.scancode;
  if (down) keysUsedLast_ = true;
  if (down) Input::SetControllerInUse(false);
  // Choosing a driving key: the press is the choice (Escape included, which cancels it).
  if (down && KeyBindings::capturing()) {
    if (!e.repeat) KeyBindings::Capture(static_cast<int>(code));
    return;
  }
  if (down && WidgetInput::focused() && OnTypingKey(e)) return;
  if (down && code == SDL_SCANCODE_BACKSPACE && OnScreenKeyboard::IsOpen()) {
    WidgetInput::Backspace();  // erases as the keys on the screen do
    return;
  }
  if (e.repeat) return;
  if (auto key = FixedKeyFor(code, e.keysym.mod)) SetKey(keyboard_, *key, down);
  // Shift+Tab's release also lets go of the key Tab went down as.
  if (code == SDL_SCANCODE_TAB && !down) keyboard_[Idx(Key::NextControl)] = false;
  if (auto control = KeyBindings::ControlOf(static_cast<int>(code)))
    SetKey(keyboard_, *control, down);
  Apply();
}

bool DesktopInput::OnTypingKey(const SDL_KeyboardEvent& e) {
  // While a field has the keyboard the keys edit its text, they neither drive nor work as
  // shortcuts: Escape still goes back, and Return, Tab and the up and down arrows leave the
  // field for the next control. Releases always pass, so a key held when the field took the
  // focus does not stay down.
  switch (e.keysym.scancode) {
    case SDL_SCANCODE_ESCAPE:
      return false;
    case SDL_SCANCODE_BACKSPACE:
      WidgetInput::Backspace();
      return true;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      // Nothing typed on this keyboard yet (a remote or a handheld's buttons that send Return
      // and the arrows): Return confirms the field, which raises the on-screen keyboard.
      Input::PressKeyOnce(Input::KeyboardTyping() ? Key::NextControl : Key::Confirm);
      return true;
    case SDL_SCANCODE_TAB:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
      if (auto key = FixedKeyFor(e.keysym.scancode, e.keysym.mod)) Input::PressKeyOnce(*key);
      return true;
    default:
      return true;
  }
}

void DesktopInput::OnMouse(const SDL_Event& e, const Window& w) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.xrel != 0 || e.motion.yrel != 0))
        keysUsedLast_ = false;
      if (e.motion.which != SDL_TOUCH_MOUSEID)
        PointerAt(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), w, mouseDown_);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
        mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
        keysUsedLast_ = false;
        PointerAt(static_cast<float>(e.button.x), static_cast<float>(e.button.y), w, mouseDown_);
      }
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which != SDL_TOUCH_MOUSEID) {
        // One notch is one zoom step; rolling away from the player zooms in.
        const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        OrbitCamera::AddZoomInput(static_cast<float>(notches));
      }
      break;
    default:
      break;
  }
}

void DesktopInput::OnFinger(const SDL_TouchFingerEvent& e, const Window& w) {
  Input::SetTouchScreen(true);  // the on-screen driving controls stay from now on
  // The first finger down is the pointer until it lifts.
  if (e.type == SDL_FINGERDOWN && !fingerDown_) {
    fingerDown_ = true;
    finger_ = e.fingerId;
    keysUsedLast_ = false;
  }
  // Every finger works the driving controls.
  const Viewport v = LetterboxViewport(w.drawableWidth, w.drawableHeight);
  Input::SetTouch(static_cast<long>(e.fingerId),
                  WindowToCanvas(v, w.drawableHeight, e.x * static_cast<float>(w.drawableWidth),
                                 e.y * static_cast<float>(w.drawableHeight)),
                  e.type != SDL_FINGERUP);
  if (!fingerDown_ || e.fingerId != finger_) return;
  if (e.type == SDL_FINGERUP) fingerDown_ = false;
  PointerAt(e.x * static_cast<float>(w.width), e.y * static_cast<float>(w.height), w, fingerDown_);
}

void DesktopInput::OpenController(int deviceIndex) {
  if (!Sdl().SDL_IsGameController(deviceIndex)) return;
  // The map is keyed by instance ID, not by device index, because the removal event carries the
  // instance ID.
  if (SDL_GameController* pad = Sdl().SDL_GameControllerOpen(deviceIndex))
    controllers_[Sdl().SDL_JoystickInstanceID(Sdl().SDL_GameControllerGetJoystick(pad))] = pad;
}

void DesktopInput::CloseController(SDL_JoystickID id) {
  const auto it = controllers_.find(id);
  if (it == controllers_.end()) return;
  Sdl().SDL_GameControllerClose(it->second);
  controllers_.erase(it);
  pad_ = {};
  stick_ = 0;
  Apply();
}

void DesktopInput::OnPadButton(const SDL_ControllerButtonEvent& e) {
  const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
  if (down) keysUsedLast_ = true;
  if (down) Input::SetControllerInUse(true);
  for (const auto& key : KeysFor(static_cast<SDL_GameControllerButton>(e.button)))
    if (key) SetKey(pad_, *key, down);
  Apply();
}

void DesktopInput::OnPadAxis(const SDL_ControllerAxisEvent& e) {
  const int value = e.value;
  if (value > 16000 || value < -16000) Input::SetControllerInUse(true);
  // The left stick steers, and flicked it moves the UI's focus like the d-pad.
  auto flick = [&](Key negative, Key positive) {
    for (auto [key, beyond] : {std::pair{negative, value < -kStickNavigates},
                               std::pair{positive, value > kStickNavigates}}) {
      const bool held = pad_[Idx(key)];
      if (beyond && !held) SetKey(pad_, key, true);
      if (held && std::abs(value) < kStickRests) pad_[Idx(key)] = false;
    }
  };
  switch (e.axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: {
      const float v = static_cast<float>(value) / 32767.0f;
      stick_ = std::fabs(v) < kStickDeadZone
                   ? 0
                   : std::copysign((std::fabs(v) - kStickDeadZone) / (1 - kStickDeadZone), v);
      stick_ = std::fmax(-1.0f, std::fmin(1.0f, stick_));
      flick(Key::NavigateLeft, Key::NavigateRight);
      break;
    }
    case SDL_CONTROLLER_AXIS_LEFTY:  // down is positive
      flick(Key::NavigateUp, Key::NavigateDown);
      break;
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
}

void DesktopInput::Apply() {
  for (std::size_t i = 0; i < keyboard_.size(); ++i)
    Input::SetKey(static_cast<Key>(i), keyboard_[i] || pad_[i]);
  Input::SetSteerAxis(stick_);
}

void DesktopInput::PointerAt(float wx, float wy, const Window& w, bool down) {
  // Window coordinates to drawable pixels (they differ on high-density screens), then onto the
  // reference canvas through the letterbox.
  const float sx = w.width > 0 ? static_cast<float>(w.drawableWidth) / w.width : 1;
  const float sy = w.height > 0 ? static_cast<float>(w.drawableHeight) / w.height : 1;
  const Viewport v = LetterboxViewport(w.drawableWidth, w.drawableHeight);
  Input::SetPointer(WindowToCanvas(v, w.drawableHeight, wx * sx, wy * sy), down);
}

}  // namespace rr
