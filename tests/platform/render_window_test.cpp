// The desktop renderer with a real GL context (a hidden window, or SDL's off-screen driver where
// there is no display): what it draws, what it uploads, and the pictures it saves. Skipped with
// a message where no GL 3.3 context can be had.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "content/track/track_mesh.h"
#include "platform/desktop/desktop_window.h"
#include "platform/render/png_file.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_pass.h"
#include "platform/render/static_batch.h"
#include "platform/render/warm_up.h"
#include "render_fixture.h"
#include "support/harness.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  Color At(int x, int y) const {  // y from the top
    const auto* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
  }
};

class RenderWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowOptions o;
    o.hidden = true;
    std::string error;
    window_ = DesktopWindow::Open(o, error);
    if (!window_) GTEST_SKIP() << "no GL 3.3 context here: " << error;
  }
  Picture Capture(int width, int height) {
    const std::string path = (dir_.path() / "frame.png").string();
    std::string error;
    EXPECT_TRUE(window_->renderer().Capture(width, height, path, error)) << error;
    Picture p;
    EXPECT_TRUE(ReadPng(path, p.width, p.height, p.rgba));
    return p;
  }
  test::TempDir dir_;
  test::Harness h_;
  std::unique_ptr<DesktopWindow> window_;
};

TEST_F(RenderWindowTest, DrawsTheSceneLitUnderItsSkyWithTheUiOnTop) {
  test::RenderFixture f = test::BuildRenderFixture(h_.scene());
  h_.scene().Activate();
  f.sparks->Play();
  for (int i = 0; i < 10; ++i) {
    h_.Frame();
    window_->renderer().Update(1.0f / 60);
  }
  const Picture p = Capture(1280, 720);
  ASSERT_EQ(p.width, 1280);
  ASSERT_EQ(p.height, 720);
  if (const char* keep = std::getenv("RR_KEEP_FRAMES"))  // to look at it
    std::filesystem::copy_file(dir_.path() / "frame.png", std::string(keep) + "/fixture.png",
                               std::filesystem::copy_options::overwrite_existing);

  const Color sky = p.At(640, 20);
  EXPECT_NEAR(sky.b, 0.95f, 0.03f) << "the camera's sky colour fills the top";
  const Color truck = p.At(640, 400);
  EXPECT_GT(truck.r, 0.4f);
  EXPECT_LT(truck.g, 0.3f) << "the red truck in the middle";
  const Color ground = p.At(250, 600);
  EXPECT_GT(ground.g, ground.r + 0.1f) << "green ground below";
  const FrameStats& stats = window_->renderer().stats();
  EXPECT_EQ(stats.meshes, 3);
  EXPECT_EQ(stats.culled, 1) << "the box behind the camera is not drawn";
  EXPECT_EQ(stats.uploads, 4);
  EXPECT_EQ(stats.shadows, 1);
  EXPECT_GT(stats.particles, 0);

  // Drawn again: nothing new to upload, until a mesh says it changed.
  Capture(640, 360);
  EXPECT_EQ(window_->renderer().stats().uploads, 0);
  auto* body = f.truck->Find("Body")->Get<MeshDrawer>();
  auto edited = std::const_pointer_cast<Mesh>(body->mesh);
  edited->colors.assign(edited->colors.size(), {0.1f, 0.2f, 0.9f, 1});
  ++edited->revision;
  Capture(640, 360);
  EXPECT_EQ(window_->renderer().stats().uploads, 1);
}

TEST_F(RenderWindowTest, OnlyThePiecesOfABigMeshInViewAreDrawn) {
  // A flat field 400 m long, in 20000 triangles, half of it behind the camera.
  auto field = std::make_shared<Mesh>();
  constexpr int kCells = 100;
  for (int z = 0; z <= kCells; ++z)
    for (int x = 0; x <= kCells; ++x)
      field->positions.push_back({x * 4.0f - 200, 0, z * 4.0f - 200});
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      const auto i = static_cast<std::uint32_t>(z * (kCells + 1) + x);
      for (std::uint32_t k : {i, i + kCells + 1, i + 1, i + 1, i + kCells + 1, i + kCells + 2})
        field->indices.push_back(k);
    }
  SceneObject& cam = h_.scene().CreateObject("Camera");
  cam.transform().SetLocalPosition({0, 3, 0});
  cam.Add<Camera>();
  h_.scene().CreateObject("Field").Add<MeshDrawer>().mesh = field;
  h_.scene().Activate();
  h_.Frame();
  Capture(320, 180);
  const long drawn = window_->renderer().stats().triangles;
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, 20000 * 2 / 3) << "the half behind the camera stays out";
}

