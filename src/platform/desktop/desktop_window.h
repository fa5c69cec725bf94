#pragma once
// The desktop backend's window: an SDL2 window with an OpenGL 3.3 core context, the renderer
// that draws into it, and the window system's input (keyboard, mouse, touch, game controllers)
// fed into the engine's Input. A hidden window (or, without any display, SDL's off-screen
// driver) gives headless runs a GL context for screenshots.
#include <memory>
#include <string>

namespace rr {

class Renderer;

struct WindowOptions {
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool hidden = false;  // only a GL context, nothing on screen
  bool vsync = true;
};

class DesktopWindow {
 public:
  // Null with a one-line reason in error when no window or GL 3.3 context can be had.
  static std::unique_ptr<DesktopWindow> Open(const WindowOptions& options, std::string& error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;

  // Reads every waiting event into Input. False once the player has closed the window.
  bool PumpEvents();
  // Advances the particles by the frame's game time and draws the running scene.
  void Render();
  void Present();
  // Draws the frame into an off-screen framebuffer of the window's size and saves a PNG.
  bool Capture(const std::string& path, std::string& error);
  void ToggleFullscreen();
  void SetFullscreen(bool on);
  bool IsFullscreen() const;
  // Whether the swap waits for the display; false when the driver refuses the setting.
  bool SetVsync(bool on);
  // The refresh rate of the display the window is on, 0 when unknown.
  int DisplayRate() const;

  int drawableWidth() const;
  int drawableHeight() const;
  Renderer& renderer();

  struct Impl;

 private:
  explicit DesktopWindow(std::unique_ptr<Impl> impl);
  void ShowCursorWhenUseful();
  std::unique_ptr<Impl> impl_;
};

}  // namespace rr
