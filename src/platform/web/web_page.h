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

  // Questions the page's own scripts (the browser tests, a developer's console) may ask the
  // running game, `Module.ccall("rr_page_ask", "string", ["string", "string"], [q, arg])`:
  // `answer` gives the reply, "" for a question it does not know.
  using PageAnswer =
      std::function<std::string(const std::string& question, const std::string& arg)>;
  static void AnswerPageQuestions(PageAnswer answer);
  // A rectangle of the reference canvas (1280 x 720, bottom-left origin) as it is on the page:
  // "x y width height" in CSS pixels from the canvas's top left, through the letterbox.
  static std::string CanvasRectOnPage(float x, float y, float width, float height);
};

}  // namespace rr