TEST_F(RenderWindowTest, BackFacesAreLeftOutAndSurfacesPastTheFogOnlyWhereTheSkyHidesThem) {
  SceneObject& cam = h_.scene().CreateObject("Camera");
  Camera& camera = cam.Add<Camera>();
  camera.fogColor = {0.5f, 0.5f, 0.5f, 1};
  camera.fogStart = 20;
  camera.fogEnd = 60;
  const Color red{1, 0, 0, 1};
  // Squares 10 m ahead of the camera (which looks along +z), left to right on screen.
  const auto square = [&](const char* name, Vector3 at, float half, Vector3 outward,
                          bool doubleSided, bool lit, bool merged) {
    auto mesh = std::make_shared<Mesh>();
    const Vector3 x{half, 0, 0}, y{0, half, 0};
    level::MeshBuilder(*mesh).Quad(at - x - y, at + x - y, at + x + y, at - x + y, outward, red);
    auto& r = h_.scene().CreateObject(name).Add<MeshDrawer>();
    r.mesh = mesh;
    r.material.doubleSided = doubleSided;
    r.material.lit = lit;
    r.staticScenery = merged;
  };
  const Vector3 toCamera{0, 0, -1}, away{0, 0, 1};
  square("FrontOneSided", {-4, 0, 10}, 1, toCamera, false, false, false);
  square("BackOneSided", {0, 0, 10}, 1, away, false, false, false);
  square("BackDoubleSided", {4, 0, 10}, 1, away, true, false, false);
  // Far past the fog's end, above those: lit squares, one on its own and one merged, are the
  // fog's colour; an unlit one is not fogged.
  square("LitPastTheFog", {-60, 30, 150}, 6, toCamera, false, true, false);
  square("MergedPastTheFog", {-60, -30, 150}, 6, toCamera, false, true, true);
  square("UnlitPastTheFog", {60, 30, 150}, 6, toCamera, false, false, false);
  h_.scene().Activate();
  const struct {
    const char* sky;
    Color color;
    int meshes, culled;
  } skies[] = {{"a blue sky: what is past the fog shows against it", {0, 0, 1, 1}, 6, 0},
               {"a sky of the fog's colour: it is left out", camera.fogColor, 4, 2}};
  for (const auto& sky : skies) {
    SCOPED_TRACE(sky.sky);
    camera.skyColor = sky.color;
    h_.Frame();
    const Picture p = Capture(640, 360);
    const struct {
      const char* name;
      int x;
      bool red;
    } cases[] = {{"front of a one-sided square", 195, true},
                 {"back of a one-sided square", 320, false},
                 {"back of a double-sided square", 445, true}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const Color at = p.At(c.x, 180);
      EXPECT_EQ(at.r > 0.5f && at.b < 0.5f, c.red);
    }
    const FrameStats& stats = window_->renderer().stats();
    EXPECT_EQ(stats.meshes, sky.meshes);
    EXPECT_EQ(stats.culled, sky.culled);
    EXPECT_GT(p.At(445, 117).r, 0.5f) << "the unlit square far away is drawn";
    for (int y : {117, 243}) {  // the lit ones, or the sky where they would be: all fog grey
      const Color at = p.At(195, y);
      EXPECT_NEAR(at.r, 0.5f, 0.01f) << y;
      EXPECT_NEAR(at.b, 0.5f, 0.01f) << y;
    }
  }
}

