#pragma once
// Application services: quitting, opening an address outside the game, reachability, keeping
// the screen awake, the target frame rate.
#include <functional>
#include <string>

namespace rr {

enum class NetworkReachability { NotReachable, ReachableViaLocalAreaNetwork };

class Application {
 public:
  static void Quit() { quitRequested_ = true; }
  static bool quitRequested() { return quitRequested_; }

  // Opens an http or https address with the desktop's handler (xdg-open, as one argument,
  // never through a shell). Returns false, with a log line, for any other scheme.
  static bool OpenURL(const std::string& url);
  // Replaces the opener (tests, other platforms).
  static void SetUrlOpener(std::function<bool(const std::string&)> opener);

  static NetworkReachability internetReachability() { return reachability_; }
  static void SetInternetReachability(NetworkReachability r) { reachability_ = r; }

  static int targetFrameRate() { return targetFrameRate_; }
  static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  static bool keepScreenAwake() { return keepAwake_; }
  static void SetKeepScreenAwake(bool on) { keepAwake_ = on; }

  static void Reset() {
    quitRequested_ = false;
    targetFrameRate_ = -1;
    keepAwake_ = false;
    reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
  }

 private:
  static inline bool quitRequested_ = false;
  static inline int targetFrameRate_ = -1;
  static inline bool keepAwake_ = false;
  static inline NetworkReachability reachability_ =
      NetworkReachability::ReachableViaLocalAreaNetwork;
};

}  // namespace rr
