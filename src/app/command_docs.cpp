// The help text and the manual page, both written from the flag table.
#include <sstream>

#include "app/command_flags.h"
#include "app/command_line.h"

#ifndef RR_VERSION
// This has to be a string literal, because VersionText and the .TH line of the man page join it to
// their neighbours by literal concatenation. A build that defines RR_VERSION itself must pass it
// with its quotes.
#define RR_VERSION "0.0.0"
#endif

namespace rr {
namespace {

constexpr std::size_t kWidth = 79;  // columns of the help text
constexpr const char* kPrefsCommand = "prefs dump|get KEY|set KEY int|float|string VALUE";
// Kept apart from kPrefsCommand because the two do not fit one help line: 16 columns of lead, 49
// of command, a space and 16 more make 82, over the 79 of kWidth.
constexpr const char* kPrefsDataDir = "[--data-dir DIR]";

// "--seed N", "--autoplay[=RACES]", "--screenshot FILE --at S".
std::string Label(const Flag& flag) {
  std::string label = flag.name;
  if (flag.value)
    label += flag.takes == Flag::Takes::Optional ? "[=" + std::string(flag.value) + "]"
                                                 : " " + std::string(flag.value);
  // The companion's own label is appended by recursion, so --screenshot gives "--screenshot FILE
  // --at S". FindFlag's result is dereferenced directly: a companion has to be an entry of the
  // table, and companions must not form a circle.
  if (flag.companion) label += " " + Label(*FindFlag(flag.companion));
  return label;
}

// Compares as std::string, since comparing two const char pointers would compare addresses. A
// companion such as --at appears within its owner's label and gets no entry of its own in either
// text.
bool IsCompanion(const Flag& flag) {
  for (const Flag& other : Flags())
    if (other.companion && std::string(other.companion) == flag.name) return true;
  return false;
}

// --help and --version are left out because both texts give them a usage line of their own.
bool InSynopsis(const Flag& flag) {
  const std::string name = flag.name;
  return name != "--help" && name != "--version" && !IsCompanion(flag);
}

// Each item stays one string, brackets and dots included, so that HelpText can break lines between
// flags but not between a flag and its value.
std::vector<std::string> SynopsisItems() {
  std::vector<std::string> items;
  for (const Flag& flag : Flags())
    if (InSynopsis(flag)) items.push_back("[" + Label(flag) + "]" + (flag.repeatable ? "..." : ""));
  return items;
}

// Words of `text` in lines of at most `width` columns, every line after the first (or every
// line, with `indentFirst`) starting with `indent` spaces.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t column,
                 std::size_t width) {
  std::istringstream words(text);
  std::string out, word;
  for (bool first = true; words >> word; first = false) {
    // The 1 is the space before the word. With width 79 and column 70, a word of 8 letters ends at
    // 79 and stays, while one of 9 would reach 80 and moves down. The first word is never moved,
    // and a word longer than the line is left whole.
    if (!first && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out;
}

// Text for man: backslashes and minus signs escaped, no line taken for a request.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // man takes a line that starts with a dot or an apostrophe as a request; the zero-width \& in
  // front makes it plain text. Just the start of the text is checked, so the text must not contain
  // line breaks followed by either character.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// "--seed N" as "\fB\-\-seed\fR \fIN\fR".
std::string RoffLabel(const Flag& flag) {
  // Builds the same shape as Label, with the name in bold and the value in italics. A change to
  // how Label shows optional values or companions belongs here too, or the help and the manual
  // will differ.
  std::string label = "\\fB" + Roff(flag.name) + "\\fR";
  if (flag.value)
    label += flag.takes == Flag::Takes::Optional ? "[=\\fI" + Roff(flag.value) + "\\fR]"
                                                 : " \\fI" + Roff(flag.value) + "\\fR";
  if (flag.companion) label += " " + RoffLabel(*FindFlag(flag.companion));
  return label;
}

const char* const kKeys[][2] = {
    {"Up, W", "accelerate"},
    {"Down, S", "brake and reverse"},
    {"Left, Right, A, D", "steer"},
    {"Shift", "nitro"},
    {"Space", "handbrake"},
    {"R", "put the truck back on its wheels"},
    {"C", "change camera"},
    {"Escape, P", "back, pause"},
    {"F11", "full screen on and off"},
    {"arrows, Tab, Shift+Tab", "move the focus through a menu's controls"},
    {"Return, Space", "press the focused control"},
};

}  // namespace

// Wraps the synopsis by whole items under the end of the lead, then lists the flags in table order
// with their help from column 24 on.
std::string HelpText() {
  const std::string lead = "usage: rigrally ";
  std::string out = lead;
  std::size_t column = lead.size();
  bool first = true;
  for (const std::string& item : SynopsisItems()) {
    if (!first && column + 1 + item.size() > kWidth) {
      out += "\n" + std::string(lead.size(), ' ');
      column = lead.size();
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += item;
    column += item.size();
    first = false;
  }
  out += "\n       rigrally " + std::string(kPrefsCommand) + "\n" + std::string(lead.size(), ' ') +
         kPrefsDataDir + "\n";
  out += "       rigrally --help | --version\n\n";
  constexpr std::size_t kDescColumn = 24;
  for (const Flag& flag : Flags()) {
    if (IsCompanion(flag)) continue;
    std::string line = "  " + Label(flag);
    // At least two spaces must separate label and description. "  --house-ads-host URL" is 22 wide
    // and just fits with two; "  --screenshot FILE --at S" is 26, so its description starts on the
    // next line.
    if (line.size() + 2 > kDescColumn) {
      line += "\n" + std::string(kDescColumn, ' ');
    } else {
      line += std::string(kDescColumn - line.size(), ' ');
    }
    out += line + Wrap(flag.help, kDescColumn, kDescColumn, kWidth) + "\n";
  }
  out += "\nTimes are seconds since launch, unscaled by the game's time scale.\n";
  return out;
}

std::string VersionText() {
  return "rigrally " RR_VERSION
         "\n"
         "Copyright (c) 2027 the Rig Rally developers. Free software under the MIT licence.\n";
}

std::string ManPageText() {
  std::ostringstream m;
  m << ".TH RIGRALLY 6 \"\" \"rigrally " RR_VERSION "\" \"Games\"\n"
    << ".SH NAME\nrigrally \\- arcade truck racing over stunt tracks\n"
    << ".SH SYNOPSIS\n.B rigrally\n";
  // No wrapping is needed here: man fills the lines itself and turns the line breaks between items
  // into spaces.
  for (const Flag& flag : Flags())
    if (InSynopsis(flag))
      m << "[" << RoffLabel(flag) << "]" << (flag.repeatable ? "..." : "") << "\n";
  m << ".br\n.B rigrally\n"
    << Roff(kPrefsCommand) << " " << Roff(kPrefsDataDir) << "\n"
    << ".br\n.B rigrally\n\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n"
    << ".SH DESCRIPTION\n"
    << "Rig Rally is an arcade truck-racing game: drive a heavy truck over stunt tracks against "
       "opponent trucks and a running clock, collect coins, unlock four themed maps of levels "
       "and a free stunt map, and buy further trucks in the garage.\n"
    << ".PP\nWithout \\fB\\-\\-headless\\fR the game opens a window with an OpenGL 3.3 "
       "context; when it cannot, it says why in one line and exits with status 1. Times on the "
       "command line are seconds since launch, unscaled by the game's time scale.\n"
    << ".SH OPTIONS\n";
  for (const Flag& flag : Flags()) {
    if (IsCompanion(flag)) continue;
    // After .TP the next line is the tag and the one after it the indented body, so label and help
    // must each stay on one line.
    m << ".TP\n" << RoffLabel(flag) << "\n" << Roff(flag.help) << "\n";
  }
  m << ".SH SAVED PROGRESS\n"
    << ".B rigrally prefs dump\nprints every saved key and value;\n"
    << ".B get KEY\nprints one;\n"
    << ".B set KEY int|float|string VALUE\nstores one.\n"
    << ".SH KEYS\nThe driving and menu keys of a fresh game:\n";
  for (const auto& [keys, action] : kKeys)
    m << ".TP\n.B " << Roff(keys) << "\n" << Roff(action) << "\n";
  m << ".PP\nThe settings panel chooses the driving keys (those shown here are the defaults).\n"
    << "Game controllers work too (the d-pad moves through the menus, A presses, B goes back),\n"
    << "and can be plugged in and out while the game runs.\n"
    << ".SH FILES\n"
    << ".TP\n.I $XDG_DATA_HOME/rigrally\nsaved progress (default "
       "\\fI~/.local/share/rigrally\\fR)\n"
    << ".TP\n.I /usr/share/rigrally/assets\nthe levels, found beside the program as "
       "\\fI../share/rigrally/assets\\fR\n"
    << ".SH EXIT STATUS\n"
    << "0 when the run ended as asked; 1 when the game's data is missing, the window cannot "
       "open, a screenshot cannot be saved or the built-in driver gives up; 2 for bad "
       "arguments.\n";
  return m.str();
}

}  // namespace rr