TEST_F(RenderWindowTest, StaticSceneryIsDrawnMergedUntilAPieceMovesOrHides) {
  SceneObject& cam = h_.scene().CreateObject("Camera");
  Camera& camera = cam.Add<Camera>();
  camera.fog = false;
  camera.skyColor = {0, 0, 0, 1};
  // Unlit squares 10 m ahead, in their vertex colours: three of one look, one tinted (another
  // look), and one that is not static scenery.
  struct Square {
    const char* name;
    float x;
    Color color;
    Color tint;
    bool merged;
    MeshDrawer* drawer = nullptr;
  };
  Square squares[] = {{"Red", -6, {1, 0, 0, 1}, Color::White(), true},
                      {"Green", -3, {0, 1, 0, 1}, Color::White(), true},
                      {"Blue", 0, {0, 0, 1, 1}, Color::White(), true},
                      {"Tinted", 3, Color::White(), {1, 1, 0, 1}, true},
                      {"Loose", 6, {1, 0, 1, 1}, Color::White(), false}};
  std::vector<StaticBatch::Member> expected;
  for (Square& sq : squares) {
    auto mesh = std::make_shared<Mesh>();
    const Vector3 at{sq.x, 0, 10}, x{1, 0, 0}, y{0, 1, 0};
    level::MeshBuilder(*mesh).Quad(at - x - y, at + x - y, at + x + y, at - x + y, {0, 0, -1},
                                   sq.color);
    sq.drawer = &h_.scene().CreateObject(sq.name).Add<MeshDrawer>();
    sq.drawer->mesh = mesh;
    sq.drawer->material.lit = false;
    sq.drawer->material.baseColor = sq.tint;
    sq.drawer->staticScenery = sq.merged;
    if (sq.merged) expected.push_back({mesh, mesh->revision, sq.drawer->material, {}});
  }
  // Preloaded, as a scene being loaded does: the renderer takes it instead of making its own.
  std::reverse(expected.begin(), expected.end());  // in any order
  StaticBatch::Prepare(expected);
  const long taken = StaticBatch::PreparedTaken();
  h_.scene().Activate();
  // Where each square is on a 640 x 360 picture (2 m is 58 pixels at 10 m).
  const auto column = [](float x) { return 320 + static_cast<int>(x * 29); };
  const auto shown = [&](const Picture& p, float x, int y, Color c) {
    const Color at = p.At(column(x), y);
    return std::fabs(at.r - c.r) < 0.02f && std::fabs(at.g - c.g) < 0.02f &&
           std::fabs(at.b - c.b) < 0.02f;
  };
  const Color black{0, 0, 0, 1};

  h_.Frame();
  Picture p = Capture(640, 360);
  EXPECT_EQ(StaticBatch::PreparedTaken(), taken + 1);
  EXPECT_EQ(window_->renderer().stats().merged, 4);
  EXPECT_EQ(window_->renderer().stats().meshes, 3) << "two looks and the loose square";
  for (const Square& sq : squares) {
    SCOPED_TRACE(sq.name);
    const Color c{sq.color.r * sq.tint.r, sq.color.g * sq.tint.g, sq.color.b * sq.tint.b, 1};
    EXPECT_TRUE(shown(p, sq.x, 180, c));
  }

  // One moves up, one hides: each leaves the batch and is drawn (or not) as it now is.
  squares[0].drawer->transform().SetLocalPosition({0, 3, 0});
  squares[1].drawer->sceneObject().SetActive(false);
  h_.Frame();
  p = Capture(640, 360);
  EXPECT_EQ(window_->renderer().stats().merged, 2);
  EXPECT_EQ(window_->renderer().stats().uploads, 1) << "the moved one alone, the batch is kept";
  EXPECT_TRUE(shown(p, -6, 180, black)) << "the moved square left its place";
  EXPECT_TRUE(shown(p, -6, 180 - 87, {1, 0, 0, 1})) << "and is drawn where it went";
  EXPECT_TRUE(shown(p, -3, 180, black)) << "the hidden one is gone";
  EXPECT_TRUE(shown(p, 0, 180, {0, 0, 1, 1}));

  // Shown again, the hidden one is drawn on its own; new static scenery makes a batch of what
  // is shown now, the moved square at its new place.
  squares[1].drawer->sceneObject().SetActive(true);
  h_.Frame();
  p = Capture(640, 360);
  EXPECT_EQ(window_->renderer().stats().merged, 2);
  EXPECT_TRUE(shown(p, -3, 180, {0, 1, 0, 1}));
  auto yellow = std::make_shared<Mesh>();
  level::MeshBuilder(*yellow).Quad({-1, -4, 10}, {1, -4, 10}, {1, -2, 10}, {-1, -2, 10}, {0, 0, -1},
                                   {1, 1, 0, 1});
  auto& added = h_.scene().CreateObject("Yellow").Add<MeshDrawer>();
  added.mesh = yellow;
  added.material.lit = false;
  added.staticScenery = true;
  h_.Frame();
  p = Capture(640, 360);
  EXPECT_EQ(window_->renderer().stats().merged, 5);
  EXPECT_EQ(window_->renderer().stats().meshes, 3);
  EXPECT_TRUE(shown(p, -6, 180 - 87, {1, 0, 0, 1}));
  EXPECT_TRUE(shown(p, -3, 180, {0, 1, 0, 1}));
  EXPECT_TRUE(shown(p, 0, 180 + 87, {1, 1, 0, 1}));
}

TEST_F(RenderWindowTest, WhileALoadRunsThePreloadedSceneryIsSentSoTheSceneShowsItWithoutUploading) {
  SceneObject& cam = h_.scene().CreateObject("Camera");
  Camera& camera = cam.Add<Camera>();
  camera.fog = false;
  camera.skyColor = {0, 0, 0, 1};
  // Two unlit squares of two looks 10 m ahead, hidden until the scene they stand for is shown.
  SceneObject& scenery = h_.scene().CreateObject("Scenery");
  std::vector<StaticBatch::Member> members;
  for (float x : {-3.0f, 3.0f}) {
    auto mesh = std::make_shared<Mesh>();
    const Vector3 at{x, 0, 10}, dx{1, 0, 0}, dy{0, 1, 0};
    level::MeshBuilder(*mesh).Quad(at - dx - dy, at + dx - dy, at + dx + dy, at - dx + dy,
                                   {0, 0, -1}, Color::White());
    auto& drawer = h_.scene().CreateObject("Square", &scenery).Add<MeshDrawer>();
    drawer.mesh = mesh;
    drawer.material.lit = false;
    drawer.material.baseColor = x < 0 ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1};
    drawer.staticScenery = true;
    members.push_back({mesh, mesh->revision, drawer.material, {}});
  }
  scenery.SetActive(false);
  StaticBatch::Prepare(members);
  const long taken = StaticBatch::PreparedTaken();
  h_.scene().Activate();
  Scenes::Register(91, "Next", [](Scene&) {});
  std::shared_ptr<SceneLoad> load = Scenes::Load(91);
  load->activateWhenReady = false;  // the bar runs
  for (int frame = 0; frame < 3; ++frame) {
    h_.Frame();
    Capture(320, 180);
  }
  scenery.SetActive(true);
  h_.Frame();
  const Picture p = Capture(320, 180);
  EXPECT_EQ(StaticBatch::PreparedTaken(), taken + 1);
  EXPECT_EQ(window_->renderer().stats().merged, 2);
  EXPECT_EQ(window_->renderer().stats().uploads, 0) << "both looks were sent during the load";
  EXPECT_GT(p.At(160 - 43, 90).r, 0.9f);
  EXPECT_GT(p.At(160 + 43, 90).b, 0.9f);
}

