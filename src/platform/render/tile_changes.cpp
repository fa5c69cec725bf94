/*
 * Folds each shape's hash into every 32-pixel tile its bounds touch and compares the result with
 * the tiles kept from the frame before. A frame runs Begin, then AddShape for each shape in
 * drawing order, then Changed once, since Changed stores the current tiles as the next frame's
 * reference. Used reads the current tiles alone and can be asked before or after Changed.
 */
#include "platform/render/tile_changes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rr {
namespace {

constexpr std::uint64_t kEmptyTile = 0x9e3779b97f4a7c15ull;

// Order matters: the same shapes drawn in another order make another picture.
std::uint64_t Mix(std::uint64_t tile, std::uint64_t shape) {
  std::uint64_t h = (tile ^ shape) * 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  // A touched tile never ends up as kEmptyTile, so Used can tell drawn tiles from untouched ones
  // by that value alone.
  return h == kEmptyTile ? h + 1 : h;
}

// Rounds towards minus infinity where plain division rounds towards zero: -4 / 32 gives -1 here,
// not 0, so a shape wholly left of the picture does not mark column 0.
int FloorDiv(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int PixelFloor(float v) {
  return static_cast<int>(std::floor(std::clamp(v, -1e6f, 1e6f)));
}

}  // namespace

PixelRect PixelRect::Union(const PixelRect& o) const {
  if (empty()) return o;
  if (o.empty()) return *this;
  const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
  const int x1 = std::max(x + width, o.x + o.width), y1 = std::max(y + height, o.y + o.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

void TileChanges::Begin(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  columns_ = (width_ + kTile - 1) / kTile;
  rows_ = (height_ + kTile - 1) / kTile;
  tiles_.assign(static_cast<std::size_t>(columns_) * rows_, kEmptyTile);
}

void TileChanges::AddShape(float x0, float y0, float x1, float y1, std::uint64_t hash) {
  if (!(x1 >= x0 && y1 >= y0)) return;  // NaN too
  // The pixels whose centres lie in the shape, and one more round them for the rasteriser's
  // rounding.
  const int c0 = std::max(0, FloorDiv(PixelFloor(x0) - 1, kTile));
  const int r0 = std::max(0, FloorDiv(PixelFloor(y0) - 1, kTile));
  // With x0 = 31.5 and x1 = 63.2 the pixels 30 to 64 count, so columns 0 to 2 are marked. A shape
  // outside the picture gives c1 < c0 and marks nothing.
  const int c1 = std::min(columns_ - 1, FloorDiv(PixelFloor(x1) + 1, kTile));
  const int r1 = std::min(rows_ - 1, FloorDiv(PixelFloor(y1) + 1, kTile));
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      std::uint64_t& tile = tiles_[static_cast<std::size_t>(r) * columns_ + c];
      tile = Mix(tile, hash);
    }
}

PixelRect TileChanges::TileRect(int column, int row) const {
  const int x = column * kTile, y = row * kTile;
  return {x, y, std::min(kTile, width_ - x), std::min(kTile, height_ - y)};
}

std::vector<PixelRect> TileChanges::Rects(const std::vector<char>& marked) const {
  std::vector<PixelRect> rects;
  std::vector<std::size_t> open;  // rects ending at the row below, by index
  for (int r = 0; r < rows_; ++r) {
    std::vector<std::size_t> next;
    for (int c = 0; c < columns_;) {
      if (!marked[static_cast<std::size_t>(r) * columns_ + c]) {
        ++c;
        continue;
      }
      const int start = c;
      while (c < columns_ && marked[static_cast<std::size_t>(r) * columns_ + c]) ++c;
      // The union of the end tiles gives the run's true width, as TileRect cuts the last column at
      // the picture's edge.
      const PixelRect run = TileRect(start, r).Union(TileRect(c - 1, r));
      auto below = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
        return rects[i].x == run.x && rects[i].width == run.width;
      });
      if (below != open.end()) {
        rects[*below] = rects[*below].Union(run);
        next.push_back(*below);
      } else {
        rects.push_back(run);
        next.push_back(rects.size() - 1);
      }
    }
    open = std::move(next);
  }
  return rects;
}

const std::vector<PixelRect>& TileChanges::Changed(std::uint64_t look) {
  // A change of size must take this way: the tile by tile comparison below needs both lists to
  // have the same length.
  whole_ = !known_ || look != lastLook_ || width_ != lastWidth_ || height_ != lastHeight_;
  if (whole_) {
    changed_.assign(1, PixelRect{0, 0, width_, height_});
  } else {
    std::vector<char> marked(tiles_.size());
    for (std::size_t i = 0; i < tiles_.size(); ++i) marked[i] = tiles_[i] != lastTiles_[i];
    changed_ = Rects(marked);
    // Joined two at a time, those whose union adds the fewest pixels first.
    while (changed_.size() > static_cast<std::size_t>(kMostRects)) {
      std::size_t bestA = 0, bestB = 1;
      long least = std::numeric_limits<long>::max();
      for (std::size_t a = 0; a < changed_.size(); ++a)
        for (std::size_t b = a + 1; b < changed_.size(); ++b) {
          // Negative when the two overlap by more than their union adds, so such pairs are joined
          // first. A union may take in unchanged tiles and overlap other rectangles.
          const long added = static_cast<long>(changed_[a].Union(changed_[b]).Area()) -
                             changed_[a].Area() - changed_[b].Area();
          if (added < least) least = added, bestA = a, bestB = b;
        }
      changed_[bestA] = changed_[bestA].Union(changed_[bestB]);
      // bestB is always above bestA, so erasing it leaves the joined rectangle's index as it was.
      changed_.erase(changed_.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
  }
  lastTiles_ = tiles_;
  lastLook_ = look;
  lastWidth_ = width_;
  lastHeight_ = height_;
  known_ = true;
  return changed_;
}

std::vector<PixelRect> TileChanges::Used() const {
  std::vector<char> marked(tiles_.size());
  for (std::size_t i = 0; i < tiles_.size(); ++i) marked[i] = tiles_[i] != kEmptyTile;
  return Rects(marked);
}

}  // namespace rr
