#include "platform/net/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/ui/utf8.h"

namespace rr {

class JsonRecordBuilder {
 public:
  static JsonRecord Build(const nlohmann::json& object, int depth) {
    JsonRecord record;
    for (auto it = object.begin(); it != object.end(); ++it) {
      record.keys_[it.key()] = true;
      const nlohmann::json& value = it.value();
      if (value.is_string()) {
        record.strings_[it.key()] = value.get<std::string>();
      } else if (value.is_array() && depth < kMaxJsonRecordDepth) {
        auto& list = record.records_[it.key()];
        for (const auto& element : value)
          if (element.is_object()) list.push_back(Build(element, depth + 1));
      }
    }
    return record;
  }
};

std::string JsonRecord::String(const std::string& key) const {
  auto it = strings_.find(key);
  return it == strings_.end() ? std::string() : it->second;
}

const std::vector<JsonRecord>& JsonRecord::Records(const std::string& key) const {
  static const std::vector<JsonRecord> none;
  auto it = records_.find(key);
  return it == records_.end() ? none : it->second;
}

std::optional<JsonRecord> ReadJsonObject(std::string_view text) {
  if (text.size() > kMaxJsonBytes) return std::nullopt;
  // The parser keeps its own stack on the heap; only building records recurses, and that is
  // bounded by kMaxJsonRecordDepth.
  nlohmann::json document =
      nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  return JsonRecordBuilder::Build(document, 0);
}

// A strict JSON reader (RFC 8259, as the ad catalogue's reader takes it: a leading byte-order
// mark is skipped, strings must be well-formed UTF-8) that builds the tree in one pass. The
// level files are mostly numbers; a general-purpose document in between made reading a theme's
// levels cost more than building them.
class JsonValueBuilder {
 public:
  explicit JsonValueBuilder(std::string_view text)
      : p_(text.data()), end_(text.data() + text.size()), begin_(text.data()) {}

  bool Parse(JsonValue& root) {
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    SkipSpace();
    if (!Value(root, 0)) return false;
    SkipSpace();
    return p_ == end_ || Fail();
  }
  const std::string& error() const { return error_; }

 private:
  using K = JsonValue::Kind;

  // The byte counted from 1 where reading stopped: the one that does not fit, or the end.
  bool Fail() {
    if (error_.empty())
      error_ = "not valid JSON (at byte " + std::to_string((p_ - begin_) + 1) + ")";
    return false;
  }
  void SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool Word(std::string_view word) {
    for (char c : word) {
      if (p_ == end_ || *p_ != c) return Fail();
      ++p_;
    }
    return true;
  }

  bool Value(JsonValue& to, int depth) {
    if (depth > kMaxJsonValueDepth) {
      error_ = "not valid JSON (nested deeper than " + std::to_string(kMaxJsonValueDepth) + ")";
      return false;
    }
    if (p_ == end_) return Fail();
    switch (*p_) {
      case '{':
        return Object(to, depth);
      case '[':
        return Array(to, depth);
      case '"':
        to.kind_ = K::String;
        return String(to.string_);
      case 't':
        to.kind_ = K::Bool;
        to.bool_ = true;
        return Word("true");
      case 'f':
        to.kind_ = K::Bool;
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return Number(to);
    }
  }

  bool Object(JsonValue& to, int depth) {
    to.kind_ = K::Object;
    if (OpensEmpty('}')) return true;
    auto& members = to.members_;
    bool sorted = true;
    for (;;) {
      if (p_ == end_ || *p_ != '"') return Fail();
      std::string name;
      if (!String(name)) return false;
      SkipSpace();
      if (p_ == end_ || *p_ != ':') return Fail();
      ++p_;
      SkipSpace();
      if (!members.empty() && !(members.back().first < name)) sorted = false;
      members.emplace_back(std::move(name), JsonValue{});
      if (!Value(members.back().second, depth + 1)) return false;
      const Next next = After('}');
      if (next == Next::Refused) return false;
      if (next == Next::Closed) break;
    }
    // Members in the order of their names; of a name given twice, the last value counts.
    if (!sorted) {
      std::stable_sort(members.begin(), members.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::size_t kept = 0;
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
        if (kept != i) members[kept] = std::move(members[i]);
        ++kept;
      }
      members.resize(kept);
    }
    return true;
  }

  bool Array(JsonValue& to, int depth) {
    to.kind_ = K::Array;
    if (OpensEmpty(']')) return true;
    to.items_.reserve(8);  // a track point's few numbers without growing
    for (;;) {
      if (!Value(to.items_.emplace_back(), depth + 1)) return false;
      const Next next = After(']');
      if (next != Next::More) return next == Next::Closed;
    }
  }

  // Past the opening bracket and its spaces; true, with the closing one read too, when the
  // object or list is empty.
  bool OpensEmpty(char close) {
    ++p_;
    SkipSpace();
    if (p_ == end_ || *p_ != close) return false;
    ++p_;
    return true;
  }