TEST_F(RenderWindowTest, PiecesFarAwayAreDrawnInTheirCoarseLevelOfDetailAndNeverHalfAndHalf) {
  // A row of 40 posts, one every 20 m ahead of the camera: near, a box with a pointed top (20
  // triangles); far, the box alone (12).
  auto mesh = std::make_shared<Mesh>();
  auto coarse = std::make_shared<Mesh>();
  level::MeshBuilder near(*mesh), far(*coarse);
  constexpr int kPosts = 40;
  for (int i = 0; i < kPosts; ++i) {
    const Vector3 base{0, 0, 10.0f + 20 * i};
    mesh->pieces.push_back(static_cast<std::uint32_t>(mesh->indices.size()));
    coarse->pieces.push_back(static_cast<std::uint32_t>(coarse->indices.size()));
    near.UprightBox(base, 0, {1, 3, 1}, Color::White());
    near.Cone(base + Vector3{0, 3, 0}, 0.7f, 1, 4, Color::White());
    far.UprightBox(base, 0, {1, 3, 1}, Color::White());
  }
  mesh->coarse = coarse;
  mesh->coarseFrom = 300;
  SceneObject& cam = h_.scene().CreateObject("Camera");
  cam.transform().SetLocalPosition({0, 2, 0});
  cam.Add<Camera>().fog = false;
  h_.scene().CreateObject("Posts").Add<MeshDrawer>().mesh = mesh;
  h_.scene().Activate();
  h_.Frame();
  Capture(320, 180);
  const long drawn = window_->renderer().stats().triangles;
  ASSERT_EQ((drawn - 12 * kPosts) % 8, 0) << drawn << " triangles: a post is drawn in one look";
  const long detailed = (drawn - 12 * kPosts) / 8;
  EXPECT_GT(detailed, 8) << "the near ones in full";
  EXPECT_LT(detailed, 22) << "those past 300 m coarse";
}

TEST_F(RenderWindowTest,
       MergedPropsTakeTheLevelOfDetailOfTheirDistanceAndTheFloorAroundTheCameraIsDrawn) {
  // Merged scenery in vertex colours, unlit: a floor of 25 m tiles around the camera (which
  // stands inside one of its areas) and three posts at 60, 200 and 450 m, red near, yellow from
  // 100 m (the coarse level of detail), blue from 300 m (the coarse level of detail's own).
  auto floor = std::make_shared<Mesh>();
  level::MeshBuilder tiles(*floor);
  for (float x = -300; x < 300; x += 25)
    for (float z = -50; z < 1000; z += 25)
      tiles.Quad({x, 0, z}, {x + 25, 0, z}, {x + 25, 0, z + 25}, {x, 0, z + 25}, Vector3::Up(),
                 {0.5f, 0.5f, 0.5f, 1});
  const Vector3 posts[] = {{-20, 0, 60}, {0, 0, 200}, {60, 0, 450}};
  const Color looks[] = {{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}};
  std::shared_ptr<Mesh> chain[3];
  for (int l = 0; l < 3; ++l) {
    chain[l] = std::make_shared<Mesh>();
    level::MeshBuilder b(*chain[l]);
    for (const Vector3& at : posts) {
      chain[l]->pieces.push_back(static_cast<std::uint32_t>(chain[l]->indices.size()));
      b.UprightBox(at, 0, {8, 30, 8}, looks[l]);
    }
  }
  chain[1]->coarse = chain[2];
  chain[1]->coarseFrom = 300;
  chain[0]->coarse = chain[1];
  chain[0]->coarseFrom = 100;
  SceneObject& cam = h_.scene().CreateObject("Camera");
  cam.transform().SetLocalPosition({0, 3, 0});
  Camera& camera = cam.Add<Camera>();
  camera.fog = false;
  camera.skyColor = {0, 0, 0, 1};
  for (const auto& mesh :
       {std::shared_ptr<const Mesh>(floor), std::shared_ptr<const Mesh>(chain[0])}) {
    auto& r = h_.scene().CreateObject("Scenery").Add<MeshDrawer>();
    r.mesh = mesh;
    r.material.lit = false;
    r.staticScenery = true;
  }
  h_.scene().Activate();
  h_.Frame();
  const Picture p = Capture(640, 360);
  EXPECT_EQ(window_->renderer().stats().merged, 2);
  // On a 640 x 360 picture, a point x m aside and y m up at z m ahead is 312 x / z pixels right
  // of the middle and 312 (y - 3) / z up.
  const auto pixel = [&](float x, float y, float z) {
    return p.At(320 + static_cast<int>(312 * x / z), 180 - static_cast<int>(312 * (y - 3) / z));
  };
  const auto near = [](Color a, Color b) {
    return std::fabs(a.r - b.r) < 0.02f && std::fabs(a.g - b.g) < 0.02f &&
           std::fabs(a.b - b.b) < 0.02f;
  };
  EXPECT_TRUE(near(pixel(0, 0, 8), {0.5f, 0.5f, 0.5f, 1})) << "the floor the camera stands on";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Vector3 front = posts[i] - Vector3{0, 0, 4};
    EXPECT_TRUE(near(pixel(front.x, 15, front.z), looks[i]));
  }
}

