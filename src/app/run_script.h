#pragma once
// The moments a command line scripts into a run, the same for headless and window runs: button
// presses, back keys, inspections and the built-in driver, and when the run ends by itself.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"

namespace rr {

class Autoplay;

class RunScript {
 public:
  explicit RunScript(const Options& options);
  ~RunScript();

  // A frame-start hook: the presses that are due, then the driver.
  void FrameStart();
  // Before a frame that reaches `frameEnd` (unscaled seconds since launch): the back key goes
  // down for the frame that reaches its moment, and the held controls are down for the frames
  // that reach their span.
  void BeforeFrame(double frameEnd);
  // After a frame: one JSON line per inspection that is due.
  void AfterFrame(std::ostream& out);
  // The run has reached its end (--seconds, or the last scripted moment of a run that only
  // looks).
  bool Ended() const;
  // The built-in driver gave up (the run then ends with status 1).
  bool failed() const;

 private:
  std::vector<double> inspections_;
  std::vector<std::pair<std::string, double>> clicks_;
  std::vector<double> backKeys_;
  std::vector<Options::TypedText> typing_;
  std::vector<Options::Hold> holds_;
  std::vector<bool> holding_;  // per control: held by a --hold in the last frame
  std::unique_ptr<Autoplay> autoplay_;
  std::optional<double> end_;
};

}  // namespace rr
