// Label text: any bytes become valid UTF-8, and a text too wide for its label is cut.
#include "platform/ui/text_fit.h"

#include <gtest/gtest.h>

#include "platform/services/input.h"
#include "platform/ui/widgets.h"
#include "support/harness.h"

namespace rr {
namespace {

// U+FFFD, the replacement character, as its three UTF-8 bytes.
const std::string kFFFD = "\xEF\xBF\xBD";

TEST(ValidUtf8, KeepsGoodTextAndReplacesEachBadSequence) {
  struct Case {
    std::string in, out;
  };
  // A sequence that starts well and breaks off gives one replacement, as \xE2\x82 before the z
  // does. Bytes that cannot belong to a valid character are replaced one by one: \xED may not be
  // followed by \xA0, so the surrogate gives three. The case with a zero byte passes its length,
  // since the literal would otherwise end at the zero.
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"Zoë 🚚 ✓", "Zoë 🚚 ✓"},
      {"\x80", kFFFD},                                      // stray continuation byte
      {"a\xC3", "a" + kFFFD},                               // cut-off two-byte character
      {"\xC0\xAF", kFFFD + kFFFD},                          // overlong slash
      {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},              // surrogate
      {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // above U+10FFFF
      {"\xE2\x82z", kFFFD + "z"},                           // cut-off three-byte character
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
}

TEST(FitToWidth, CutsWithAnEllipsisOnlyWhenTheTextIsTooWide) {
  EXPECT_EQ(FitToWidth("Ann", 200, 26), "Ann");
  const std::string cut = FitToWidth("WWWWWWWWWWWWWWWW", 200, 26);
  EXPECT_TRUE(cut.ends_with("\xE2\x80\xA6"));
  // Adds up the advances of all characters, the ellipsis included, at size 26: the cut must leave
  // room for the ellipsis too.
  float width = 0;
  for (char32_t c : CodePoints(cut)) width += GlyphAdvance(c) * 26;
  EXPECT_LE(width, 200);
  // Narrow enough to need no cut, yet still repaired: the repair does not depend on the width.
  EXPECT_EQ(FitToWidth("\xFF", 200, 26), kFFFD);
  EXPECT_EQ(FitToWidth("anything", 1, 26), "");  // not even the ellipsis fits
}

TEST(TextFieldTyping, KeysPastTheLimitAreIgnoredAndBadBytesArriveAsReplacements) {
  test::Harness h;
  SceneObject& object = h.scene().CreateObject("Field");
  auto& field = object.Add<TextField>();
  // Counted in characters, not bytes: a, b, the replacement and the truck make 4, though they take
  // 2 + 3 + 4 = 9 bytes.
  field.maxCharacters = 4;
  h.scene().Activate();
  EXPECT_TRUE(TypeIntoTextFieldNamed("Field", "ab"));
  // Still true although x, y and z are dropped: the result tells that the field took the typing,
  // not that everything fitted.
  EXPECT_TRUE(TypeIntoTextFieldNamed("Field", "\xFF🚚xyz"));
  EXPECT_EQ(field.text(), "ab" + kFFFD + "🚚");
  EXPECT_FALSE(TypeIntoTextFieldNamed("Nothing", "a"));
  field.interactable = false;
  EXPECT_FALSE(field.Type("c"));
  // Typing is refused for a name that is not found, a field that is not interactable and, here, an
  // object that is hidden.
  object.SetActive(false);
  EXPECT_FALSE(TypeIntoTextFieldNamed("Field", "a"));
}

TEST(TextFieldTyping, TheKeyboardGoesToTheFieldLastPressedAndBackspaceErasesACharacter) {
  test::Harness h;
  SceneObject& object = h.scene().CreateObject("Field");
  auto& rect = object.Add<UiBox>();
  rect.size = {200, 50, 0};  // centred on the canvas
  auto& field = object.Add<TextField>();
  h.scene().Activate();
  // With no field focused the text is dropped, not kept for the field that gets the focus later.
  TypeIntoFocusedField("lost");
  EXPECT_EQ(field.text(), "");
  // The canvas centre, inside the 200 by 50 box. Press and release each get their own frame.
  Input::SetPointer({640, 360, 0}, true);
  h.Frame();
  Input::SetPointer({640, 360, 0}, false);
  h.Frame();
  ASSERT_TRUE(field.focused());
  TypeIntoFocusedField("Zoë");
  // Takes away the whole ë, which is two bytes, and leaves "Zo" for the next typing to complete.
  EraseInFocusedField();
  TypeIntoFocusedField("e!");
  EXPECT_EQ(field.text(), "Zoe!");
  Input::SetPointer({10, 10, 0}, true);  // a press elsewhere drops the focus
  h.Frame();
  TypeIntoFocusedField("x");
  EXPECT_EQ(field.text(), "Zoe!");
  object.SetActive(false);
  // Set while the object is hidden, because it acts when the object is shown; no press is needed
  // then.
  field.focusOnShow = true;
  object.SetActive(true);
  EXPECT_TRUE(field.focused());
}

}  // namespace
}  // namespace rr
