// Weak references, finding objects, templates and the transform hierarchy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/engine_test_kit.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/resources.h"
#include "support/harness.h"

namespace rr {
namespace {

using test::ScopedScene;

struct Cargo : Component {};
struct Fragile : Cargo {};

MATCHER_P2(Near, expected, tolerance, "") {
  return Distance(arg, expected) <= tolerance;
}

TEST(EngineRef, ReadsEmptyOnceItsTargetIsDestroyed) {
  test::Harness h;
  GameObject& crate = h.scene().CreateObject("Crate");
  GameObject& lid = h.scene().CreateObject("Lid", &crate);
  Ref<GameObject> crateRef = &crate, lidRef = &lid;
  Ref<Fragile> fragile = &lid.AddComponent<Fragile>();
  Ref<Cargo> asBase = fragile;
  Ref<Component> unset;

  Destroy(crate);
  ASSERT_TRUE(crateRef && fragile && asBase) << "destruction waits for the end of the frame";
  EXPECT_EQ(asBase.get(), fragile.get());
  h.Frame();
  EXPECT_FALSE(crateRef);
  EXPECT_FALSE(lidRef);
  EXPECT_FALSE(fragile);
  EXPECT_FALSE(asBase);
  EXPECT_EQ(fragile.get(), nullptr);
  EXPECT_FALSE(unset);
}

TEST(EngineRef, ReadsEmptyOnceItsSceneIsReplaced) {
  test::Harness h;
  Ref<Cargo> cargo;
  ScopedScene yard(40,
                   [&cargo](Scene& s) { cargo = &s.CreateObject("Crate").AddComponent<Cargo>(); });
  ScopedScene empty(41, [](Scene&) {});
  h.engine().StartScene(40);
  ASSERT_TRUE(cargo);
  SceneManager::LoadScene(41);
  h.Frame();
  h.Frame();
  ASSERT_EQ(h.scene().buildIndex(), 41);
  EXPECT_FALSE(cargo);
}

// A running scene with shown and hidden cargo, and one persistent crate.
class EngineFind : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene& s = h.scene();
    hiddenTruck = &s.CreateObject("Truck");
    hiddenTruck->SetTag("Player");
    hiddenTruck->AddComponent<Cargo>();
    GameObject& oldPanel = s.CreateObject("Panel", &s.CreateObject("Canvas"));
    oldPanel.SetActive(false);
    truck = &s.CreateObject("Truck");
    truck->SetTag("Player");
    truck->AddComponent<Cargo>();
    truck->AddComponent<Fragile>();
    panel = &s.CreateObject("Panel", &s.CreateObject("Canvas"));
    hiddenTruck->SetActive(false);
    kept = &h.engine().persistentScene().CreateObject("Kept");
    kept->AddComponent<Fragile>();
    kept->SetTag("Service");
  }
  test::Harness h;
  GameObject *hiddenTruck, *truck, *panel, *kept;
};

TEST_F(EngineFind, SeesShownObjectsOfTheRunningSceneAndThePersistentOnes) {
  ASSERT_NE(FindObjectOfType<Cargo>(), nullptr);
  EXPECT_EQ(&FindObjectOfType<Cargo>()->gameObject(), truck);
  EXPECT_EQ(&FindObjectOfType<Fragile>()->gameObject(), truck);

  std::vector<GameObject*> owners;
  for (Cargo* c : FindObjectsOfType<Cargo>()) owners.push_back(&c->gameObject());
  EXPECT_EQ(owners, (std::vector<GameObject*>{truck, truck, kept}));

  EXPECT_EQ(FindWithTag("Player"), truck);
  EXPECT_EQ(FindWithTag("Service"), kept);
  EXPECT_EQ(FindWithTag("Nobody"), nullptr);

  EXPECT_EQ(FindObject("Canvas/Panel"), panel) << "the shown one of two objects at one path";
  EXPECT_EQ(FindObject("Kept"), kept);
  EXPECT_EQ(FindObject("Canvas/Missing"), nullptr);

  truck->SetActive(false);
  EXPECT_EQ(&FindObjectOfType<Cargo>()->gameObject(), kept);
  EXPECT_EQ(FindWithTag("Player"), nullptr);
  panel->parent()->SetActive(false);
  EXPECT_EQ(FindObject("Canvas/Panel"), nullptr);
}

TEST(EngineInstantiate, BuildsAShownNamedCopyAndWakesItOnceWhole) {
  struct Winch : Component {
    void Awake() override {
      hookSeen = gameObject().Find("Hook") != nullptr;
      positionSeen = transform().position();
    }
    bool hookSeen = false;
    Vector3 positionSeen;
  };
  test::Harness h;
  Resources::Register("Test/Props/TowTruck", [](GameObject& root) {
    root.AddComponent<Winch>();
    root.scene().CreateObject("Hook", &root).AddComponent<Cargo>();
  });
  const Vector3 at{4, 0, -2};
  GameObject* copy = Instantiate("Test/Props/TowTruck", at, Quaternion::Euler(0, 90, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "TowTruck(Clone)");
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_EQ(h.Find("TowTruck(Clone)"), copy);
  auto* winch = copy->GetComponent<Winch>();
  EXPECT_TRUE(winch->hookSeen) << "Awake came before the template had built the hook";
  EXPECT_EQ(winch->positionSeen, at);
  EXPECT_NEAR(copy->transform().rotation().Heading(), 90, 1e-3);

  LogCapture log;
  EXPECT_EQ(Instantiate("Test/Props/NoSuchThing", {}, {}), nullptr);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"No template at Test/Props/NoSuchThing"}));
}

TEST(EngineTransform, ComposesPositionAndRotationUpTheHierarchy) {
  test::Harness h;
  GameObject& truck = h.scene().CreateObject("Truck");
  GameObject& trailer = h.scene().CreateObject("Trailer", &truck);
  truck.transform().localPosition = {10, 0, 0};
  truck.transform().localRotation = Quaternion::AngleAxis(90, Vector3::Up());
  trailer.transform().localPosition = {0, 1, -5};  // behind the truck

  EXPECT_THAT(trailer.transform().position(), Near(Vector3{5, 1, 0}, 1e-4f));
  EXPECT_THAT(trailer.transform().forward(), Near(Vector3{1, 0, 0}, 1e-4f));

  trailer.transform().SetPosition({10, 0, 3});  // 3 m to the truck's left
  EXPECT_THAT(trailer.transform().localPosition, Near(Vector3{-3, 0, 0}, 1e-4f));
  EXPECT_THAT(trailer.transform().position(), Near(Vector3{10, 0, 3}, 1e-4f));
  trailer.transform().SetRotation(Quaternion::Identity());
  EXPECT_NEAR(trailer.transform().localRotation.Heading(), 270, 1e-3);
}

}  // namespace
}  // namespace rr
