#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/readouts_past_end.h"
#include "platform/adsdk/ad_network.h"
#include "platform/services/text_escape.h"

namespace rr {
namespace {

bool ParseDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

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
  for (char c : rest)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
          c == '[' || c == ']'))
      return false;
  out = text;
  return true;
}

// "WxH", each side a sensible window size.
bool ParseWindowSize(const std::string& text, int& width, int& height) {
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
  const auto at = text.find('@');
  if (at == std::string::npos || !ParseControl(text.substr(0, at), out.control)) return false;
  const std::string range = text.substr(at + 1);
  const auto dash = range.find('-');
  return dash != std::string::npos && ParseTime(range.substr(0, dash), out.from) &&
         ParseTime(range.substr(dash + 1), out.to) && out.to > out.from;
}

}  // namespace

double Options::LastScriptedTime() const {
  double last = 0;
  for (double t : inspectAt) last = std::max(last, t);
  for (auto& c : clicks) last = std::max(last, c.second);
  for (double t : backKeys) last = std::max(last, t);
  for (auto& t : typing) last = std::max(last, t.at);
  for (auto& h : holds) last = std::max(last, h.to);
  for (auto& shot : screenshots) last = std::max(last, shot.second);
  return last;
}

const char* UsageText() {
  return "usage: rigrally [--headless] [--data-dir DIR] [--seed N] [--fps N] [--seconds S] "
         "[--scene N]\n"
         "                [--inspect-at S]... [--click NAME@S]... [--key back@S]... "
         "[--type NAME=TEXT@S]...\n"
         "                [--hold CONTROL@S-E]... [--autoplay[=RACES]] [--screenshot FILE --at "
         "S]...\n"
         "                [--window WxH] [--fullscreen] [--frame-times[=N]] [--ads=SETTINGS]\n"
         "                [--house-ads-host URL] [--house-ads-ca FILE]\n"
         "       rigrally prefs dump|get KEY|set KEY int|float|string VALUE [--data-dir DIR]\n"
         "       rigrally --help\n"
         "\n"
         "  --headless        no window and no audio device; fixed frame time of 1/fps s\n"
         "  --data-dir DIR    where saved progress lives (default $XDG_DATA_HOME/rigrally)\n"
         "  --seed N          seed of the game's random numbers (default: a new one each run)\n"
         "  --fps N           frames per second of a headless run (default 60)\n"
         "  --seconds S       end the run S seconds after launch\n"
         "  --scene N         start at build index N (0 boot, 1 menu, 2-5 themes, 6 stunt)\n"
         "  --inspect-at S    print one JSON line describing the running scene at S\n"
         "  --click NAME@S    press the active button named NAME at S\n"
         "  --key back@S      press the back key at S\n"
         "  --type NAME=TEXT@S  type TEXT into the active input field named NAME at S\n"
         "  --hold CONTROL@S-E  hold a driving control from S to E seconds, as its key would:\n"
         "                    up, down, left, right, nitro or handbrake\n"
         "  --autoplay[=N]    let the built-in driver play N races (default 1), then quit\n"
         "  --screenshot FILE --at S   save the frame at S as a PNG (headless too)\n"
         "  --window WxH      window size (default 1280x720); F11 toggles full screen\n"
         "  --fullscreen      start in full screen\n"
         "  --frame-times[=N] print the median, 99th percentile and longest frame time (of the\n"
         "                    last N frames), and when the longest one ended, at the end of a\n"
         "                    window run\n"
         "  --ads=SETTINGS    the simulated ad network: 'off' (every load fails after the\n"
         "                    latency, as without a network) or a comma list of fill=P\n"
         "                    (default 0.9), fail=P (0.05), latency=S (1.5, each load 0.6-1.4\n"
         "                    times that), length=S (5, seconds an ad runs) and\n"
         "                    watch=player|complete|skip (player: the close button ends an ad)\n"
         "  --house-ads-host URL  https://HOST:PORT of the house-ads catalogue server\n"
         "  --house-ads-ca FILE   a PEM certificate to trust for that server\n"
         "Times are seconds since launch, unscaled by the game's time scale.\n";
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine result;
  Options& o = result.options;
  auto fail = [&](std::string message) {
    // One line, whatever the arguments it quotes hold.
    result.error = "rigrally: " + EscapeControls(message) + " (see rigrally --help)";
    return result;
  };

  std::size_t i = 0;
  if (!args.empty() && args[0] == "prefs") {
    o.prefsCommand = true;
    for (i = 1; i < args.size(); ++i) {
      std::string arg = args[i];
      if (arg == "--data-dir" || arg.rfind("--data-dir=", 0) == 0) {
        if (arg == "--data-dir" && i + 1 >= args.size())
          return fail("--data-dir needs a directory");
        o.dataDir = arg == "--data-dir" ? args[++i] : arg.substr(11);
        // Empty would silently mean the default directory: not what was asked for.
        if (o.dataDir.empty()) return fail("--data-dir needs a directory");
      } else {
        o.prefsArgs.push_back(arg);
      }
    }
    return result;
  }

  for (; i < args.size(); ++i) {
    std::string arg = args[i], value;
    bool hasInlineValue = false;
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasInlineValue = true;
    }
    // The option's value: after '=' or the next word.
    auto next = [&]() -> bool {
      if (hasInlineValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    long long number = 0;
    double time = 0;

    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--data-dir") {
      if (!next() || value.empty()) return fail("--data-dir needs a directory");
      o.dataDir = value;
    } else if (arg == "--seed") {
      if (!next() || !ParseInt(value, 0, 4294967295LL, number))
        return fail("--seed needs a whole number from 0 to 4294967295");
      o.seed = static_cast<unsigned>(number);
    } else if (arg == "--fps") {
      if (!next() || !ParseInt(value, 1, 1000, number))
        return fail("--fps needs a whole number from 1 to 1000");
      o.fps = static_cast<int>(number);
    } else if (arg == "--seconds") {
      if (!next() || !ParseTime(value, time) || time <= 0)
        return fail("--seconds needs a number of seconds above 0");
      o.seconds = time;
    } else if (arg == "--scene") {
      if (!next() || !ParseInt(value, 0, 6, number))
        return fail("--scene needs a build index from 0 to 6");
      o.scene = static_cast<int>(number);
    } else if (arg == "--inspect-at") {
      if (!next() || !ParseTime(value, time)) return fail("--inspect-at needs a number of seconds");
      o.inspectAt.push_back(time);
    } else if (arg == "--click") {
      if (!next()) return fail("--click needs NAME@SECONDS");
      auto at = value.rfind('@');
      if (at == std::string::npos || at == 0 || !ParseTime(value.substr(at + 1), time))
        return fail("--click needs NAME@SECONDS");
      o.clicks.emplace_back(value.substr(0, at), time);
    } else if (arg == "--key") {
      if (!next() || value.rfind("back@", 0) != 0 || !ParseTime(value.substr(5), time))
        return fail("--key needs back@SECONDS");
      o.backKeys.push_back(time);
    } else if (arg == "--type") {
      if (!next()) return fail("--type needs NAME=TEXT@SECONDS");
      auto at = value.rfind('@');
      auto eq = value.find('=');
      if (at == std::string::npos || eq == std::string::npos || eq == 0 || eq > at ||
          !ParseTime(value.substr(at + 1), time))
        return fail("--type needs NAME=TEXT@SECONDS");
      o.typing.push_back({value.substr(0, eq), value.substr(eq + 1, at - eq - 1), time});
    } else if (arg == "--hold") {
      Options::Hold hold{};
      if (!next() || !ParseHold(value, hold))
        return fail("--hold needs up|down|left|right|nitro|handbrake@START-END, END after START");
      o.holds.push_back(hold);
    } else if (arg == "--autoplay") {
      if (hasInlineValue) {
        if (!ParseInt(value, 1, 1000, number))
          return fail("--autoplay=RACES needs a whole number from 1 to 1000");
        o.autoplayRaces = static_cast<int>(number);
      } else {
        o.autoplayRaces = 1;
      }
    } else if (arg == "--screenshot") {
      if (!next() || value.empty()) return fail("--screenshot needs a file name");
      o.screenshots.emplace_back(value, -1.0);
    } else if (arg == "--at") {
      if (o.screenshots.empty() || o.screenshots.back().second >= 0)
        return fail("--at follows --screenshot FILE");
      if (!next() || !ParseTime(value, time)) return fail("--at needs a number of seconds");
      o.screenshots.back().second = time;
    } else if (arg == "--window") {
      if (!next() || !ParseWindowSize(value, o.windowWidth, o.windowHeight))
        return fail("--window needs WIDTHxHEIGHT, from 160x120 to 7680x4320");
    } else if (arg == "--fullscreen") {
      o.fullscreen = true;
    } else if (arg == "--frame-times") {
      o.frameTimes = true;
      if (hasInlineValue) {
        if (!ParseInt(value, 1, 10000000, number))
          return fail("--frame-times=FRAMES needs a whole number of frames");
        o.frameTimesLast = static_cast<int>(number);
      }
    } else if (arg == "--ads") {
      if (!next()) return fail("--ads needs settings");
      std::string error;
      if (!adsdk::AdNetworkSettings::Parse(value, error)) return fail(error);
      o.ads = value;
    } else if (arg == "--house-ads-host") {
      if (!next() || !ParseServerAddress(value, o.houseAdsHost))
        return fail("--house-ads-host needs an https address like https://HOST:PORT");
    } else if (arg == "--house-ads-ca") {
      if (!next() || value.empty()) return fail("--house-ads-ca needs a certificate file");
      // Opening a FIFO or a device to try it could wait for ever: only a plain file is taken.
      std::error_code ec;
      if (!std::filesystem::is_regular_file(value, ec))
        return fail("--house-ads-ca: '" + value + "' is not a file");
      if (!std::ifstream(value)) return fail("--house-ads-ca: cannot read '" + value + "'");
      o.houseAdsCa = value;
    } else {
      return fail("unknown argument '" + args[i] + "'");
    }
  }
  for (auto& shot : o.screenshots)
    if (shot.second < 0) return fail("--screenshot " + shot.first + " needs --at SECONDS");
  result.warning = ReadoutsPastEndWarning(o);
  return result;
}

}  // namespace rr