TEST_F(RenderWindowTest, SmallMeshesAreDrawnInGroupsEachAtItsOwnPoseAndColour) {
  SceneObject& cam = h_.scene().CreateObject("Camera");
  Camera& camera = cam.Add<Camera>();
  camera.fog = false;
  camera.skyColor = {0, 0, 0, 1};
  // 60 one-metre boxes 20 m ahead in a grid of 10 x 6, every other column closed (its back
  // faces left out): 30 of each face culling, drawn in groups. Each has its own unlit colour.
  struct Box {
    MeshDrawer* drawer;
    Color color;
  };
  std::vector<Box> boxes;
  const auto mesh = test::BoxMesh({1, 1, 1}, Color::White());
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 10; ++col) {
      SceneObject& o = h_.scene().CreateObject("Box");
      o.transform().SetLocalPosition({(col - 4.5f) * 1.5f, (2.5f - row) * 1.5f, 20});
      auto& r = o.Add<MeshDrawer>();
      r.mesh = mesh;
      r.material.lit = false;
      r.material.doubleSided = col % 2 == 0;
      r.material.baseColor = {col / 9.0f, row / 5.0f, 0.5f, 1};
      boxes.push_back({&r, r.material.baseColor});
    }
  h_.scene().Activate();
  // A point x m aside and y m up at 20 m is 15.6 x pixels right of the middle, 15.6 y up.
  const auto colourAt = [](const Picture& p, const Vector3& at) {
    return p.At(320 + static_cast<int>(std::lround(15.6f * at.x)),
                180 - static_cast<int>(std::lround(15.6f * at.y)));
  };
  const auto near = [](Color a, Color b) {
    return std::fabs(a.r - b.r) < 0.02f && std::fabs(a.g - b.g) < 0.02f &&
           std::fabs(a.b - b.b) < 0.02f;
  };
  const auto check = [&](const Picture& p) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const MeshDrawer& r = *boxes[i].drawer;
      if (!r.sceneObject().IsActive()) continue;
      SCOPED_TRACE(i);
      EXPECT_TRUE(near(colourAt(p, r.sceneObject().transform().position()), boxes[i].color));
    }
  };

  h_.Frame();
  Picture p = Capture(640, 360);
  check(p);
  EXPECT_EQ(window_->renderer().stats().meshes, 60);
  constexpr int kGroupsOfEach = (30 + kGroupSlots - 1) / kGroupSlots;
  EXPECT_EQ(window_->renderer().stats().sceneDrawCalls, 2 * kGroupsOfEach);

  // One moves, one takes another colour, one hides, and the shared mesh is edited: each is
  // drawn as it now is, the others as they were.
  Box& moved = boxes[0];
  moved.drawer->sceneObject().transform().SetLocalPosition({0, -7, 20});
  boxes[1].drawer->material.baseColor = boxes[1].color = {1, 1, 1, 1};
  boxes[2].drawer->sceneObject().SetActive(false);
  h_.Frame();
  p = Capture(640, 360);
  check(p);
  EXPECT_TRUE(near(colourAt(p, {-6.75f, 3.75f, 20}), {0, 0, 0, 1})) << "where the moved one was";
  EXPECT_TRUE(near(colourAt(p, {-3.75f, 3.75f, 20}), {0, 0, 0, 1})) << "where the hidden one was";
  EXPECT_EQ(window_->renderer().stats().meshes, 59);

  auto edited = std::const_pointer_cast<Mesh>(mesh);
  edited->colors.assign(edited->colors.size(), {0.5f, 0.5f, 0.5f, 1});
  ++edited->revision;
  for (Box& b : boxes) b.color = {b.color.r * 0.5f, b.color.g * 0.5f, b.color.b * 0.5f, 1};
  h_.Frame();
  check(Capture(640, 360));
}

