#pragma once
// SDL's events onto the engine's Input: the keyboard on the driving controls the player chose
// (KeyBindings) and on the UI's navigation, mouse and touch on the pointer (through the
// letterbox, in reference-canvas pixels), game controllers (hot-plugged) on the same driving
// keys, the steering axis and the navigation, typed text into the focused input field.
#include <SDL2/SDL.h>

#include <array>
#include <map>

#include "platform/services/input.h"

namespace rr {

class DesktopInput {
 public:
  ~DesktopInput();
  // windowW/H: the window's size in its event coordinates; drawableW/H: its size in pixels.
  void Handle(const SDL_Event& e, int windowW, int windowH, int drawableW, int drawableH);
  // Whether the last input came from the keyboard or a controller rather than the pointer.
  bool keysUsedLast() const { return keysUsedLast_; }

 private:
  using Keys = std::array<bool, static_cast<std::size_t>(Key::Count)>;
  struct Window {
    int width, height, drawableWidth, drawableHeight;
  };
  void OnKey(const SDL_KeyboardEvent& e);
  // While an input field has the keyboard: editing and leaving it. True when the key was used.
  bool OnTypingKey(const SDL_KeyboardEvent& e);
  void OnMouse(const SDL_Event& e, const Window& w);
  void OnFinger(const SDL_TouchFingerEvent& e, const Window& w);
  void OnPadButton(const SDL_ControllerButtonEvent& e);
  void OnPadAxis(const SDL_ControllerAxisEvent& e);
  void OpenController(int deviceIndex);
  void CloseController(SDL_JoystickID id);
  // Sets a key of the keyboard's or the controller's state; a press shorter than a frame still
  // reaches the game.
  void SetKey(Keys& keys, Key key, bool down);
  void Apply();
  void PointerAt(float windowX, float windowY, const Window& w, bool down);

  Keys keyboard_{}, pad_{};
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  float stick_ = 0;
  bool mouseDown_ = false;
  SDL_FingerID finger_ = 0;
  bool fingerDown_ = false;
  bool keysUsedLast_ = false;
};

}  // namespace rr
