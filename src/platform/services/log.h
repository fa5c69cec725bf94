#pragma once
// The platform log: each call writes the text as one line, exactly as given (stderr by default).
#include <functional>
#include <string>
#include <vector>

namespace rr {

void Log(const std::string& text);

// Replaces where log lines go; returns the previous sink. An empty sink restores stderr.
using LogSink = std::function<void(const std::string&)>;
LogSink SetLogSink(LogSink sink);

// Collects log lines while it lives (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::vector<std::string>& lines() const { return lines_; }
  bool Contains(const std::string& line) const;

 private:
  std::vector<std::string> lines_;
  LogSink previous_;
};

}  // namespace rr
