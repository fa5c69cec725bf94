#include "platform/services/platform.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/internal/facility_state.h"
#include "platform/services/log.h"

extern char** environ;

namespace rr {
namespace {

// Why `url` is no web address this game opens, ending the log line "Refused to open an address
// that ..."; empty when it is one.
std::string WebAddressProblem(const std::string& url) {
  const char* const kNotWeb = "is not http or https";
  auto colon = url.find(':');
  if (colon == std::string::npos) return kNotWeb;
  std::string scheme;
  for (char c : url.substr(0, colon))
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if ((scheme != "http" && scheme != "https") || url.compare(colon, 3, "://") != 0) return kNotWeb;
  // A host must follow, and nothing in the address may be a control character or a space:
  // the handler gets it as one argument, and such an address is not one a server would send.
  const std::size_t host = colon + 3;
  if (host >= url.size() || url[host] == '/' || url[host] == '?' || url[host] == '#')
    return "names no host";
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
      return "holds blanks or control characters";
  return "";
}

#if defined(__EMSCRIPTEN__)
// The page has no programs to start: the browser backend sets an opener (a new tab) instead.
bool SpawnXdgOpen(const std::string&) {
  Log("Could not open address: there is no opener in this build");
  return false;
}
#else
// The kernel's limit on one argument of a program, its closing NUL included (MAX_ARG_STRLEN).
constexpr std::size_t kMaxArgumentBytes = 32 * 4096;

bool SpawnXdgOpen(const std::string& url) {
  const std::string tooLong = "Could not open address: it is " + std::to_string(url.size()) +
                              " bytes, too long to hand to xdg-open";
  if (url.size() >= kMaxArgumentBytes) {
    Log(tooLong);
    return false;
  }
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) {
    if (rc == E2BIG)  // with the environment, over the limit of a whole command line
      Log(tooLong);
    else if (rc == ENOENT || rc == EACCES)
      Log("Could not open address: xdg-open is not available");
    else
      Log(std::string("Could not open address: xdg-open did not start: ") + std::strerror(rc));
    return false;
  }
  // Reap the opener when it exits, without holding up the frame.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}
#endif

struct PlatformState {
  bool quitRequested = false;
  int frameRateCap = -1;
  bool keepAwake = false;
  bool fullscreen = false, vsync = true;
  bool focused = true;
  Reachability reachability = Reachability::Reachable;
  std::function<bool(const std::string&)> urlOpener;  // empty: xdg-open
};

PlatformState& App() {
  return internal::StateOf<PlatformState>();
}

}  // namespace

bool Platform::OpenAddress(const std::string& url) {
  if (const std::string problem = WebAddressProblem(url); !problem.empty()) {
    Log("Refused to open an address that " + problem);
    return false;
  }
  auto& opener = App().urlOpener;
  return opener ? opener(url) : SpawnXdgOpen(url);
}

void Platform::SetAddressOpener(std::function<bool(const std::string&)> opener) {
  App().urlOpener = std::move(opener);
}

void Platform::Quit() {
  App().quitRequested = true;
}
bool Platform::quitRequested() {
  return App().quitRequested;
}
rr::Reachability Platform::Reachability() {
  return App().reachability;
}
void Platform::SetReachability(rr::Reachability r) {
  App().reachability = r;
}
bool Platform::Fullscreen() {
  return App().fullscreen;
}
void Platform::SetFullscreen(bool on) {
  App().fullscreen = on;
}
bool Platform::HasFocus() {
  return App().focused;
}
void Platform::SetHasFocus(bool focused) {
  App().focused = focused;
}
bool Platform::Vsync() {
  return App().vsync;
}
void Platform::SetVsync(bool on) {
  App().vsync = on;
}
bool Platform::VsyncSwitchable() {
#if defined(__EMSCRIPTEN__)
  return false;
#else
  return true;
#endif
}

int Platform::FrameRateCap() {
  return App().frameRateCap;
}
void Platform::SetFrameRateCap(int fps) {
  App().frameRateCap = fps;
}
bool Platform::KeepScreenOn() {
  return App().keepAwake;
}
void Platform::SetKeepScreenOn(bool on) {
  App().keepAwake = on;
}

}  // namespace rr
