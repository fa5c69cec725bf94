/*
 * Defines the command-line flags as one table that ties a flag's name, value and help text to the
 * function that checks the value and stores it in Options. The small parsers at the top turn text
 * into numbers, times, addresses and holds, and report failure by returning false. The handlers
 * below them return kOk or the message that explains what the flag needs. Flags and FindFlag are
 * the way in from outside; the help text and the man page are written from the same table, so a
 * new entry shows up there as well.
 */
#include "app/command_flags.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/adsdk/ad_network.h"

namespace rr {
namespace {

using Takes = Flag::Takes;

// ---- values ------------------------------------------------------------------------------------

bool ParseDouble(const std::string& text, double& out) {
  // from_chars takes no leading space or plus sign and ignores the locale. It stops at the first
  // character it cannot use, so the ptr == end test is what refuses "1.5s"; isfinite refuses "inf"
  // and "nan", which it would accept. In the "1.5s" case out has already been set to 1.5, so
  // callers must not use it after a false.
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Both limits are inclusive. A number too large for long long fails through ec, and one outside
// the limits fails after out was written, so out counts only when this returns true.
bool ParseInt(const std::string& text, long long min, long long max, long long& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && out >= min && out <= max;
}

bool ParseTime(const std::string& text, double& out) {
  return ParseDouble(text, out) && out >= 0;
}

// https://host[:port], with nothing after the host but an optional "/". Never plain http: the
// catalogue and its pictures would travel in clear text (a loopback test server speaks https).
bool ParseServerAddress(std::string text, std::string& out) {
  if (!text.empty() && text.back() == '/') text.pop_back();
  if (text.rfind("https://", 0) != 0) return false;
  const std::string rest = text.substr(8);
  if (rest.empty()) return false;
  // Colon and brackets let a port and an IPv6 address through. Since '/', '@' and '?' are not in
  // the set, a path, user name or query is refused. The cast matters because isalnum is undefined
  // for negative char values.
  for (char c : rest)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
          c == '[' || c == ']'))
      return false;
  out = text;
  return true;
}

// "WxH", each side a sensible window size.
bool ParseWindowSize(const std::string& text, int& width, int& height) {
  // Splits at the first x, so "1280x720x2" leaves "720x2" for the height and fails. Width and
  // height are written after both sides pass, so a bad value keeps the earlier size whole.
  auto x = text.find('x');
  long long w = 0, h = 0;
  if (x == std::string::npos || !ParseInt(text.substr(0, x), 160, 7680, w) ||
      !ParseInt(text.substr(x + 1), 120, 4320, h))
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

bool ParseControl(const std::string& text, Options::Control& out) {
  using C = Options::Control;
  static const std::pair<const char*, C> kNames[] = {
      {"up", C::Up},       {"down", C::Down},   {"left", C::Left},
      {"right", C::Right}, {"nitro", C::Nitro}, {"handbrake", C::Handbrake}};
  for (const auto& [name, control] : kNames)
    if (text == name) {
      out = control;
      return true;
    }
  return false;
}

// CONTROL@S-E with E after S.
bool ParseHold(const std::string& text, Options::Hold& out) {
  // For "up@2-3.5" the control is "up", from is 2 and to is 3.5. The range splits at its first
  // dash, so "up@-1-3" has an empty start and is refused. On failure out may be partly filled.
  const auto at = text.find('@');
  if (at == std::string::npos || !ParseControl(text.substr(0, at), out.control)) return false;
  const std::string range = text.substr(at + 1);
  const auto dash = range.find('-');
  return dash != std::string::npos && ParseTime(range.substr(0, dash), out.from) &&
         ParseTime(range.substr(dash + 1), out.to) && out.to > out.from;
}

// ---- what each flag stores ---------------------------------------------------------------------

using Apply = std::string (*)(Options&, const std::string&, bool);
// What a handler returns when it has stored its value; any other result is the message for the
// user.
const std::string kOk;

std::string Help(Options& o, const std::string&, bool) {
  o.help = true;
  return kOk;
}
std::string Version(Options& o, const std::string&, bool) {
  o.version = true;
  return kOk;
}
std::string Headless(Options& o, const std::string&, bool) {
  o.headless = true;
  return kOk;
}
std::string DataDir(Options& o, const std::string& v, bool given) {
  // Empty would silently mean the default directory: not what was asked for.
  if (!given || v.empty()) return "--data-dir needs a directory";
  o.dataDir = v;
  return kOk;
}
std::string Seed(Options& o, const std::string& v, bool given) {
  long long n = 0;
  // The upper limit is the largest 32-bit unsigned number, so the cast below loses nothing.
  if (!given || !ParseInt(v, 0, 4294967295LL, n))
    return "--seed needs a whole number from 0 to 4294967295";
  o.seed = static_cast<unsigned>(n);
  return kOk;
}
std::string Fps(Options& o, const std::string& v, bool given) {
  long long n = 0;
  if (!given || !ParseInt(v, 1, 1000, n)) return "--fps needs a whole number from 1 to 1000";
  o.fps = static_cast<int>(n);
  return kOk;
}
std::string Seconds(Options& o, const std::string& v, bool given) {
  double t = 0;
  // ParseTime accepts 0, which would be a run of no length, so it is refused here.
  if (!given || !ParseTime(v, t) || t <= 0) return "--seconds needs a number of seconds above 0";
  o.seconds = t;
  return kOk;
}
std::string Scene(Options& o, const std::string& v, bool given) {
  long long n = 0;
  if (!given || !ParseInt(v, 0, 6, n)) return "--scene needs a build index from 0 to 6";
  o.scene = static_cast<int>(n);
  return kOk;
}
std::string InspectAt(Options& o, const std::string& v, bool given) {
  double t = 0;
  if (!given || !ParseTime(v, t)) return "--inspect-at needs a number of seconds";
  // Times are kept in the order they were given, not sorted.
  o.inspectAt.push_back(t);
  return kOk;
}
std::string Click(Options& o, const std::string& v, bool given) {
  // The last '@' separates the time, so a button name may contain one: "A@B@3" presses "A@B" at 3.
  // An '@' at the very start would leave no name and is refused.
  const auto at = v.rfind('@');
  double t = 0;
  if (!given || at == std::string::npos || at == 0 || !ParseTime(v.substr(at + 1), t))
    return "--click needs NAME@SECONDS";
  o.clicks.emplace_back(v.substr(0, at), t);
  return kOk;
}
std::string Key(Options& o, const std::string& v, bool given) {
  double t = 0;
  // The 5 is the length of "back@", the one key accepted; change both together.
  if (!given || v.rfind("back@", 0) != 0 || !ParseTime(v.substr(5), t))
    return "--key needs back@SECONDS";
  o.backKeys.push_back(t);
  return kOk;
}
std::string Type(Options& o, const std::string& v, bool given) {
  // Searching for the last '@' and the first '=' lets the text contain both characters:
  // "Nick=a=b@c@4" types "a=b@c" into Nick at 4. Empty text is allowed, as in "Nick=@4", but an
  // empty name is not.
  const auto at = v.rfind('@');
  const auto eq = v.find('=');
  double t = 0;
  if (!given || at == std::string::npos || eq == std::string::npos || eq == 0 || eq > at ||
      !ParseTime(v.substr(at + 1), t))
    return "--type needs NAME=TEXT@SECONDS";
  o.typing.push_back({v.substr(0, eq), v.substr(eq + 1, at - eq - 1), t});
  return kOk;
}
std::string Hold(Options& o, const std::string& v, bool given) {
  // Parsed into a local first, because ParseHold can leave it half filled; a bad hold therefore
  // never reaches the list.
  Options::Hold hold{};
  if (!given || !ParseHold(v, hold))
    return "--hold needs up|down|left|right|nitro|handbrake@START-END, END after START";
  o.holds.push_back(hold);
  return kOk;
}
std::string Autoplay(Options& o, const std::string& v, bool given) {
  // The value is optional: a bare --autoplay skips the parser and keeps 1, but a value that is
  // given has to be valid.
  long long n = 1;
  if (given && !ParseInt(v, 1, 1000, n))
    return "--autoplay=RACES needs a whole number from 1 to 1000";
  o.autoplayRaces = static_cast<int>(n);
  return kOk;
}
std::string Screenshot(Options& o, const std::string& v, bool given) {
  if (!given || v.empty()) return "--screenshot needs a file name";
  // The -1 marks a screenshot that has no time yet. ParseTime never accepts a negative number, so
  // no real time can be mistaken for it.
  o.screenshots.emplace_back(v, -1.0);
  return kOk;
}
std::string At(Options& o, const std::string& v, bool given) {
  // Fills in the newest screenshot, which makes the order of arguments matter. In "--screenshot
  // a.png --at 3 --at 4" the second --at finds 3 already stored and is refused.
  if (o.screenshots.empty() || o.screenshots.back().second >= 0)
    return "--at follows --screenshot FILE";
  double t = 0;
  if (!given || !ParseTime(v, t)) return "--at needs a number of seconds";
  o.screenshots.back().second = t;
  return kOk;
}
std::string Window(Options& o, const std::string& v, bool given) {
  if (!given || !ParseWindowSize(v, o.windowWidth, o.windowHeight))
    return "--window needs WIDTHxHEIGHT, from 160x120 to 7680x4320";
  return kOk;
}
std::string Fullscreen(Options& o, const std::string&, bool) {
  o.fullscreen = true;
  return kOk;
}
std::string FrameTimes(Options& o, const std::string& v, bool given) {
  o.frameTimes = true;
  // A bare flag turns the report on and leaves frameTimesLast as Options had it.
  if (!given) return kOk;
  long long n = 0;
  if (!ParseInt(v, 1, 10000000, n)) return "--frame-times=FRAMES needs a whole number of frames";
  o.frameTimesLast = static_cast<int>(n);
  return kOk;
}
std::string Ads(Options& o, const std::string& v, bool given) {
  if (!given) return "--ads needs settings";
  std::string error;
  // Parsed here to report mistakes while the arguments are read; the parsed settings are dropped
  // and the text itself is stored.
  if (!adsdk::AdNetworkSettings::Parse(v, error)) return error;
  o.ads = v;
  return kOk;
}
std::string HouseAdsHost(Options& o, const std::string& v, bool given) {
  // Can write straight into the option because ParseServerAddress sets it only on success.
  if (!given || !ParseServerAddress(v, o.houseAdsHost))
    return "--house-ads-host needs an https address like https://HOST:PORT";
  return kOk;
}
std::string HouseAdsCa(Options& o, const std::string& v, bool given) {
  if (!given || v.empty()) return "--house-ads-ca needs a certificate file";
  // Opening a FIFO or a device to try it could wait for ever: only a plain file is taken.
  std::error_code ec;
  // The overload with an error code makes a missing path count as no file instead of throwing.
  if (!std::filesystem::is_regular_file(v, ec)) return "--house-ads-ca: '" + v + "' is not a file";
  // Tries to open the file for reading; whether it holds a certificate is not looked at here.
  if (!std::ifstream(v)) return "--house-ads-ca: cannot read '" + v + "'";
  o.houseAdsCa = v;
  return kOk;
}

// Names for the repeatable field, so that the table rows do not show a bare true or false.
constexpr bool kOnce = false, kRepeat = true;

// Fields in order: name, value placeholder (null without one), how the value is given, whether the
// flag may repeat, companion, help and handler. The order of the rows is the order in the help and
// the man page. Takes also decides the printed form: Word gives "--seed N", Optional gives
// "--autoplay[=RACES]".
const std::array kFlags = {
    Flag{"--headless", nullptr, Takes::Nothing, kOnce, nullptr,
         "No window and no audio device: frames of a fixed 1/fps s run back to back as fast as "
         "the machine allows, and sound is mixed into nothing.",
         Headless},
    Flag{"--data-dir", "DIR", Takes::Word, kOnce, nullptr,
         "Where saved progress lives (default $XDG_DATA_HOME/rigrally, or "
         "~/.local/share/rigrally).",
         DataDir},
    Flag{"--seed", "N", Takes::Word, kOnce, nullptr,
         "Seed of the game's random numbers, so that a run repeats (default: a new one each "
         "run).",
         Seed},
    Flag{"--fps", "N", Takes::Word, kOnce, nullptr,
         "Frames per second of a headless run (default 60).", Fps},
    Flag{"--seconds", "S", Takes::Word, kOnce, nullptr, "End the run S seconds after launch.",
         Seconds},
    Flag{"--scene", "N", Takes::Word, kOnce, nullptr,
         "Start at build index N instead of the boot screen: 0 boot, 1 menu, 2 to 5 the race "
         "scenes of themes 0 to 3, 6 the stunt map.",
         Scene},
    Flag{"--inspect-at", "S", Takes::Word, kRepeat, nullptr,
         "Print one JSON line describing the running scene at S.", InspectAt},
    Flag{"--click", "NAME@S", Takes::Word, kRepeat, nullptr,
         "Press the active button named NAME at S.", Click},
    Flag{"--key", "back@S", Takes::Word, kRepeat, nullptr, "Press the back key at S.", Key},
    Flag{"--type", "NAME=TEXT@S", Takes::Word, kRepeat, nullptr,
         "Type TEXT into the active input field named NAME at S, one keystroke per character.",
         Type},
    Flag{"--hold", "CONTROL@S-E", Takes::Word, kRepeat, nullptr,
         "Hold a driving control from S to E seconds, as its key would: up, down, left, right, "
         "nitro or handbrake.",
         Hold},
    Flag{"--autoplay", "RACES", Takes::Optional, kOnce, nullptr,
         "Let the built-in driver play RACES races (default 1) from the menu on, then quit.",
         Autoplay},
    Flag{"--screenshot", "FILE", Takes::Word, kRepeat, "--at",
         "Save the frame that reaches S as a PNG of the window's size (headless too, through a "
         "hidden GL context).",
         Screenshot},
    Flag{"--at", "S", Takes::Word, kOnce, nullptr, "The moment of the --screenshot before it.", At},
    Flag{"--window", "WxH", Takes::Word, kOnce, nullptr,
         "Window size (default 1280x720); F11 toggles full screen.", Window},
    Flag{"--fullscreen", nullptr, Takes::Nothing, kOnce, nullptr, "Start in full screen.",
         Fullscreen},
    Flag{"--frame-times", "N", Takes::Optional, kOnce, nullptr,
         "At the end of a window run, print the median, 99th percentile and longest frame time "
         "(of the last N frames) and when the longest one ended.",
         FrameTimes},
    Flag{"--ads", "SETTINGS", Takes::Word, kOnce, nullptr,
         "The simulated ad network: 'off' (every load fails after the latency, as without a "
         "network) or a comma list of fill=P (default 0.9), fail=P (0.05), latency=S (1.5, each "
         "load 0.6 to 1.4 times that), length=S (5, seconds an ad runs) and "
         "watch=player|complete|skip (player: the close button ends an ad).",
         Ads},
    Flag{"--house-ads-host", "URL", Takes::Word, kOnce, nullptr,
         "https://HOST:PORT of the house-ads catalogue server.", HouseAdsHost},
    Flag{"--house-ads-ca", "FILE", Takes::Word, kOnce, nullptr,
         "A PEM certificate to trust for that server.", HouseAdsCa},
    Flag{"--version", nullptr, Takes::Nothing, kOnce, nullptr, "Print the game's version and exit.",
         Version},
    Flag{"--help", nullptr, Takes::Nothing, kOnce, nullptr, "Print this help and exit.", Help},
};

}  // namespace

// A view of the table itself, not a copy; it stays valid for the whole run.
std::span<const Flag> Flags() {
  return kFlags;
}

const Flag* FindFlag(const std::string& name) {
  // The short form is translated here rather than given a row, so -h does not appear in the help.
  // Names must match in full, so a caller has to cut off any "=VALUE" first. An unknown name gives
  // null.
  const std::string wanted = name == "-h" ? "--help" : name;
  for (const Flag& flag : kFlags)
    if (wanted == flag.name) return &flag;
  return nullptr;
}

}  // namespace rr