// GLES has no multi-draw: there, the pieces of a mesh in view are gathered into one index
// buffer and drawn with one call. Both ways must draw the same picture, whichever pieces are in
// view (the gathered indices are sent again when they change, and a mesh drawn in one piece
// afterwards uses its own indices again).
TEST_F(RenderWindowTest, PiecesGatheredIntoOneDrawLookAsThoseDrawnApart) {
  // Three kinds of meshes with pieces: a big field in areas, merged posts and small boxes drawn
  // in a group. Every other post and box is behind the camera, so what is in view is never one
  // run of indices.
  auto field = std::make_shared<Mesh>();
  level::MeshBuilder tiles(*field);
  for (float x = -200; x < 200; x += 8)
    for (float z = -200; z < 200; z += 8)
      tiles.Quad({x, 0, z}, {x + 8, 0, z}, {x + 8, 0, z + 8}, {x, 0, z + 8}, Vector3::Up(),
                 {0.3f + (x + 200) / 800, 0.4f, 0.3f + (z + 200) / 800, 1});
  SceneObject& ground = h_.scene().CreateObject("Field");
  auto& fieldDrawer = ground.Add<MeshDrawer>();
  fieldDrawer.mesh = field;
  fieldDrawer.material.lit = false;
  const auto box = test::BoxMesh({1, 1, 1}, Color::White());
  for (int i = 0; i < 8; ++i) {
    const float side = i % 2 ? -1.0f : 1.0f;  // ahead or behind
    auto post = std::make_shared<Mesh>();
    level::MeshBuilder(*post).UprightBox({(i - 3.5f) * 3, 0, 30 * side}, 0, {1, 4, 1},
                                         {i / 7.0f, 1 - i / 7.0f, 0.2f, 1});
    auto& p = h_.scene().CreateObject("Post").Add<MeshDrawer>();
    p.mesh = post;
    p.material.lit = false;
    p.staticScenery = true;
    SceneObject& o = h_.scene().CreateObject("Box");
    o.transform().SetLocalPosition({(i - 3.5f) * 2, 1, 12 * side});
    auto& b = o.Add<MeshDrawer>();
    b.mesh = box;
    b.material.lit = false;
    b.material.baseColor = {0.2f, i / 7.0f, 1 - i / 7.0f, 1};
  }
  SceneObject& cam = h_.scene().CreateObject("Camera");
  cam.transform().SetLocalPosition({0, 3, 0});
  Camera& camera = cam.Add<Camera>();
  camera.fog = false;
  camera.skyColor = {0, 0, 0, 1};
  h_.scene().Activate();

  struct View {
    const char* what;
    float pitch, yaw, fov;
  };
  // The last one looks at the box at (-1, 1, -12) alone, in one piece of its group.
  const View views[] = {{"ahead", 5, 0, 60},
                        {"behind, other pieces in view", 5, 180, 60},
                        {"one box alone", 9.43f, 184.76f, 2}};
  const auto show = [&](const View& v) {
    cam.transform().SetLocalRotation(Quaternion::FromEuler(v.pitch, v.yaw, 0));
    camera.verticalFov = v.fov;
    h_.Frame();
    return Capture(320, 180);
  };
  // Drawn apart first, before any index buffer was ever gathered; then gathered, in turn.
  window_->renderer().GatherRanges(false);
  std::vector<Picture> apart;
  std::vector<int> drawCalls;
  for (const View& v : views) {
    apart.push_back(show(v));
    drawCalls.push_back(window_->renderer().stats().sceneDrawCalls);
    EXPECT_EQ(window_->renderer().stats().gatheredDraws, 0);
  }
  window_->renderer().GatherRanges(true);
  for (std::size_t k = 0; k < std::size(views); ++k) {
    SCOPED_TRACE(views[k].what);
    const Picture gathered = show(views[k]);
    const FrameStats& stats = window_->renderer().stats();
    if (k < 2) {
      EXPECT_EQ(stats.gatheredDraws, 3) << "the field, the posts and the group";
    }
    EXPECT_EQ(stats.sceneDrawCalls, drawCalls[k]);
    std::size_t lit = 0, differ = 0;
    for (std::size_t i = 0; i < gathered.rgba.size(); i += 4) {
      lit += gathered.rgba[i] + gathered.rgba[i + 1] + gathered.rgba[i + 2] > 0 ? 1 : 0;
      differ += std::equal(&apart[k].rgba[i], &apart[k].rgba[i] + 3, &gathered.rgba[i]) ? 0 : 1;
    }
    EXPECT_GT(lit, gathered.rgba.size() / 4 / 10) << "the view shows something";
    EXPECT_EQ(differ, 0u) << "pixels unlike those drawn apart";
  }
  const Color centre = apart[2].At(160, 90);
  EXPECT_NEAR(centre.r, 0.2f, 0.02f);
  EXPECT_NEAR(centre.g, 3 / 7.0f, 0.02f) << "the box alone fills the middle";
  EXPECT_NEAR(centre.b, 4 / 7.0f, 0.02f);
}

TEST_F(RenderWindowTest, AMeshOnItsOwnSmallerThanAPixelAndAHalfIsLeftOut) {
  SceneObject& cam = h_.scene().CreateObject("Camera");
  cam.Add<Camera>().fog = false;
  // Half-metre boxes (0.87 m across their corners) straight ahead: about 14 pixels across at
  // 20 m on a 360-pixel picture, 1.4 at 200 m.
  for (float z : {20.0f, 150.0f, 200.0f}) {
    SceneObject& box = h_.scene().CreateObject("Box");
    box.transform().SetLocalPosition({0, 0, z});
    box.Add<MeshDrawer>().mesh = test::BoxMesh({0.5f, 0.5f, 0.5f}, Color::White());
  }
  h_.scene().Activate();
  h_.Frame();
  Capture(640, 360);
  EXPECT_EQ(window_->renderer().stats().meshes, 2) << "those at 20 and 150 m";
  EXPECT_EQ(window_->renderer().stats().culled, 1);
}

TEST_F(RenderWindowTest, WhileALoadRunsTheNextSceneIsWarmedUpWithoutChangingThePicture) {
  test::BuildRenderFixture(h_.scene());
  h_.scene().Activate();
  h_.Frame();
  // Not 16:9: the bars beside the picture are only cleared by the frame's first clear.
  const Picture before = Capture(320, 240);
  Capture(320, 240);
  EXPECT_EQ(window_->renderer().stats().warmedUp, 0) << "nothing is loading";

  Scenes::Register(90, "Next", [](Scene&) {});
  std::shared_ptr<SceneLoad> load = Scenes::Load(90);
  load->activateWhenReady = false;  // the bar runs
  int warmed = 0;
  for (int frame = 0; frame < 2 * WarmUp::Count(); ++frame) {
    const Picture during = Capture(320, 240);
    EXPECT_GE(window_->renderer().stats().warmedUp, warmed < WarmUp::Count() ? 1 : 0);
    warmed += window_->renderer().stats().warmedUp;
    ASSERT_EQ(during.rgba.size(), before.rgba.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < before.rgba.size(); ++i)
      differing += during.rgba[i] != before.rgba[i];
    EXPECT_EQ(differing, 0u) << "frame " << frame << " of the load";
  }
  EXPECT_EQ(warmed, WarmUp::Count()) << "every combination, once";
}

