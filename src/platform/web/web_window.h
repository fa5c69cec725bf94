#pragma once
// The browser backend's window: the page's canvas with a WebGL 2 context (through SDL, built
// for the web), the renderer that draws into it, and the page's keyboard, mouse and touches fed
// into the engine's Input. The canvas follows the page's size; the picture is letterboxed 16:9
// as on the desktop.
#include <memory>
#include <string>

namespace rr {

class Renderer;

class WebWindow {
 public:
  // Null with a one-line reason in error when the page has no WebGL 2.
  static std::unique_ptr<WebWindow> Open(std::string& error);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;

  // Reads every waiting event into Input, and keeps the page's full screen and the game's
  // setting (Platform::Fullscreen, the settings panel's row) the same: a change of the setting
  // asks the page (with a landscape lock on phones), and the page's own changes (the first
  // tap on a phone, the browser's Escape, a refusal) show in the setting. On a touch screen
  // without a keyboard or mouse (a phone, a tablet) a tap on a text field raises the game's
  // on-screen keyboard.
  void PumpEvents();
  // Advances the particles by the frame's game time and draws the running scene.
  void Render();
  // Waits until the browser has drawn what Render asked for (one pixel read back): WebGL draws
  // later, elsewhere, so without this a frame's time would leave its drawing out.
  void WaitForDrawing();

  int drawableWidth() const;
  int drawableHeight() const;
  Renderer& renderer();

  struct Impl;

 private:
  explicit WebWindow(std::unique_ptr<Impl> impl);
  void FollowFullScreen();
  std::unique_ptr<Impl> impl_;
};

}  // namespace rr
