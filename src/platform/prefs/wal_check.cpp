#include "platform/prefs/wal_check.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace rr {
namespace {

// SQLite's WAL format: a 32-byte header, then frames of a 24-byte header and one page.
constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kFrameHeaderBytes = 24;
constexpr std::uint32_t kMagicLittle = 0x377f0682;  // the low bit: checksums of big-endian words
constexpr std::uint32_t kMagicBig = 0x377f0683;

std::uint32_t Big32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

struct Sum {
  std::uint32_t s1 = 0, s2 = 0;
  bool operator==(const Sum&) const = default;
};

// SQLite's running checksum over `n` bytes (a multiple of 8), continuing from `sum`.
Sum Checksum(const unsigned char* p, std::size_t n, bool bigEndian, Sum sum) {
  auto word = [&](const unsigned char* w) {
    return bigEndian
               ? Big32(w)
               : static_cast<std::uint32_t>(w[3]) << 24 | static_cast<std::uint32_t>(w[2]) << 16 |
                     static_cast<std::uint32_t>(w[1]) << 8 | w[0];
  };
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    sum.s1 += word(p + i) + sum.s2;
    sum.s2 += word(p + i + 4) + sum.s1;
  }
  return sum;
}

class Wal {
 public:
  explicit Wal(std::vector<unsigned char> bytes) : b_(std::move(bytes)) {}

  bool Readable() {
    if (b_.size() < kHeaderBytes) return false;
    const std::uint32_t magic = Big32(&b_[0]);
    if (magic != kMagicLittle && magic != kMagicBig) return false;
    bigEndian_ = magic & 1;
    pageSize_ = Big32(&b_[8]);
    if (pageSize_ < 512 || pageSize_ > 65536 || (pageSize_ & (pageSize_ - 1)) != 0) return false;
    return true;
  }
  std::size_t Frames() const {
    return b_.size() < kHeaderBytes ? 0 : (b_.size() - kHeaderBytes) / FrameBytes();
  }
  bool HeaderMatches() const { return Checksum(&b_[0], 24, bigEndian_, {}) == Stored(&b_[24]); }
  // Frame `i` belongs to this WAL generation and its checksum follows from `seed`.
  bool FrameMatches(std::size_t i, Sum seed) const {
    const unsigned char* f = Frame(i);
    if (Big32(f + 8) != Big32(&b_[16]) || Big32(f + 12) != Big32(&b_[20])) return false;
    Sum sum = Checksum(f, 8, bigEndian_, seed);
    sum = Checksum(f + kFrameHeaderBytes, pageSize_, bigEndian_, sum);
    return sum == Stored(f + 16);
  }
  bool IsCommit(std::size_t i) const { return Big32(Frame(i) + 4) != 0; }
  // The checksum the writer stored after frame `i` (after the header for i == -1).
  Sum StoredAfter(std::ptrdiff_t i) const {
    return i < 0 ? Stored(&b_[24]) : Stored(Frame(static_cast<std::size_t>(i)) + 16);
  }

 private:
  std::size_t FrameBytes() const { return kFrameHeaderBytes + pageSize_; }
  const unsigned char* Frame(std::size_t i) const { return &b_[kHeaderBytes + i * FrameBytes()]; }
  static Sum Stored(const unsigned char* p) { return {Big32(p), Big32(p + 4)}; }

  std::vector<unsigned char> b_;
  bool bigEndian_ = false;
  std::uint32_t pageSize_ = 0;
};

}  // namespace

std::string WalDamage(const std::string& walPath) {
  std::ifstream in(walPath, std::ios::binary);
  if (!in) return "";
  Wal wal({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  // No WAL header at all: SQLite starts the WAL afresh, as after a reset (or a WAL never used).
  if (!wal.Readable()) return "";
  const std::size_t frames = wal.Frames();

  // Where SQLite stops reading: the first frame that does not follow from the one before.
  std::ptrdiff_t bad = wal.HeaderMatches() ? -2 : -1;
  if (bad == -2) {
    Sum seed = wal.StoredAfter(-1);
    for (std::size_t i = 0; i < frames; ++i) {
      if (!wal.FrameMatches(i, seed)) {
        bad = static_cast<std::ptrdiff_t>(i);
        break;
      }
      seed = wal.StoredAfter(static_cast<std::ptrdiff_t>(i));
    }
    if (bad == -2) return "";  // every frame read, up to the end of the file or of the generation
  }

  // The transaction the unreadable part belongs to ends at its commit frame; a frame committed
  // after that, which follows from its own predecessor, proves the writer went on past it.
  std::size_t end = bad < 0 ? 0 : static_cast<std::size_t>(bad);
  while (end < frames && !wal.IsCommit(end)) ++end;
  for (std::size_t j = end + 1; j < frames; ++j)
    if (wal.IsCommit(j) && wal.FrameMatches(j, wal.StoredAfter(static_cast<std::ptrdiff_t>(j) - 1)))
      return bad < 0 ? "its WAL header does not match its checksum"
                     : "frame " + std::to_string(bad + 1) + " of its WAL does not match its " +
                           "checksum, and later commits follow it";
  return "";
}

}  // namespace rr
