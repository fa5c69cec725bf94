#pragma once
// The page the game runs in: one frame per animation frame of the browser, paused while the
// page is hidden; addresses opened in a new tab; the browser's idea of being online; saved
// progress on the browser's disk (IndexedDB), copied there after every write.
#include <functional>
#include <string>

namespace rr {

class WebPage {
 public:
  // Hands the page's services to the running engine (address opener, reachability).
  static void ServeEngine();
  // Calls frame(seconds since the last frame) once per animation frame from now on and
  // returns; the browser's event loop drives it. While the page is hidden no frame runs and
  // the sound is held; coming back, the next frame is one frame long.
  static void RunFrames(std::function<void(double)> frame);
  // The folder of saved progress: on the browser's disk, or in memory when the browser refused
  // its store (private mode, no quota), with one log line saying so.
  static std::string SavesDir();
  // Milliseconds since the page began, from the browser's clock.
  static double NowMs();
};

}  // namespace rr
