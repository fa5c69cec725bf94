#pragma once
// Which parts of a picture drawn from shapes changed since the last one. The picture is cut into
// square tiles; a frame tells which shapes it draws (their bounds in the picture's pixels and a
// hash of everything that makes their pixels, in drawing order), and gets back the few
// rectangles whose tiles' shapes differ from the last frame's (a shape that moved, changed,
// came or went makes the tiles under it, before and after, change). `look` stands for what
// changes every pixel at once (the textures the shapes read): when it or the size changes, the
// whole picture has changed.
#include <cstdint>
#include <vector>

namespace rr {

// Pixels, counted from the bottom left as GL does.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  int Area() const { return empty() ? 0 : width * height; }
  PixelRect Union(const PixelRect& o) const;
  bool operator==(const PixelRect&) const = default;
};

class TileChanges {
 public:
  static constexpr int kTile = 32;      // pixels
  static constexpr int kMostRects = 6;  // changed rectangles handed back, at most

  // Starts a frame of a picture of this size.
  void Begin(int width, int height);
  // A shape of this frame, in drawing order: its bounds and the hash of its pixels.
  void AddShape(float x0, float y0, float x1, float y1, std::uint64_t hash);
  // The rectangles of the picture that changed since the last frame (none when nothing did):
  // the whole picture, with whole() set, after a change of `look` or size, or after Forget.
  const std::vector<PixelRect>& Changed(std::uint64_t look);
  bool whole() const { return whole_; }
  // The rectangles of this frame's tiles that any shape touches, the rest being empty.
  std::vector<PixelRect> Used() const;
  // The next frame counts as changed everywhere.
  void Forget() { known_ = false; }

 private:
  PixelRect TileRect(int column, int row) const;
  // Runs of marked tiles along each row, a run stacked onto the one below it when they span the
  // same columns.
  std::vector<PixelRect> Rects(const std::vector<char>& marked) const;

  int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
  std::vector<std::uint64_t> tiles_, lastTiles_;
  std::uint64_t lastLook_ = 0;
  int lastWidth_ = -1, lastHeight_ = -1;
  bool known_ = false;
  bool whole_ = true;
  std::vector<PixelRect> changed_;
};

}  // namespace rr
