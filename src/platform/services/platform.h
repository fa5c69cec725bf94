#pragma once
// Calls to the platform the game runs on: quitting, opening an address outside the game,
// network reachability, keeping the screen on, the frame-rate cap. The state belongs to the running
// engine.
#include <functional>
#include <string>

namespace rr {

enum class Reachability { Unreachable, Reachable };

class Platform {
 public:
  static void Quit();
  static bool quitRequested();

  // Opens an http or https address with the desktop's handler (xdg-open, as one argument,
  // never through a shell). Returns false, with a log line, for any other scheme.
  static bool OpenAddress(const std::string& url);
  // Replaces the opener (tests, other platforms) for the life of the running engine.
  static void SetAddressOpener(std::function<bool(const std::string&)> opener);

  static rr::Reachability Reachability();
  static void SetReachability(rr::Reachability r);

  // Frames a second the game asks for (-1: the display's rate).
  static int FrameRateCap();
  static void SetFrameRateCap(int fps);
  // The desktop window's settings: full screen, and the swap waiting for the display (vsync).
  // The window follows them from its next frame; F11 in the window changes the first.
  static bool Fullscreen();
  static void SetFullscreen(bool on);
  static bool Vsync();
  static void SetVsync(bool on);
  // Whether the player can switch vsync here: not in the browser, which paces the frames itself.
  static bool VsyncSwitchable();
  // Whether the game's window has the keyboard focus (always, headless); the backend says.
  static bool HasFocus();
  static void SetHasFocus(bool focused);
  static bool KeepScreenOn();
  static void SetKeepScreenOn(bool on);
};

}  // namespace rr
