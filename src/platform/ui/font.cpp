/*
 * Turns a font file into scaled metrics and packed glyph bitmaps. Loading parses the file once and
 * keeps the vertical metrics in font units, and the measuring methods multiply these by a scale
 * for a pixel size of 1. An atlas holds a shared reference to its font, multiplies that scale by
 * its own pixel size, and rasterises a character the first time it is asked for. Later requests
 * come from its map.
 */
#include "platform/ui/font.h"

#if !defined(__EMSCRIPTEN__)  // the browser build packs the fallback face at its usual place
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/services/log.h"
#include "platform/ui/utf8.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace rr {

struct Font::Impl {
  // `info` points into these bytes, so they must stay unchanged for as long as it is used.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float unitScale = 1;  // font units to pixels at a pixel size of 1
  int ascent = 0, descent = 0, gap = 0;
  int replacement = 0;

  // Index 0 is the font's own missing glyph. It is still returned when no replacement was found
  // either.
  int GlyphIndex(char32_t c) const {
    int index = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
    return index != 0 ? index : replacement;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  auto impl = std::make_unique<Impl>();
  impl->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // 32 MiB, checked once the file has been read. A file that cannot be opened leaves the data
  // empty and fails the same way, before the parser touches it.
  constexpr std::size_t kMaxFontBytes = 32u << 20;
  if (impl->data.empty() || impl->data.size() > kMaxFontBytes ||
      stbtt_GetFontOffsetForIndex(impl->data.data(), 0) < 0 ||
      !stbtt_InitFont(&impl->info, impl->data.data(), 0)) {
    Log("rigrally: cannot read the font " + path + "; texts are not drawn");
    return nullptr;
  }
  // The scale is 1 / (ascent - descent): with 1900 and -500 it is 1/2400, so an advance of 1200
  // units measures 0.5, or 12 pixels at size 24.
  impl->unitScale = stbtt_ScaleForPixelHeight(&impl->info, 1.0f);
  stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->gap);
  impl->replacement = stbtt_FindGlyphIndex(&impl->info, static_cast<int>(kReplacementCharacter));
  if (impl->replacement == 0) impl->replacement = stbtt_FindGlyphIndex(&impl->info, '?');
  return std::shared_ptr<Font>(new Font(std::move(impl)));
}

namespace {

constexpr const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

#if !defined(__EMSCRIPTEN__)
// The file of the best match for `pattern` in `config`, when it is an outline this reader takes.
std::string MatchFile(FcConfig* config, FcPattern* pattern) {
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string file;
  FcChar8* path = nullptr;
  FcChar8* format = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
      FcPatternGetString(match, FC_FONTFORMAT, 0, &format) == FcResultMatch) {
    const char* f = reinterpret_cast<const char*>(format);
    if (std::strcmp(f, "TrueType") == 0 || std::strcmp(f, "CFF") == 0)
      file = reinterpret_cast<const char*>(path);
  }
  // The match owns the path and format strings, so the path is copied into `file` before this.
  if (match) FcPatternDestroy(match);
  return file;
}

#endif
}  // namespace

std::string Font::FindDefaultFile() {
#if defined(__EMSCRIPTEN__)
  return kFallbackFont;
#else
  // A configuration of its own, dropped again: nothing of fontconfig stays behind in the process.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::string file;
  if (FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold"))) {
    file = MatchFile(config, pattern);
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return file;
#endif
}

std::shared_ptr<Font> Font::LoadDefault() {
  // Weak, so the font is freed with its last user and read again on the next call. The path search
  // below runs once per process.
  static std::weak_ptr<Font> cached;
  if (auto font = cached.lock()) return font;
  static const std::string found = FindDefaultFile();
  std::shared_ptr<Font> font;
  // Skips the fallback path here so that a failing file is not tried twice.
  if (!found.empty() && found != kFallbackFont) font = LoadFile(found);
  if (!font) font = LoadFile(kFallbackFont);
  cached = font;
  return font;
}

float Font::Advance(char32_t c) const {
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&impl_->info, impl_->GlyphIndex(c), &advance, &bearing);
  return static_cast<float>(advance) * impl_->unitScale;
}
float Font::Ascent() const {
  return static_cast<float>(impl_->ascent) * impl_->unitScale;
}
float Font::LineGap() const {
  // The descent is negative below the baseline, so subtracting it adds to the height.
  return static_cast<float>(impl_->ascent - impl_->descent + impl_->gap) * impl_->unitScale;
}

int FontAtlas::SideFor(int pixelSize) {
  // Doubles until 16 pixel sizes fit across: 16 stays at 256, 20 needs 320 and gets 512, and
  // anything above 32 gets 1024.
  int side = 256;
  while (side < kSize && side < 16 * pixelSize) side *= 2;
  return side;
}

FontAtlas::FontAtlas(std::shared_ptr<Font> font, int pixelSize)
    : font_(std::move(font)),
      pixelSize_(pixelSize),
      side_(SideFor(pixelSize)),
      pixels_(static_cast<std::size_t>(side_) * side_, 0) {}

const Glyph& FontAtlas::Get(char32_t c) {
  // Map entries do not move, so a returned reference stays valid while more glyphs are added.
  if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
  const Font::Impl& f = *font_->impl_;
  const int index = f.GlyphIndex(c);
  const float scale = f.unitScale * static_cast<float>(pixelSize_);
  int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphHMetrics(&f.info, index, &advance, &bearing);
  stbtt_GetGlyphBitmapBox(&f.info, index, scale, scale, &x0, &y0, &x1, &y1);
  Glyph g;
  g.advance = static_cast<float>(advance) * scale;
  const int w = x1 - x0, h = y1 - y0;
  // A blank glyph such as a space, or one too big for the bitmap, keeps its advance but gets no
  // pixels, and does not mark the atlas full.
  if (w > 0 && h > 0 && w < side_ - 2 && h < side_ - 2) {
    // Glyphs sit on shelves with one empty pixel between them. With a side of 256, a pen at 240
    // and a width of 20, 261 passes the edge, so a new shelf starts below the tallest glyph of
    // this one.
    if (penX_ + w + 1 >= side_) {  // next shelf
      penX_ = 1;
      penY_ += rowHeight_ + 1;
      rowHeight_ = 0;
    }
    if (penY_ + h + 1 < side_) {
      stbtt_MakeGlyphBitmap(&f.info, &pixels_[static_cast<std::size_t>(penY_) * side_ + penX_], w,
                            h, side_, scale, scale, index);
      g.x0 = static_cast<float>(x0), g.y0 = static_cast<float>(y0);
      g.width = static_cast<float>(w), g.height = static_cast<float>(h);
      const float inv = 1.0f / static_cast<float>(side_);
      g.u0 = static_cast<float>(penX_) * inv, g.v0 = static_cast<float>(penY_) * inv;
      g.u1 = static_cast<float>(penX_ + w) * inv, g.v1 = static_cast<float>(penY_ + h) * inv;
      penX_ += w + 1;
      rowHeight_ = std::max(rowHeight_, h);
      dirty = true;
    } else {
      // The blank result is cached too, so this character stays empty in this atlas while its
      // advance still spaces the text.
      full_ = true;  // drawn as an empty space; the renderer starts a fresh atlas
    }
  }
  return glyphs_.emplace(c, g).first->second;
}

}  // namespace rr