TEST_F(RenderWindowTest, WhatAnOpaqueFullScreenLayerHidesIsNotDrawnAndThePictureStaysTheSame) {
  test::BuildRenderFixture(h_.scene());
  // A loading screen over everything, with the backdrop on a canvas of its own.
  SceneObject& screen = h_.scene().CreateObject("LoadingCanvas");
  auto& box = screen.Add<UiBox>();
  box.attachFrom = {0, 0, 0};
  box.attachTo = {1, 1, 0};
  box.size = {0, 0, 0};
  screen.Add<Canvas>().drawOrder = 10;
  Image& backdrop = screen.Add<Image>();
  SceneObject& title = h_.scene().CreateObject("Title", &screen);
  title.Add<UiBox>().size = {500, 100, 0};
  title.Add<Text>().SetText("LOADING");
  h_.scene().Activate();
  h_.Frame();

  struct Case {
    const char* what;
    float alpha;
    Vector3 offset, grow;  // from the whole canvas
    bool button;
    bool hides;
  };
  const Case cases[] = {
      {"an opaque backdrop", 1, {}, {}, false, true},
      {"one bigger than the screen", 1, {}, {40, 40, 0}, false, true},
      {"a nearly opaque one", 0.99f, {}, {}, false, false},
      {"one moved off by a pixel", 1, {0, 1, 0}, {}, false, false},
      {"a button's face", 1, {}, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backdrop.color = {0.08f, 0.09f, 0.12f, c.alpha};
    box.offset = c.offset;
    box.size = c.grow;
    if (c.button) screen.Add<Button>();
    const Picture over = Capture(640, 360);
    EXPECT_EQ(window_->renderer().stats().meshes == 0, c.hides);
    if (!c.hides) continue;
    // Without anything under it the screen looks exactly the same.
    for (SceneObject* o : h_.scene().Roots())
      if (o != &screen) o->SetActive(false);
    const Picture alone = Capture(640, 360);
    for (SceneObject* o : h_.scene().Roots()) o->SetActive(true);
    ASSERT_EQ(alone.rgba.size(), over.rgba.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < over.rgba.size(); ++i) differing += over.rgba[i] != alone.rgba[i];
    EXPECT_EQ(differing, 0u);
  }
}

TEST_F(RenderWindowTest, ShapesOfAKindShareADrawCallUnlessSomethingDrawnBetweenOverlapsThem) {
  // A red panel with a label, a blue one pushed after the label over its right half, and two
  // green panels with labels apart from everything.
  SceneObject& canvas = h_.scene().CreateObject("Canvas");
  auto& root = canvas.Add<UiBox>();
  root.attachFrom = {0, 0, 0};
  root.attachTo = {1, 1, 0};
  root.size = {0, 0, 0};
  canvas.Add<Canvas>();
  const auto add = [&](Vector3 at, Vector3 size) -> SceneObject& {
    SceneObject& o = h_.scene().CreateObject("Widget", &canvas);
    auto& box = o.Add<UiBox>();
    box.offset = at;
    box.size = size;
    return o;
  };
  const auto panel = [&](Vector3 at, Vector3 size, Color c) {
    add(at, size).Add<Image>().color = c;
  };
  const auto label = [&](Vector3 at, Vector3 size, const char* what) {
    auto& text = add(at, size).Add<Text>();
    text.SetText(what);
    text.fontSize = 60;
    text.color = Color::White();
  };
  panel({-300, 0, 0}, {400, 160, 0}, {1, 0, 0, 1});
  label({-300, 0, 0}, {400, 160, 0}, "MMMM");
  panel({-200, 0, 0}, {200, 160, 0}, {0, 0, 1, 1});
  for (float y : {200.0f, -200.0f}) {
    panel({300, y, 0}, {300, 100, 0}, {0, 1, 0, 1});
    label({300, y, 0}, {300, 100, 0}, "MM");  // no new glyphs, so the same atlas
  }
  h_.scene().Activate();
  h_.Frame();
  const Picture p = Capture(640, 360);
  // The panels, the first label, the blue panel with the green ones, their labels.
  EXPECT_EQ(window_->renderer().stats().uiDrawCalls, 4);
  int notBlue = 0;
  for (int y = 150; y < 211; ++y)
    for (int x = 180; x < 261; ++x) {
      const Color c = p.At(x, y);
      notBlue += c.r < 0.1f && c.g < 0.1f && c.b > 0.9f ? 0 : 1;
    }
  EXPECT_EQ(notBlue, 0) << "the blue panel is drawn over the label";
  float brightest = 0;
  for (int y = 165; y < 196; ++y)
    for (int x = 100; x < 168; ++x) brightest = std::max(brightest, p.At(x, y).b);
  EXPECT_GT(brightest, 0.8f) << "the label's left half shows on the red panel";
  for (int y : {80, 280}) EXPECT_GT(p.At(420, y).g, 0.9f) << "a green panel at " << y;
}

TEST_F(RenderWindowTest, TextsThatAddGlyphsAfterOthersOfTheirSizeWereDrawnAllShow) {
  // The second label needs new glyphs in the atlas the first one was just drawn from.
  SceneObject& canvas = h_.scene().CreateObject("Canvas");
  auto& root = canvas.Add<UiBox>();
  root.attachFrom = {0, 0, 0};
  root.attachTo = {1, 1, 0};
  root.size = {0, 0, 0};
  canvas.Add<Canvas>();
  const char* texts[] = {"AAAA", "ZZZZ", "MMMM"};
  const float columns[] = {-400, 0, 400};
  for (int i = 0; i < 3; ++i) {
    SceneObject& o = h_.scene().CreateObject("Label" + std::to_string(i), &canvas);
    auto& box = o.Add<UiBox>();
    box.offset = {columns[i], 0, 0};
    box.size = {300, 100, 0};
    auto& text = o.Add<Text>();
    text.SetText(texts[i]);
    text.fontSize = 60;
    text.color = Color::White();
  }
  h_.scene().Activate();
  h_.Frame();
  for (int capture = 0; capture < 2; ++capture) {
    const Picture p = Capture(640, 360);
    for (int i = 0; i < 3; ++i) {
      const int cx = 320 + static_cast<int>(columns[i] / 2);
      float brightest = 0;
      for (int y = 165; y < 195; ++y)
        for (int x = cx - 60; x < cx + 60; ++x) brightest = std::max(brightest, p.At(x, y).g);
      EXPECT_GT(brightest, 0.8f) << texts[i] << " in capture " << capture;
    }
  }
}

TEST_F(RenderWindowTest, TheUiLayerShowsEveryChangeAsAPictureDrawnAfreshWould) {
  test::BuildRenderFixture(h_.scene());
  // A panel over a dimmed screen, as the menus' pop-ups are: shapes over shapes, so the UI is
  // drawn through its layer.
  SceneObject& popup = h_.scene().CreateObject("Popup");
  auto& box = popup.Add<UiBox>();
  box.attachFrom = {0, 0, 0};
  box.attachTo = {1, 1, 0};
  box.size = {0, 0, 0};
  popup.Add<Canvas>().drawOrder = 5;
  popup.Add<Image>().color = {0.02f, 0.03f, 0.05f, 0.6f};
  auto child = [&](SceneObject& parent, const char* name, Vector3 at,
                   Vector3 size) -> SceneObject& {
    SceneObject& o = h_.scene().CreateObject(name, &parent);
    auto& rect = o.Add<UiBox>();
    rect.offset = at;
    rect.size = size;
    return o;
  };
  SceneObject& dim = child(popup, "Dim", {0, 0, 0}, {1280, 720, 0});
  dim.Add<Image>().color = {0, 0, 0, 0.3f};
  SceneObject& card = child(popup, "Card", {0, 0, 0}, {1000, 520, 0});
  card.Add<Image>().color = {0.12f, 0.15f, 0.2f, 0.95f};
  Text& title = child(card, "Title", {0, 180, 0}, {700, 80, 0}).Add<Text>();
  title.SetText("DAILY");
  title.fontSize = 52;
  SceneObject& cell = child(card, "Cell", {-300, 0, 0}, {120, 150, 0});
  Image& cellImage = cell.Add<Image>();
  cellImage.color = {0.2f, 0.3f, 0.5f, 1};
  SceneObject& claim = child(card, "Claim", {200, -180, 0}, {260, 80, 0});
  claim.Add<Image>().color = {1, 0.7f, 0.1f, 1};
  claim.Add<Button>();
  h_.scene().Activate();
  h_.Frame();
  Capture(640, 360);
  Capture(640, 360);  // the first frame is all new: the layer pays from the next one on
  ASSERT_TRUE(window_->renderer().stats().uiLayered) << "a pop-up over a dimmed screen";

  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a text", [&] { title.SetText("WEEKLY"); }},
      {"a colour",
       [&] {
         cellImage.color = {0.9f, 0.2f, 0.2f, 1};
       }},
      {"a shape that moved",
       [&] {
         cell.Get<UiBox>()->offset = {-150, 20, 0};
       }},
      {"a shape that went", [&] { claim.SetActive(false); }},
      {"a shape that came", [&] { claim.SetActive(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Picture before = Capture(640, 360);
    c.change();
    h_.Frame();
    const Picture drawn = Capture(640, 360);
    const FrameStats stats = window_->renderer().stats();
    EXPECT_TRUE(stats.uiLayered);
    EXPECT_GT(stats.uiRedrawnPixels, 0) << "the change is drawn";
    EXPECT_LT(stats.uiRedrawnPixels, 640 * 360 / 2) << "and little else";
    // A layer of another size and back: drawn whole once it is used again.
    Capture(320, 180);
    Capture(640, 360);
    const Picture afresh = Capture(640, 360);
    ASSERT_TRUE(window_->renderer().stats().uiLayered);
    ASSERT_EQ(window_->renderer().stats().uiRedrawnPixels, 640 * 360);
    ASSERT_EQ(drawn.rgba.size(), afresh.rgba.size());
    std::size_t stale = 0, changed = 0;
    for (std::size_t i = 0; i < drawn.rgba.size(); ++i) {
      stale += drawn.rgba[i] != afresh.rgba[i];
      changed += drawn.rgba[i] != before.rgba[i];
    }
    EXPECT_EQ(stale, 0u) << "pixels left as they were before the change";
    EXPECT_GT(changed, 0u);
  }
}

}  // namespace
}  // namespace rr
