#pragma once
// The UI font: a TrueType file rasterised on the CPU into one glyph atlas per pixel size, grown
// glyph by glyph as texts need them. Characters the font lacks draw as U+FFFD.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rr {

struct Glyph {
  float advance = 0;                     // pixels
  float x0 = 0, y0 = 0;                  // bitmap offset from the pen position, pixels, y down
  float width = 0, height = 0;           // bitmap size in pixels
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // where it sits in the atlas, 0..1
};

class Font {
 public:
  // The face the game draws its texts with: the one fontconfig names for DejaVu Sans Bold (the
  // closest bold sans face where DejaVu is not installed), else DejaVu's own file; null with a
  // log line when neither can be read.
  static std::shared_ptr<Font> LoadDefault();
  // The file fontconfig picks for the game's face, or empty when it has none that this font
  // reader takes (TrueType and CFF outlines).
  static std::string FindDefaultFile();
  static std::shared_ptr<Font> LoadFile(const std::string& path);
  ~Font();

  // Advance of a character at a pixel size of 1 (missing characters measure as U+FFFD).
  float Advance(char32_t c) const;
  float Ascent() const;   // at pixel size 1
  float LineGap() const;  // ascent - descent + gap, at pixel size 1

  struct Impl;

 private:
  explicit Font(std::unique_ptr<Impl> impl);
  friend class FontAtlas;
  std::unique_ptr<Impl> impl_;
};

// One pixel size of a font: an 8-bit coverage bitmap that glyphs are packed into on first use.
// Its side grows with the pixel size (room for a few hundred glyphs), so that small texts do not
// send a megabyte to the GPU whenever they add a glyph.
class FontAtlas {
 public:
  static constexpr int kSize = 1024;  // the largest side
  static int SideFor(int pixelSize);
  FontAtlas(std::shared_ptr<Font> font, int pixelSize);

  const Glyph& Get(char32_t c);
  int pixelSize() const { return pixelSize_; }
  int side() const { return side_; }  // the bitmap is side x side bytes
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // Set when glyphs were added since the last upload; the renderer clears it.
  bool dirty = true;
  bool full() const { return full_; }

 private:
  std::shared_ptr<Font> font_;
  int pixelSize_;
  int side_;
  std::vector<std::uint8_t> pixels_;
  std::map<char32_t, Glyph> glyphs_;
  int penX_ = 1, penY_ = 1, rowHeight_ = 0;
  bool full_ = false;
};

}  // namespace rr