  // After a member or an element: a comma (and the spaces after it), the closing bracket, or a
  // refusal.
  enum class Next { More, Closed, Refused };
  Next After(char close) {
    SkipSpace();
    if (p_ != end_ && *p_ == ',') {
      ++p_;
      SkipSpace();
      return Next::More;
    }
    if (p_ != end_ && *p_ == close) {
      ++p_;
      return Next::Closed;
    }
    Fail();
    return Next::Refused;
  }

  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?; a whole number stays whole when it fits
  // 64 bits, signed or (not negative) unsigned, and is read as a fraction otherwise.
  bool Number(JsonValue& to) {
    const char* start = p_;
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_ || !Digit(*p_)) return Fail();
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && Digit(*p_)) ++p_;
    }
    bool whole = true;
    if (p_ != end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (p_ == end_ || !Digit(*p_)) return Fail();
      while (p_ != end_ && Digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !Digit(*p_)) return Fail();
      while (p_ != end_ && Digit(*p_)) ++p_;
    }
    if (whole) {
      if (*start == '-') {
        long long v = 0;
        if (std::from_chars(start, p_, v).ec == std::errc()) {
          to.kind_ = K::Integer;
          to.integer_ = v;
          to.number_ = static_cast<double>(v);
          return true;
        }
      } else {
        unsigned long long u = 0;
        if (std::from_chars(start, p_, u).ec == std::errc()) {
          to.kind_ = K::Integer;
          to.integer_ = u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                            ? std::numeric_limits<long long>::max()
                            : static_cast<long long>(u);
          to.number_ = static_cast<double>(u);
          return true;
        }
      }
    }
    double d = 0;
    const auto [end, ec] = std::from_chars(start, p_, d);
    if (end != p_ || (ec != std::errc() && ec != std::errc::result_out_of_range)) return Fail();
    // Out of a double's range: too small reads as strtod reads it (zero or the nearest
    // subnormal), too large for any type is refused.
    if (ec == std::errc::result_out_of_range) {
      d = std::strtod(std::string(start, p_).c_str(), nullptr);
      if (!std::isfinite(d)) {
        error_ = "not valid JSON";
        return false;
      }
    }
    to.kind_ = K::Number;
    to.number_ = d;
    return true;
  }

  static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool Hex4(unsigned& code) {
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = p_ == end_ ? -1 : HexValue(*p_);
      if (h < 0) return Fail();
      code = code * 16 + static_cast<unsigned>(h);
      ++p_;
    }
    return true;
  }
  // One well-formed UTF-8 sequence of two to four bytes starting at p_ (Unicode's table 3-7).
  bool Utf8Sequence(std::string& out) {
    const auto byte = [&](std::ptrdiff_t i) {
      return end_ - p_ > i ? static_cast<unsigned char>(p_[i]) : 0u;
    };
    const unsigned b0 = byte(0);
    const auto tail = [](unsigned b) { return b >= 0x80 && b <= 0xBF; };
    int length = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = tail(byte(1)) ? 2 : 0;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      const unsigned b1 = byte(1);
      const bool ok = b0 == 0xE0   ? b1 >= 0xA0 && b1 <= 0xBF
                      : b0 == 0xED ? b1 >= 0x80 && b1 <= 0x9F
                                   : tail(b1);
      length = ok && tail(byte(2)) ? 3 : 0;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      const unsigned b1 = byte(1);
      const bool ok = b0 == 0xF0   ? b1 >= 0x90 && b1 <= 0xBF
                      : b0 == 0xF4 ? b1 >= 0x80 && b1 <= 0x8F
                                   : tail(b1);
      length = ok && tail(byte(2)) && tail(byte(3)) ? 4 : 0;
    }
    if (length == 0) return Fail();
    out.append(p_, static_cast<std::size_t>(length));
    p_ += length;
    return true;
  }

  bool String(std::string& out) {
    ++p_;  // the opening quote
    for (;;) {
      // Plain ASCII runs are copied whole.
      const char* run = p_;
      while (p_ != end_ && static_cast<unsigned char>(*p_) >= 0x20 && *p_ != '"' && *p_ != '\\' &&
             static_cast<unsigned char>(*p_) < 0x80)
        ++p_;
      out.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ == end_) return Fail();
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return Fail();
      if (c >= 0x80) {
        if (!Utf8Sequence(out)) return false;
        continue;
      }
      ++p_;  // the backslash
      if (p_ == end_) return Fail();
      const char e = *p_++;
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {  // a high surrogate needs its low one
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return Fail();
            p_ += 2;
            unsigned low = 0;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail();
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return Fail();
          }
          AppendUtf8(out, static_cast<char32_t>(code));
          break;
        }
        default:
          --p_;
          return Fail();
      }
    }
  }

  const char* p_;
  const char* end_;
  const char* begin_;
  std::string error_;
};

const JsonValue* JsonValue::Find(std::string_view name) const {
  for (const auto& [key, value] : members_)
    if (key == name) return &value;
  return nullptr;
}

std::optional<JsonValue> ParseJson(std::string_view text, std::string& error) {
  JsonValue value;
  JsonValueBuilder builder(text);
  if (!builder.Parse(value)) {
    error = builder.error();
    return std::nullopt;
  }
  return value;
}

}  // namespace rr
