/*
 * Sends each log line to one replaceable sink, or to stderr when it is empty. One mutex covers
 * both writing and swapping, and a capture restores the earlier sink when destroyed.
 */
#include "platform/services/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

namespace rr {
namespace {
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
LogSink& Sink() {
  static LogSink sink;
  return sink;
}
}  // namespace

void Log(const std::string& text) {
  std::lock_guard lock(LogMutex());
  if (Sink()) {
    // The mutex is still held here, so a sink must not call Log or SetLogSink.
    Sink()(text);
    return;
  }
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
}

LogSink SetLogSink(LogSink sink) {
  std::lock_guard lock(LogMutex());
  return std::exchange(Sink(), std::move(sink));
}

LogCapture::LogCapture() {
  previous_ = SetLogSink([this](const std::string& line) { lines_.push_back(line); });
}
LogCapture::~LogCapture() {
  SetLogSink(std::move(previous_));
}
bool LogCapture::Contains(const std::string& line) const {
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

}  // namespace rr
