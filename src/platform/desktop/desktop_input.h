#pragma once
// SDL's events onto the engine's Input: keyboard, mouse and touch on the pointer (through the
// letterbox, in reference-canvas pixels), game controllers (hot-plugged) on the same driving
// keys and the steering axis, typed text into the focused input field.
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

 private:
  using Keys = std::array<bool, static_cast<std::size_t>(Key::Count)>;
  void Apply();
  void PointerAt(float windowX, float windowY, int windowW, int windowH, int drawableW,
                 int drawableH, bool down);
  void OpenController(int deviceIndex);

  Keys keyboard_{}, pad_{};
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  float stick_ = 0;
  bool dpadLeft_ = false, dpadRight_ = false;
  bool mouseDown_ = false;
  SDL_FingerID finger_ = 0;
  bool fingerDown_ = false;
};

}  // namespace rr
