#pragma once
// Application services: quitting, opening an address outside the game, reachability, keeping
// the screen awake, the target frame rate. The state belongs to the running engine.
#include <functional>
#include <string>

namespace rr {

enum class NetworkReachability { NotReachable, ReachableViaLocalAreaNetwork };

class Application {
 public:
  static void Quit();
  static bool quitRequested();

  // Opens an http or https address with the desktop's handler (xdg-open, as one argument,
  // never through a shell). Returns false, with a log line, for any other scheme.
  static bool OpenURL(const std::string& url);
  // Replaces the opener (tests, other platforms) for the life of the running engine.
  static void SetUrlOpener(std::function<bool(const std::string&)> opener);

  static NetworkReachability internetReachability();
  static void SetInternetReachability(NetworkReachability r);

  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  static bool keepScreenAwake();
  static void SetKeepScreenAwake(bool on);
};

}  // namespace rr
