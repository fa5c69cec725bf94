/*
 * Runs one prefs command: RunPrefsCommand checks the word count, then hands over to Dump, Get or
 * Set, each of which opens its own PrefStore and returns the exit status. Values travel as a
 * PrefValue, whose alternative index must equal the number of its PrefType. Set turns its text
 * into such a value before it opens the store for writing, so a refused argument never reaches the
 * store. Results go to `out` and errors to `err` through Fail, except the usage line.
 */
#include "app/prefs_cli.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "core/prefs_keys.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/text_escape.h"

namespace rr {
namespace {

constexpr const char* kUsage =
    "rigrally: usage: rigrally prefs dump | get KEY | set KEY int|float|string VALUE";
constexpr int kBadArgs = 2;
constexpr int kStoreFailed = 1;

const char* TypeName(PrefType t) {
  switch (t) {
    case PrefType::Int:
      return "int";
    case PrefType::Float:
      return "float";
    case PrefType::String:
      return "string";
  }
  return "?";
}

// Compares with TypeName, so set takes exactly the words that dump prints. The match is
// case-sensitive: "Int" gives nothing.
std::optional<PrefType> ParseTypeName(const std::string& word) {
  for (PrefType t : {PrefType::Int, PrefType::Float, PrefType::String}) {
    if (word == TypeName(t)) return t;
  }
  return std::nullopt;
}

// Shortest text that reads back as the same float.
std::string FormatFloat(float v) {
  char buf[64];
  // to_chars writes no terminating zero, so the string is cut at res.ptr. 0.5f becomes "0.5".
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string FormatValue(const PrefValue& v) {
  // Relies on Int, Float and String being numbered 0, 1 and 2 in the order of the variant's
  // alternatives; reordering either one breaks this cast.
  switch (static_cast<PrefType>(v.index())) {
    case PrefType::Int:
      return std::to_string(std::get<0>(v));
    case PrefType::Float:
      return FormatFloat(std::get<1>(v));
    case PrefType::String:
      return std::get<2>(v);
  }
  return {};
}

// dump and get keep a value on one line: backslash and control characters are written as
// escapes.
std::string Escape(std::string_view s) {
  return EscapeControlsAndBackslashes(s);
}

// Dump separates its fields with spaces, so a key may hold no space, control character or DEL.
// Only Set asks this; Get looks up whatever it is given.
bool ValidKey(const std::string& key) {
  if (key.empty()) return false;
  // Read as unsigned so that bytes from 0x80 up, as in UTF-8 text, pass; as negative chars they
  // would fall under the 0x20 test.
  for (unsigned char c : key) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

// The value `text` as `type`, or an error message.
std::optional<PrefValue> ParseValue(PrefType type, const std::string& text, std::string& error) {
  const char* first = text.data();
  const char* last = first + text.size();
  switch (type) {
    case PrefType::Int: {
      std::int32_t v = 0;
      const auto [end, ec] = std::from_chars(first, last, v);
      // from_chars stops at the first character it can't use, so `end` must reach `last`: "12x" is
      // refused, and so are " 12" and "+12". 2147483648 is a well-formed number but one too large,
      // hence its own message.
      if (ec == std::errc::result_out_of_range) {
        error = "'" + text + "' is out of range for int";
      } else if (ec != std::errc() || end != last || text.empty()) {
        error = "'" + text + "' is not an int";
      } else {
        return PrefValue(std::in_place_index<0>, v);
      }
      return std::nullopt;
    }
    case PrefType::Float: {
      float v = 0;
      const auto [end, ec] = std::from_chars(first, last, v);
      if (ec == std::errc::result_out_of_range) {
        // from_chars also accepts "inf" and "nan" without an error, which is why the next test
        // asks for a finite value. "1e39" ends here instead.
        error = "'" + text + "' is out of range for float";
      } else if (ec != std::errc() || end != last || text.empty() || !std::isfinite(v)) {
        error = "'" + text + "' is not a finite float";
      } else {
        return PrefValue(std::in_place_index<1>, v);
      }
      return std::nullopt;
    }
    case PrefType::String:
      // Any text will do, the empty one included, so `error` stays unset.
      return PrefValue(std::in_place_index<2>, text);
  }
  return std::nullopt;
}

// Every error is one line, whatever bytes the arguments or paths hold.
int Fail(std::ostream& err, int status, const std::string& message) {
  // Hands `status` back so that a caller can report and return in one statement.
  err << "rigrally: " << EscapeControls(message) << '\n';
  return status;
}

int Dump(const std::string& dataDir, std::ostream& out, std::ostream& err) {
  const PrefStore store = PrefStore::OpenForReading(dataDir);
  // Checked before the first line is written, so a store that can't be opened leaves `out` empty.
  if (!store.Problem().empty()) return Fail(err, kStoreFailed, store.Problem());
  for (const auto& e : store.All()) {
    out << Escape(e.key) << ' ' << TypeName(e.type()) << ' ' << Escape(FormatValue(e.value))
        << '\n';
  }
  return 0;
}

// A stored value wins over the default. A known key that is not set still succeeds, and the output
// does not tell the two cases apart.
int Get(const std::string& key, const std::string& dataDir, std::ostream& out, std::ostream& err) {
  const PrefStore store = PrefStore::OpenForReading(dataDir);
  if (!store.Problem().empty()) return Fail(err, kStoreFailed, store.Problem());
  if (const auto value = store.Find(key)) {
    out << Escape(FormatValue(*value)) << '\n';
    return 0;
  }
  if (const auto info = prefs::FindKey(key)) {
    out << Escape(info->defaultText) << '\n';
    return 0;
  }
  return Fail(err, kBadArgs, "unknown key '" + key + "' is not set");
}

// Checks run from cheap to costly: key, type word, the known key's type, the value, and only then
// the store.
int Set(const std::string& key, const std::string& typeWord, const std::string& text,
        const std::string& dataDir, std::ostream& err) {
  if (!ValidKey(key)) return Fail(err, kBadArgs, "invalid key '" + key + "'");
  const auto type = ParseTypeName(typeWord);
  if (!type) {
    return Fail(err, kBadArgs, "unknown type '" + typeWord + "' (use int, float or string)");
  }
  // A known key keeps its declared type, so an int key refuses "float" even for the text 1. Keys
  // that FindKey does not know may take any of the three types.
  if (const auto info = prefs::FindKey(key); info && info->type != *type) {
    return Fail(err, kBadArgs, key + " holds " + TypeName(info->type) + ", not " + TypeName(*type));
  }
  std::string error;
  const auto value = ParseValue(*type, text, error);
  if (!value) return Fail(err, kBadArgs, error);

  PrefStore store = PrefStore::OpenForWriting(dataDir);
  if (!store.Problem().empty()) {
    return Fail(err, kStoreFailed, "cannot write " + key + ": " + store.Problem());
  }
  bool ok = false;
  // ParseValue built the alternative that belongs to *type, so each std::get below matches and
  // can't throw.
  switch (*type) {
    case PrefType::Int:
      ok = store.WriteInt(key, std::get<0>(*value));
      break;
    case PrefType::Float:
      ok = store.WriteFloat(key, std::get<1>(*value));
      break;
    case PrefType::String:
      ok = store.WriteString(key, std::get<2>(*value));
      break;
  }
  if (ok) return 0;
  // The store's own message is preferred; the general one only fills in when it gives none.
  return Fail(err, kStoreFailed,
              store.Problem().empty() ? "could not write " + key : store.Problem());
}

}  // namespace

int RunPrefsCommand(const std::vector<std::string>& args, const std::string& dataDir,
                    std::ostream& out, std::ostream& err) {
  const std::string cmd = args.empty() ? "" : args[0];
  // The counts include the command word itself. They must be exact, because args[1] to args[3] are
  // read below without another check.
  const bool usageOk = (cmd == "dump" && args.size() == 1) || (cmd == "get" && args.size() == 2) ||
                       (cmd == "set" && args.size() == 4);
  if (!usageOk) {
    err << kUsage << '\n';
    return kBadArgs;
  }
  // Comes after the usage check, so wrong usage returns 2 even when there is no data directory.
  if (dataDir.empty()) return Fail(err, kStoreFailed, "no data directory");
  if (cmd == "dump") return Dump(dataDir, out, err);
  if (cmd == "get") return Get(args[1], dataDir, out, err);
  return Set(args[1], args[2], args[3], dataDir, err);
}

}  // namespace rr
