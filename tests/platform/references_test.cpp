// Checked references: Ref<T> converts as the pointer does, RefCast checks the target's type,
// and CallLater takes only this component's own methods.
#include <gtest/gtest.h>

#include <type_traits>

#include "platform/engine.h"
#include "platform/objects/object.h"
#include "platform/services/log.h"
#include "support/harness.h"

namespace rr {
namespace {

struct Cargo : Component {
  void Load() { ++loads; }
  int loads = 0;
};
struct Fragile : Cargo {
  void Wrap() { ++wraps; }
  int wraps = 0;
};
struct Winch : Component {
  // A larger object than Cargo: a call on the wrong type would write past a Cargo.
  void Pull() { pulls[7] = 1; }
  int pulls[8] = {};
};
struct Unrelated {
  void Method() {}
};

// Up the class tree implicitly, never down it or across.
static_assert(std::is_convertible_v<Ref<Fragile>, Ref<Cargo>>);
static_assert(std::is_convertible_v<Ref<Fragile>, Ref<Component>>);
static_assert(!std::is_convertible_v<Ref<Cargo>, Ref<Fragile>>);
static_assert(!std::is_constructible_v<Ref<Fragile>, Ref<Cargo>>);
static_assert(!std::is_constructible_v<Ref<Winch>, Ref<Cargo>>);
static_assert(!std::is_constructible_v<Ref<SceneObject>, Ref<Component>>);

// CallLater compiles only for methods of a component class.
template <class C, class M>
concept CanInvoke = requires(C& c, M m) {
  c.CallLater(m, 0.0f);
};
static_assert(CanInvoke<Cargo, void (Cargo::*)()>);
static_assert(!CanInvoke<Cargo, void (Unrelated::*)()>);

TEST(CheckedRef, RefCastGivesTheTargetOnlyWhenItIsOfThatType) {
  test::Harness h;
  SceneObject& o = h.scene().CreateObject("Crate");
  Ref<Cargo> plain = &o.Add<Cargo>();
  Ref<Cargo> fragile = &o.Add<Fragile>();

  EXPECT_EQ(RefCast<Fragile>(fragile).get(), static_cast<Fragile*>(fragile.get()));
  EXPECT_FALSE(RefCast<Fragile>(plain)) << "a Cargo that is not Fragile";
  EXPECT_FALSE(RefCast<Winch>(Ref<Component>(plain)));
  EXPECT_EQ(RefCast<Cargo>(Ref<Component>(plain)).get(), plain.get());
  EXPECT_FALSE(RefCast<Fragile>(Ref<Cargo>{}));

  Ref<Fragile> cast = RefCast<Fragile>(fragile);
  Remove(o);
  h.Frame();
  EXPECT_FALSE(cast) << "a cast reference reads empty with its target too";
}

TEST(CheckedRef, CallLaterRefusesAMethodOfAnotherComponentClass) {
  test::Harness h;
  SceneObject& o = h.scene().CreateObject("Crate");
  Cargo& cargo = o.Add<Cargo>();
  Fragile& fragile = o.Add<Fragile>();
  LogCapture log;

  cargo.CallLater(&Cargo::Load, 0);
  fragile.CallLater(&Cargo::Load, 0);  // a base class's method is the component's own
  cargo.CallLater(&Fragile::Wrap, 0);  // a Cargo is not a Fragile
  h.Frame();
  EXPECT_EQ(cargo.loads, 1);
  EXPECT_EQ(fragile.loads, 1);
  EXPECT_EQ(fragile.wraps, 0);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0],
            "CallLater refused on Crate: the method belongs to another component class");
}

}  // namespace
}  // namespace rr
