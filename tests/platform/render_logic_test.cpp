// The renderer's pure parts: UTF-8 decoding, fitting text into its box, the animator tweens, the
// letterbox and its pointer mapping, slider positions, particles, the vertices the GPU copy of a
// mesh shares, the mipmap chain of a texture.
#include <gtest/gtest.h>

#include "content/track/track_mesh.h"
#include "platform/render/gl_util.h"
#include "platform/render/letterbox.h"
#include "platform/render/mesh_weld.h"
#include "platform/render/particles.h"
#include "platform/ui/font.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/tween.h"
#include "platform/ui/utf8.h"
#include "platform/ui/widget_input.h"
#include "support/harness.h"

namespace rr {
namespace {

constexpr char32_t kBad = kReplacementCharacter;

// A sequence that starts with a multi-byte lead costs one replacement for all its bytes, even when
// it is overlong, a surrogate or out of range, while 0xff and 0xfe start nothing and cost one
// each. A broken sequence must not swallow the byte that ends it: in "\xe2(x" the bracket
// survives.
TEST(Utf8, DecodesGoodTextAndReadsEachBrokenSequenceAsOneReplacement) {
  const struct {
    const char* name;
    std::string bytes;
    std::u32string expected;
  } cases[] = {
      {"ascii", "Go!", U"Go!"},
      {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x9a\x9a",
       U"\u00e9\u20ac\U0001F69A"},
      {"stray continuation", "a\x80z", U"a\uFFFDz"},
      {"cut at the end", "ok\xe2\x82", U"ok\uFFFD"},
      {"cut before ascii", "\xe2(x", U"\uFFFD(x"},
      {"overlong slash", "\xc0\xaf", U"\uFFFD"},
      {"surrogate", "\xed\xa0\x80", U"\uFFFD"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", U"\uFFFD"},
      {"invalid lead bytes", "\xff\xfe", U"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = DecodeUtf8(c.bytes);
    EXPECT_EQ(std::u32string(decoded.begin(), decoded.end()), c.expected);
  }
  // The table spells U+FFFD out while the layout test below uses kBad, and this ties the two
  // together.
  EXPECT_EQ(kBad, 0xFFFDu);
}

// The four characters take 1, 2, 3 and 4 bytes, so each encoded length is written once and removed
// once. Removing a single byte instead would leave a broken sequence at the end of the string.
TEST(Utf8, EncodingRoundTripsAndBackspaceTakesAWholeCharacter) {
  std::string s;
  for (char32_t c : {U'A', U'\u00e9', U'\u20ac', U'\U0001F69A'}) AppendUtf8(s, c);
  const auto back = DecodeUtf8(s);
  EXPECT_EQ(std::u32string(back.begin(), back.end()), U"A\u00e9\u20ac\U0001F69A");
  PopLastUtf8Character(s);
  EXPECT_EQ(s, "A\xc3\xa9\xe2\x82\xac");
  PopLastUtf8Character(s);
  PopLastUtf8Character(s);
  EXPECT_EQ(s, "A");
  PopLastUtf8Character(s);
  PopLastUtf8Character(s);  // nothing left: no harm
  EXPECT_EQ(s, "");
}

// Every character half as wide as the font size; lines 1.2 font sizes apart.
const TextMetrics kMetrics{[](char32_t) { return 0.5f; }, 1.2f};

TEST(TextLayout, TextStaysInsideItsBoxByWrappingShrinkingAndCutting) {
  const struct {
    const char* name;
    const char* text;
    float size, width, height;
    float scale;
    std::size_t lines;
    bool cut;
  } cases[] = {
      {"fits", "HELLO", 20, 200, 30, 1, 1, false},
      {"a little long: shrinks", "ABCDEFGHIJ", 20, 90, 30, 0.9f, 1, false},
      {"far too long for one line: cut", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20, 100, 30, 0.6f, 1, true},
      {"room for lines: wraps", "ONE TWO THREE", 20, 90, 80, 1, 2, false},
      {"explicit breaks", "A\nB\nC", 10, 100, 40, 1, 3, false},
      {"too many lines: last one cut", "A\nB\nC\nD\nE\nF", 20, 100, 30, 0.6f, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TextLayout layout = LayoutText(c.text, c.size, c.width, c.height, kMetrics);
    EXPECT_FLOAT_EQ(layout.scale, c.scale);
    EXPECT_EQ(layout.lines.size(), c.lines);
    EXPECT_EQ(layout.cut, c.cut);
    // Widths are measured at the shrunken size. The small allowance is for rounding, as the
    // shrunken line fills its box exactly.
    for (const auto& line : layout.lines)
      EXPECT_LE(LineWidth(line, c.size * layout.scale, kMetrics), c.width + 1e-3f);
    // The ellipsis takes part in the width check above, so a cut line has to make room for it.
    if (c.cut) {
      EXPECT_EQ(layout.lines.back().back(), kEllipsis);
    }
  }
}

TEST(TextLayout, BrokenBytesAndEmptyBoxesNeverFail) {
  const TextLayout broken = LayoutText("\xff\xfe\xfd", 20, 200, 30, kMetrics);
  ASSERT_EQ(broken.lines.size(), 1u);
  EXPECT_EQ(broken.lines[0], (std::vector<char32_t>{kBad, kBad, kBad}));
  // A box with no width or a negative height gives no lines at all, not even an ellipsis.
  EXPECT_TRUE(LayoutText("text", 20, 0, 30, kMetrics).lines.empty());
  EXPECT_TRUE(LayoutText("text", 20, 100, -5, kMetrics).lines.empty());
}

// The state names the menus play, with the wait their panel gets before it is hidden.
TEST(Tween, EveryPanelStateHasALookAndExitsFinishWithinTheirWait) {
  // The wait is an upper limit for an exit's duration: a longer tween would still be visible when
  // its panel is hidden. A new state needs a row here to be covered by these checks.
  const struct {
    const char* state;
    float wait;  // 0: an entry or a refusal, which ends at the panel's own pose
    bool exit;
  } cases[] = {
      {"MenuIn", 0, false},
      {"MenuOut", 0.4f, true},
      {"MapSelectIn", 0, false},
      {"MapSelectOut", 0.4f, true},
      {"LevelSelectIn", 0, false},
      {"LevelSelectOut", 0.5f, true},
      {"TruckSelectionIn", 0, false},
      {"TruckSelectionOut", 0.7f, true},
      {"SettingsIn", 0, false},
      {"SettingsOut", 0.4f, true},
      {"UserProfileIn", 0, false},
      {"UserProfileOut", 0.4f, true},
      {"UnlockTruckNotifyIn", 0, false},
      {"RewardedIn", 0, false},
      {"RewardedOut", 0.5f, true},
      {"PlayerSelcCompoOut", 0.4f, true},
      {"LowCoinsAnim", 0, false},
      {"EmptyNameAnim", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    const TweenStyle style = TweenFor(c.state);
    ASSERT_NE(style.kind, TweenKind::None);
    // Comparing the start with the halfway pose catches a state that has a style but stands still.
    EXPECT_NE(EvaluateTween(style, 0), EvaluateTween(style, style.duration * 0.5f)) << "it moves";
    if (c.exit) {
      EXPECT_LE(style.duration, c.wait);
      EXPECT_EQ(EvaluateTween(style, c.wait).alpha, 0) << "gone before the panel is hidden";
    } else {
      EXPECT_LE(style.duration, 0.5f);
      EXPECT_EQ(EvaluateTween(style, style.duration), TweenPose{}) << "ends at rest";
      // Long after its end an entry must still hold the rest pose, so the time has to be clamped
      // and not wrapped round.
      EXPECT_EQ(EvaluateTween(style, 30), TweenPose{});
    }
  }
  // An unknown or empty state name gives the rest pose from the first moment, so such a panel is
  // drawn as it stands.
  EXPECT_EQ(EvaluateTween("SomeOtherState", 0.1f), TweenPose{});
  EXPECT_EQ(EvaluateTween("", 0), TweenPose{});
}

// The scale is the smaller of width / 1280 and height / 720, and the rest is split into two equal
// bars. For 800 x 600 that is min(0.625, 0.833) = 0.625, giving a picture 450 high with (600 -
// 450) / 2 = 75 below and above. A viewport's y counts up from the window's bottom while the
// pointer's counts down from its top, which is why the corners below are converted with c.h - v.y.
TEST(Letterbox, KeepsTheCanvasSixteenByNineAndMapsThePointerBack) {
  const struct {
    int w, h;
    Viewport expected;
  } cases[] = {
      {1280, 720, {0, 0, 1280, 720, 1}},
      {800, 600, {0, 75, 800, 450, 0.625f}},
      {2560, 1080, {320, 0, 1920, 1080, 1.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const Viewport v = LetterboxViewport(c.w, c.h);
    EXPECT_EQ(v.x, c.expected.x);
    EXPECT_EQ(v.y, c.expected.y);
    EXPECT_EQ(v.width, c.expected.width);
    EXPECT_EQ(v.height, c.expected.height);
    EXPECT_FLOAT_EQ(v.scale, c.expected.scale);
    // The picture's top-left corner is the canvas's (0, 720); its bottom-right is (1280, 0).
    const Vector3 topLeft =
        WindowToCanvas(v, c.h, static_cast<float>(v.x), static_cast<float>(c.h - v.y - v.height));
    EXPECT_NEAR(topLeft.x, 0, 1e-3);
    EXPECT_NEAR(topLeft.y, 720, 1e-3);
    const Vector3 bottomRight =
        WindowToCanvas(v, c.h, static_cast<float>(v.x + v.width), static_cast<float>(c.h - v.y));
    EXPECT_NEAR(bottomRight.x, 1280, 1e-3);
    EXPECT_NEAR(bottomRight.y, 0, 1e-3);
  }
  // On the bar above the picture: off the canvas, so it touches nothing.
  const Viewport v = LetterboxViewport(800, 600);
  // The pointer is 10 from the top, so 590 from the bottom, and (590 - 75) / 0.625 = 824 lies
  // above the canvas's top edge at 720. The mapping does not clamp, which is how callers can tell
  // a bar from the picture.
  EXPECT_GT(WindowToCanvas(v, 600, 400, 10).y, 720);
  // A window without any area gives an empty viewport.
  EXPECT_EQ(LetterboxViewport(0, 0).width, 0);
}

// Drives widgets through the static WidgetInput, whose focus and grab outlast a single test unless
// they are reset.
class WidgetInputTest : public ::testing::Test {
 protected:
  // TearDown runs before the fixture's members are destroyed, so WidgetInput lets go of its
  // widgets while the harness and its scene still exist.
  void TearDown() override { WidgetInput::Reset(); }
  template <class T>
  T& Widget(const char* name, Vector3 at, Vector3 size) {
    // With no parent, the offset counts from the centre of the 1280 x 720 canvas, so {0, 0, 0}
    // puts a widget's middle at (640, 360).
    SceneObject& o = h.scene().CreateObject(name);
    auto& rect = o.Add<UiBox>();
    rect.offset = at;
    rect.size = size;
    return o.Add<T>();
  }
  // One step of pointer input: the state is set, a frame runs, and only then do the widgets hear
  // of it. Passing down = true in successive calls is a held drag, so a new press needs a call
  // with false in between.
  void PointerFrame(Vector3 at, bool down) {
    Input::SetPointer(at, down);
    h.Frame();
    WidgetInput::DispatchPointer();
  }
  test::Harness h;
};

TEST_F(WidgetInputTest, ASliderFollowsThePointerItWasGrabbedWith) {
  auto& slider = Widget<Slider>("Volume", {0, 0, 0}, {400, 40, 0});  // x 440..840, y 340..380
  std::vector<float> heard;
  slider.OnValueChanged([&](float v) { heard.push_back(v); });
  h.scene().Activate();
  // The slider starts at x = 440 and is 400 wide, so the press gives (540 - 440) / 400 = 0.25.
  PointerFrame({540, 360, 0}, true);
  EXPECT_FLOAT_EQ(slider.value(), 0.25f);
  PointerFrame({2000, 100, 0}, true);  // dragged past the end, off the slider
  EXPECT_FLOAT_EQ(slider.value(), 1);
  // Ends the grab. Without this release the next call would count as more of the same drag.
  PointerFrame({2000, 100, 0}, false);
  // x = 440 is the slider's left end, so a grab that outlived the release would show up as a value
  // of 0.
  PointerFrame({440, 100, 0}, true);  // a press elsewhere does not move it
  EXPECT_FLOAT_EQ(slider.value(), 1);
  // Listeners hear one call for each change, and neither the release nor the press elsewhere adds
  // one.
  EXPECT_EQ(heard, (std::vector<float>{0.25f, 1}));
}

// The limit counts characters, not bytes: the first text is four characters in seven bytes, which
// leaves room for just the "r" of the second.
TEST_F(WidgetInputTest, TypingGoesToTheFocusedFieldUpToItsLimit) {
  auto& field = Widget<TextField>("Nickname", {0, 0, 0}, {300, 60, 0});
  field.maxCharacters = 5;
  h.scene().Activate();
  WidgetInput::TypeText("ignored");  // nothing has the focus yet
  EXPECT_EQ(field.text(), "");
  PointerFrame({640, 360, 0}, true);
  ASSERT_EQ(WidgetInput::focused(), &field);
  WidgetInput::TypeText("J\xc3\xa9r\xff");
  EXPECT_EQ(field.text(), "J\xc3\xa9r\xef\xbf\xbd") << "a broken byte arrives as U+FFFD";
  WidgetInput::TypeText("rysomemore");
  EXPECT_EQ(field.text(), "J\xc3\xa9r\xef\xbf\xbdr") << "cut at five characters";
  // The two steps take the "r" and then all three bytes of the replacement character.
  WidgetInput::Backspace();
  WidgetInput::Backspace();
  EXPECT_EQ(field.text(), "J\xc3\xa9r");
  // The button has to come up first so that the next call is a fresh press and not a drag out of
  // the field.
  PointerFrame({640, 360, 0}, false);
  PointerFrame({100, 100, 0}, true);  // a press elsewhere takes the focus away
  EXPECT_EQ(WidgetInput::focused(), nullptr);
}

// Particles belong to the field and not to the system that emitted them, so they stay in the air
// when the system's object is removed. The counts follow from the settings: a burst of 40, then 50
// per second * 0.1 s = 5 more.
TEST(Particles, BurstsLiveTheirLifetimeAndOutliveTheirSystemOnlyUntilThen) {
  test::Harness h;
  SceneObject& o = h.scene().CreateObject("Fireworks");
  auto& system = o.Add<ParticleSystem>();
  system.burstCount = 40;
  system.lifetime = 1;
  h.scene().Activate();
  ParticleField field;
  system.Play();
  field.Step(0.1f);
  EXPECT_EQ(field.ParticleCount(), 40u);
  system.emissionRate = 50;
  field.Step(0.1f);
  EXPECT_EQ(field.ParticleCount(), 45u) << "the stream adds rate x time";
  Remove(o);
  // The removal takes effect in a frame, so one has to run before the field is stepped again.
  h.Frame();
  // The burst is at most 0.7 s old after this step, still within its lifetime of 1. The next step
  // of 1.5 s takes even the youngest particle past it.
  field.Step(0.5f);
  EXPECT_GT(field.ParticleCount(), 0u) << "sparks in the air fade out on their own";
  field.Step(1.5f);
  EXPECT_EQ(field.ParticleCount(), 0u);
  // An emitter that has lost its system may stay for the step in which its last particle dies, but
  // must be gone after the following one.
  EXPECT_TRUE(field.emitters().size() <= 1);
  field.Step(0.1f);
  EXPECT_TRUE(field.emitters().empty());
}

// Each triangle's corners as points: what welding must keep.
std::vector<Vector3> Corners(const Mesh& m) {
  std::vector<Vector3> out;
  for (std::uint32_t i : m.indices) out.push_back(m.positions[i]);
  return out;
}

// Two quads of four vertices share the edge at z = 1. Welding that edge turns 8 vertices into 6,
// which is allowed only when the colours match and the normals nearly agree.
TEST(MeshWeld, SharesRepeatedCornersButKeepsEdgesColoursAndTriangles) {
  const Color grey{0.5f, 0.5f, 0.5f, 1}, red{0.9f, 0.1f, 0.1f, 1};
  const Vector3 up = Vector3::Up();
  const float tilt = 0.5f * 3.14159265f / 180;  // a second quad turned 0.5 degrees
  const float bend = 5 * 3.14159265f / 180;     // and one turned 5 degrees
  const struct {
    const char* name;
    float secondAngle;
    Color secondColor;
    std::size_t vertices;
  } cases[] = {
      {"flat strip: the shared edge is one pair of vertices", 0, grey, 6},
      {"half a degree: still shared, the normal averaged", tilt, grey, 6},
      {"five degrees: a crease, kept", bend, grey, 8},
      {"another colour: kept", 0, red, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh m;
    level::MeshBuilder b(m);
    b.Quad({0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, up, grey);
    // The second quad is hinged on the shared edge and its far side swings up along a unit circle,
    // so the edge's positions coincide at every angle and only the normals differ.
    const float y = std::sin(c.secondAngle), z = 1 + std::cos(c.secondAngle);
    b.Quad({0, 0, 1}, {1, 0, 1}, {1, y, z}, {0, y, z}, up, c.secondColor);
    const Mesh welded = WeldVertices(m);
    EXPECT_EQ(welded.positions.size(), c.vertices);
    // Compared exactly and in index order: welding may renumber vertices but not move a corner,
    // reorder triangles or turn one round.
    EXPECT_EQ(Corners(welded), Corners(m));
    ASSERT_TRUE(welded.Valid());
    for (const Vector3& n : welded.normals) {
      // Averaging two normals shortens the result, so it has to be brought back to unit length.
      // Even the 5 degree quad passes the next check, as cos 5 is about 0.996.
      EXPECT_NEAR(n.Length(), 1, 1e-5f);
      EXPECT_GT(n.y, 0.99f);
    }
  }

  // A box: every corner is three faces at right angles, nothing is shared.
  Mesh box;
  level::MeshBuilder(box).UprightBox({0, 0, 0}, 30, {2, 1, 3}, grey);
  EXPECT_EQ(WeldVertices(box).positions.size(), box.positions.size());
  // A cone's base is one flat colour: its fan of 8 shares the centre and the rim (24 corners
  // become 9, or 10 where the circle's last point lands a rounding error from its first).
  Mesh cone;
  level::MeshBuilder(cone).Cone({0, 0, 0}, 2, 3, 8, grey);
  const Mesh weldedCone = WeldVertices(cone);
  EXPECT_EQ(Corners(weldedCone), Corners(cone));
  // An upper bound only, because the cone's sloping side may share vertices too and lower the
  // count further.
  EXPECT_LE(weldedCone.positions.size(), cone.positions.size() - 24 + 10);
}

// The list leaves out the full-size level, so a 1 x 1 texture gives an empty one. Each level is
// averaged from the rounded bytes of the level before: in the 4 x 2 case the blocks give 75 and
// 113.75, stored as 114, and their mean of 94.5 rounds to 95. Averaging all eight texels directly
// would give 94.375 and so 94.
TEST(Mipmaps, EachLevelHalvesDownToOneTexelAndAveragesWhatItCovers) {
  // One channel of each texel, the other three alike; rows as given.
  const auto texture = [](int w, int h, std::vector<int> values) {
    std::vector<std::uint8_t> rgba;
    for (int v : values)
      for (int k = 0; k < 4; ++k) rgba.push_back(static_cast<std::uint8_t>(v));
    EXPECT_EQ(rgba.size(), static_cast<std::size_t>(w * h * 4));
    return rgba;
  };
  // In the 3 x 3 case the last row and column are dropped, so only 10, 20, 30 and 40 count and the
  // 90s would show up if they were read.
  const struct {
    const char* name;
    int width, height;
    std::vector<int> texels;
    std::vector<std::pair<int, int>> sizes;  // of each smaller level
    std::vector<int> firstTexels;            // of each smaller level
  } cases[] = {
      {"one texel: nothing smaller", 1, 1, {7}, {}, {}},
      {"4 x 2", 4, 2, {0, 100, 200, 255, 100, 100, 0, 0}, {{2, 1}, {1, 1}}, {75, 95}},
      {"odd sides round down", 3, 3, {10, 20, 90, 30, 40, 90, 90, 90, 90}, {{1, 1}}, {25}},
      {"one column: the other side stops at 1", 1, 4, {0, 40, 80, 120}, {{1, 2}, {1, 1}}, {20, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TextureLevel> levels =
        MipmapLevels(c.width, c.height, texture(c.width, c.height, c.texels));
    ASSERT_EQ(levels.size(), c.sizes.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
      EXPECT_EQ(levels[i].width, c.sizes[i].first);
      EXPECT_EQ(levels[i].height, c.sizes[i].second);
      ASSERT_EQ(levels[i].rgba.size(),
                static_cast<std::size_t>(levels[i].width) * levels[i].height * 4);
      EXPECT_EQ(levels[i].rgba[0], c.firstTexels[i]);
      EXPECT_EQ(levels[i].rgba[3], c.firstTexels[i]) << "alpha is averaged like the colours";
    }
  }
}

// An atlas holds one font size, and its side is chosen from that size before any glyph is known.
// The test therefore asks for a fixed set of 101 characters at each size and checks that the
// chosen side was enough.
TEST(FontAtlas, SmallSizesGetSmallBitmapsThatStillHoldTheWholeCharacterSet) {
  std::shared_ptr<Font> font = Font::LoadDefault();
  ASSERT_TRUE(font);
  EXPECT_LT(FontAtlas::SideFor(20), FontAtlas::SideFor(60));
  for (int size : {6, 16, 26, 40, 64, 100, 160}) {
    SCOPED_TRACE(size);
    FontAtlas atlas(font, size);
    EXPECT_EQ(atlas.side(), FontAtlas::SideFor(size));
    EXPECT_LE(atlas.side(), FontAtlas::kSize);
    EXPECT_EQ(atlas.pixels().size(), static_cast<std::size_t>(atlas.side()) * atlas.side());
    std::u32string all;
    for (char32_t c = 0x20; c < 0x7f; ++c) all += c;
    all += U"\u00e9\u00fc\u00df\u00c4\u2605\u00d7";  // accents, the star, the times sign
    for (char32_t c : all) {
      const Glyph& g = atlas.Get(c);
      // Texture coordinates are fractions of the atlas's side, so a value above 1 would mean a
      // glyph reaching past the bitmap.
      EXPECT_LE(g.u1, 1.0f);
      EXPECT_LE(g.v1, 1.0f);
    }
    // Means something only after the loop above, since it is the Get calls that put glyphs into
    // the atlas.
    EXPECT_FALSE(atlas.full()) << "side " << atlas.side();
    EXPECT_GT(atlas.Get(U'W').width, 0) << "a glyph with ink has its bitmap";
  }
}

}  // namespace
}  // namespace rr
