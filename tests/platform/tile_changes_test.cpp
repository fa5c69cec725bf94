// Which tiles of the UI layer a frame draws again: the invalidation rule behind a still picture.
#include "platform/render/tile_changes.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace rr {
namespace {

using Tiles = std::set<std::pair<int, int>>;  // column, row

// Walks each rectangle in steps of one tile from its corner, which relies on the rectangles
// starting on tile edges.
Tiles TilesOf(const std::vector<PixelRect>& rects) {
  Tiles tiles;
  for (const PixelRect& r : rects)
    for (int y = r.y; y < r.y + r.height; y += TileChanges::kTile)
      for (int x = r.x; x < r.x + r.width; x += TileChanges::kTile)
        tiles.insert({x / TileChanges::kTile, y / TileChanges::kTile});
  return tiles;
}

struct Shape {
  float x0, y0, x1, y1;
  // Stands for how the shape looks: the same box with another hash counts as a changed shape.
  std::uint64_t hash;
};

// Only records the shapes; the comparison with the frame before comes with the Changed call that
// must follow. The default size makes 4 columns and 3 rows of 32-pixel tiles.
void Frame(TileChanges& t, const std::vector<Shape>& shapes, int width = 128, int height = 96) {
  t.Begin(width, height);
  for (const Shape& s : shapes) t.AddShape(s.x0, s.y0, s.x1, s.y1, s.hash);
}

TEST(TileChanges, OnlyTheTilesUnderAShapeThatChangedCameOrWentAreDrawnAgain) {
  // The first shape lies in tile (0, 0). The other two overlap in tile (1, 1), so their drawing
  // order matters there.
  const Shape a{2, 2, 20, 20, 1}, b{40, 40, 60, 60, 2}, c{36, 36, 50, 50, 3};
  const std::vector<Shape> before{a, b, c};
  // In the move, x goes from 2 to 70, so column 0 is cleared and column 2 drawn. In the last case
  // the bottom edge reaches 64.5, half a pixel into row 2, which begins at 64.
  const struct {
    const char* what;
    std::vector<Shape> after;
    Tiles expected;
  } cases[] = {
      {"nothing changed", before, {}},
      {"one changed its look", {{2, 2, 20, 20, 9}, b, c}, {{0, 0}}},
      {"one moved: where it was and where it is", {{70, 2, 90, 20, 1}, b, c}, {{0, 0}, {2, 0}}},
      {"one went", {a, c}, {{1, 1}}},
      {"one came", {a, b, c, {100, 70, 110, 80, 4}}, {{3, 2}}},
      {"two that overlap swapped their order", {a, c, b}, {{1, 1}}},
      {"a pixel's growth across a tile's edge", {a, b, {36, 36, 50, 64.5f, 33}}, {{1, 1}, {1, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TileChanges t;
    Frame(t, before);
    // The first call has nothing to compare with and reports the whole picture. It also sets the
    // state that the second frame is measured against.
    t.Changed(7);
    ASSERT_TRUE(t.whole()) << "nothing known yet";
    Frame(t, c.after);
    const std::vector<PixelRect> changed = t.Changed(7);
    EXPECT_FALSE(t.whole());
    EXPECT_EQ(TilesOf(changed), c.expected);
  }
}

TEST(TileChanges, ASizeALookOrAForgottenPictureIsDrawnWhole) {
  const std::vector<Shape> shapes{{2, 2, 20, 20, 1}};
  const struct {
    const char* what;
    int width;
    std::uint64_t look;
    bool forget;
  } cases[] = {
      {"another size", 160, 7, false},
      {"a texture changed under the shapes", 128, 8, false},
      {"the picture was not kept", 128, 7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TileChanges t;
    Frame(t, shapes);
    t.Changed(7);
    // Comes after the first picture was taken in, so it drops a known state; the same shapes and
    // look would otherwise give no changes.
    if (c.forget) t.Forget();
    Frame(t, shapes, c.width);
    const std::vector<PixelRect> changed = t.Changed(c.look);
    EXPECT_TRUE(t.whole());
    // One rectangle over the frame's new size, not the old one, even though the shapes are the
    // same.
    EXPECT_EQ(changed, (std::vector<PixelRect>{{0, 0, c.width, 96}}));
  }
}

TEST(TileChanges, ScatteredChangesComeBackAsFewRectanglesOverAllOfThemAndUsedTilesOnly) {
  TileChanges t;
  std::vector<Shape> shapes;
  // Steps of 64 pixels put shape i in tile (2i, 2(i % 4)), so each has a tile of its own and no
  // two of these tiles touch.
  for (int i = 0; i < 10; ++i)
    shapes.push_back({static_cast<float>(i * 64 + 4), static_cast<float>((i % 4) * 64 + 4),
                      static_cast<float>(i * 64 + 20), static_cast<float>((i % 4) * 64 + 20),
                      static_cast<std::uint64_t>(i)});
  Frame(t, shapes, 640, 256);
  t.Changed(1);
  // Moves the hashes from 0..9 to 100..109, so no new one equals an old one and all ten shapes
  // count as changed.
  for (Shape& s : shapes) s.hash += 100;
  Frame(t, shapes, 640, 256);
  const std::vector<PixelRect> changed = t.Changed(1);
  EXPECT_LE(changed.size(), static_cast<std::size_t>(TileChanges::kMostRects));
  const Tiles drawn = TilesOf(changed);
  // Asks only that the changed tiles are among those drawn: joining scattered tiles into few
  // rectangles may take in unchanged ones between them.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(drawn.count({i * 2, (i % 4) * 2})) << "shape " << i;
  // The picture has 20 by 8 = 160 tiles, and just the ten that hold a shape are reported as used.
  EXPECT_EQ(TilesOf(t.Used()).size(), 10u) << "the tiles no shape touches are left alone";
}

}  // namespace
}  // namespace rr
