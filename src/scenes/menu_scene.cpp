/*
 * Builds the whole menu scene in code: it creates the objects, fills the public fields of the
 * controllers with references to them, and binds the buttons to the controllers' methods. One
 * builder per screen does this, and BuildMenuScene calls them in an order that matters, because
 * some read what earlier ones stored in MenuManager, such as the truck models and the panels'
 * animators. Fields that point forward to a panel built later are set at the end. Lists filled
 * side by side share one index (theme, level, truck or avatar), so their order must stay the same.
 * Callbacks outlive the builders, so they hold Refs to scene objects, which they test before use,
 * and no builder locals.
 */
#include <cmath>
#include <memory>
#include <string>

#include "ads/ads_controller.h"
#include "ads/self_ads.h"
#include "content/menu_art.h"
#include "core/sound_manager.h"
#include "menus/desktop_settings_panel.h"
#include "menus/level_selection.h"
#include "menus/map_selection.h"
#include "menus/menu_manager.h"
#include "menus/player_choose.h"
#include "menus/player_profile.h"
#include "platform/camera_rig/orbit_camera.h"
#include "platform/daily_reward/daily_reward_calendar.h"
#include "platform/objects/templates.h"
#include "platform/physics/colliders.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/services/key_bindings.h"
#include "platform/services/platform.h"
#include "platform/ui/builtin_sprites.h"
#include "platform/ui/key_focus.h"
#include "platform/ui/on_screen_keyboard.h"
#include "platform/ui/slider_drag.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/truck_sound.h"
#include "scenes/game_content.h"
#include "scenes/garage_data.h"
#include "scenes/house_ad_slots.h"
#include "scenes/scene_builders.h"
#include "scenes/track_builder.h"
#include "scenes/truck_assembly.h"
#include "scenes/ui_builder.h"

namespace rr {
namespace {

// The colours shared by the panels: the shade behind a screen, the card on top of it, gold for
// accents and slate for secondary buttons.
constexpr Color kShade{0.05f, 0.07f, 0.1f, 0.82f};
constexpr Color kCard{0.12f, 0.15f, 0.2f, 0.95f};
constexpr Color kGold{0.98f, 0.7f, 0.12f, 1};
constexpr Color kSlate{0.25f, 0.28f, 0.34f, 1};
// Levels per theme, by the same index as kThemeNames. Level selection lays them out in two rows of
// five, so 10 is the most a theme can hold: an eleventh button would land on the sixth.
constexpr int kThemeLevels[4] = {10, 10, 5, 5};
// In "CurTheme" order: the race scenes 2..5 are mountain, castle, stadium and city.
const char* const kThemeNames[4] = {"MOUNTAIN", "CASTLE", "STADIUM", "CITY"};
// Where the privacy policy lives: the maker's site, the page "/Privacy-Policy.html".
constexpr const char* kPrivacyPolicyHost = "https://www.rigrally-games.example";

// Binds a button to a handler of a controller; the handler is skipped once the controller is
// gone.
template <class T, class... Args>
void Bind(Button& button, T& target, void (T::*handler)(Args...), Args... args) {
  // The arguments are copied into the closure, so a button bound in a loop keeps the index it was
  // made with. Args is deduced from the handler and from the values alike, so their types must
  // match exactly; that is why the key rows cast their index to int.
  Ref<T> ref = &target;
  button.OnClick([ref, handler, args...] {
    if (ref) (ref.get()->*handler)(args...);
  });
}

// Where the keyboard's and the controller's focus starts when the button's panel comes up; of
// several marked buttons that can take it, the last one (the furthest open map or level).
Button& FocusStart(Button& button) {
  // Adds a marker component and returns the same button, so the call can be wrapped around a
  // button's creation inside Bind.
  button.sceneObject().Add<KeyFocusStart>();
  return button;
}

// A screen panel: hidden until the menu shows it, with the animator that plays its states.
SceneObject& ScreenPanel(Scene& scene, SceneObject& canvas, const std::string& name, Color shade,
                         Ref<Animator>* animator) {
  // The animator is written straight into the controller's field. Until this has run for a panel,
  // that field is empty, which matters to builders that copy it.
  SceneObject& panel = ui::Panel(scene, canvas, name, shade, false);
  *animator = &panel.Add<Animator>();
  return panel;
}

Button& IconButton(Scene& scene, SceneObject& parent, const std::string& name,
                   const std::string& label, ui::Box box, Color color) {
  // The colour replaces the one PushButton gave the button's background. The Image is used without
  // a test, so this relies on PushButton putting one on the button's own object.
  Button& button = ui::PushButton(scene, parent, name, label, box);
  button.sceneObject().Get<Image>()->color = color;
  return button;
}

// A button in a corner of the screen: its origin sits on the corner it is anchored to, so its
// margins measure from the screen's edges and the whole button stays on the canvas.
Button& CornerButton(Scene& scene, SceneObject& parent, const std::string& name,
                     const std::string& label, ui::Box box, Color color) {
  // Example: {24, -24, 160, 64, 0, 1} takes the top left corner as its origin, so the button
  // starts 24 from the left edge and 24 below the top. With its origin in the middle it would
  // reach 56 past the left edge.
  Button& button = IconButton(scene, parent, name, label, box, color);
  button.sceneObject().Get<UiBox>()->origin = {box.anchorX, box.anchorY, 0};
  return button;
}

// The coin in front of a wallet's amount.
void CoinIcon(Scene& scene, SceneObject& wallet, const std::string& name) {
  // The offset is from the parent's middle: in a wallet 260 wide the coin covers 10 to 50 from the
  // left edge, and the amount, 180 wide at offset 30, starts at 70. A narrower parent needs other
  // numbers.
  Image& coin = ui::Picture(scene, wallet, name, {-100, 0, 40, 40}, Color::White());
  coin.sprite = CoinSprite();
  coin.acceptsTouches = false;
}

// A gold badge with a tick: the chosen control scheme or avatar.
SceneObject& CheckMark(Scene& scene, SceneObject& parent, const std::string& name, ui::Box box) {
  // The badge lies on top of a button, so it must not take the button's touches. The object is
  // returned, rather than the image, so that the controller can switch badge and tick on and off
  // together.
  Image& badge = ui::Picture(scene, parent, name, box, kGold);
  badge.acceptsTouches = false;
  ui::Label(scene, badge.sceneObject(), "Tick", "\u2713", {0, 0, box.width, box.height},
            box.height * 0.75f)
      .color = Color::Black();
  return badge.sceneObject();
}

// A round turntable: top disc and rim, radius r, the top at height h/2 above the origin.
std::shared_ptr<const Mesh> StageMesh(float r, float h) {
  // Vertex 0 is the centre of the top. Each step around the circle then adds three: the top edge
  // with an upward normal, the same point with an outward normal, and the bottom edge with an
  // outward normal. The doubled top edge keeps the shading sharp between disc and rim.
  auto mesh = std::make_shared<Mesh>();
  constexpr int kSegments = 40;
  const float top = h / 2, bottom = -h / 2;
  mesh->positions.push_back({0, top, 0});
  mesh->normals.push_back(Vector3::Up());
  // Runs one step past the last segment, repeating the first angle. The final segment can then use
  // the next three vertices like any other, without wrapping round: for i = 39, b is 121 and b + 2
  // is 123, the last of the 124 vertices.
  for (int i = 0; i <= kSegments; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kSegments;
    const Vector3 out{std::cos(a), 0, std::sin(a)};
    mesh->positions.push_back({out.x * r, top, out.z * r});
    mesh->normals.push_back(Vector3::Up());
    mesh->positions.push_back({out.x * r, top, out.z * r});
    mesh->normals.push_back(out);
    mesh->positions.push_back({out.x * r, bottom, out.z * r});
    mesh->normals.push_back(out);
  }
  // For i = 0, a is 1 and b is 4, giving the top triangle 0, 4, 1 and the rim triangles 2, 5, 6
  // and 2, 6, 3. The cross product of each triangle's edges points up on the disc and outward on
  // the rim; swapping two indices would turn the face round.
  for (std::uint32_t i = 0; i < kSegments; ++i) {
    const std::uint32_t a = 1 + 3 * i, b = 1 + 3 * (i + 1);
    mesh->indices.insert(mesh->indices.end(), {0, b, a});  // top, seen from above
    mesh->indices.insert(mesh->indices.end(), {a + 1, b + 1, b + 2, a + 1, b + 2, a + 2});  // rim
  }
  return mesh;
}

// What the screen builders share. It holds plain references and lives on BuildMenuScene's stack,
// so a callback must not capture it; callbacks take a Ref to the object they need instead.
struct Menu {
  Scene& scene;
  SceneObject& canvas;
  MenuManager& manager;
  SoundManager& sound;
};

// Must run before BuildGarage, which takes over the list of truck models filled here.
void BuildStage(Menu& m) {
  Scene& scene = m.scene;
  SceneObject& cameraObject = scene.CreateObject("MainCamera");
  cameraObject.Add<Camera>().skyColor = {0.16f, 0.2f, 0.28f, 1};
  auto& orbit = cameraObject.Add<OrbitCamera>();
  orbit.target = {0, 1.2f, 0};
  m.manager.MainCamera = &cameraObject;

  SceneObject& sun = scene.CreateObject("Sun");
  sun.Add<Light>();
  sun.transform().SetLocalRotation(Quaternion::FromEuler(50, 30, 0));

  SceneObject& stage = scene.CreateObject("Stage");
  SceneObject& floor = scene.CreateObject("StageFloor", &stage);
  floor.transform().SetLocalPosition({0, -0.25f, 0});  // the turntable's top is at height 0
  // A deep box under the top, so a truck kicked down onto it is pushed back up, never out
  // through the bottom.
  auto& ground = floor.Add<BoxShape>();
  // The box is 6 deep and centred 2.75 below the floor object, itself at -0.25, so it spans
  // heights -6 to 0 and its top is flush with the visible disc. It is 14 wide against the disc's
  // 13, so it also reaches just past the rim.
  ground.SetSize({14, 6, 14});
  ground.SetCenter({0, -2.75f, 0});
  auto& look = floor.Add<MeshDrawer>();
  look.mesh = StageMesh(6.5f, 0.5f);
  look.material.baseColor = {0.32f, 0.34f, 0.4f, 1};

  for (int i = 0; i < kTruckCount; ++i) {
    SceneObject& model = scene.CreateObject("Player" + std::to_string(i), &stage);
    model.SetActive(false);                            // the menu shows the selected one
    model.transform().SetLocalPosition({0, 0.8f, 0});  // it settles onto the turntable
    // Without a template of this name the object stays bare, but it still joins the list below, so
    // a position in playerArr is the truck's index in kGarageTrucks as well.
    if (const ObjectTemplate* build = Templates::Find("PlayerTrucks/Player" + std::to_string(i)))
      (*build)(model);
    // On the stage the truck only stands there.
    if (auto* vehicle = model.Get<VehicleController>()) vehicle->canControl = false;
    if (auto* sound = model.Get<TruckSound>()) sound->SetEnabled(false);  // engine off
    // Clears whatever tag the template may have set, as these are display models and not the truck
    // of a race.
    model.SetTag("");
    m.manager.playerArr.push_back(&model);
  }
}

// Fills fields of two controllers: MenuManager gets the panel, the wallet text and the free-coins
// button, while PlayerProfile gets the picture and name on the badge. BuildProfile later completes
// the same PlayerProfile.
void BuildMainMenu(Menu& m, PlayerProfile& profile) {
  Scene& scene = m.scene;
  MenuManager& menu = m.manager;
  SceneObject& panel =
      ScreenPanel(scene, m.canvas, "MainMenuPanel", Color::Transparent(), &menu.mainMenuAnimtor);
  menu.MainMenuPanel = &panel;

  // A box reads x, y, width, height, then the anchor within the parent, where (0, 1) is the top
  // left and y grows upwards. Without an anchor it is placed from the parent's middle, as the
  // avatar and the name inside this badge are.
  Button& badge = IconButton(scene, panel, "ProfileButton", "", {24, -24, 440, 92, 0, 1}, kCard);
  auto& badgeRect = *badge.sceneObject().Get<UiBox>();
  badgeRect.origin = {0, 1, 0};
  Bind(badge, menu, &MenuManager::OpenProfilePanel);
  profile.avatarHolderMenu = &ui::Picture(scene, badge.sceneObject(), "AvatarHolderMenu",
                                          {-170, 0, 76, 76}, Color::White());
  profile.avatarHolderMenu->acceptsTouches = false;
  // The first avatar and the name "Bot" are starting contents; the profile keeps references to
  // both widgets so that it can replace them.
  profile.avatarHolderMenu->sprite = AvatarSprite(0);
  Text& nickname =
      ui::Label(scene, badge.sceneObject(), "NicknameTextMenu", "Bot", {40, 0, 320, 60}, 26);
  nickname.alignment = Text::Align::Left;
  profile.nicknameTextMenu = &nickname;

  SceneObject& wallet = ui::Rect(scene, panel, "Wallet", {-24, -24, 260, 64, 1, 1});
  wallet.Get<UiBox>()->origin = {1, 1, 0};
  ui::Picture(scene, wallet, "WalletBack", {0, 0, 260, 64}, kCard).acceptsTouches = false;
  CoinIcon(scene, wallet, "CoinIcon");
  menu.totalCoinsText = &ui::Label(scene, wallet, "TotalCoinsText", "0", {30, 0, 180, 50}, 32);

  // Hangs under the wallet: that one ends 24 + 64 = 88 below the top edge and this starts at 104,
  // leaving a gap of 16.
  Button& freeCoins = IconButton(scene, panel, "MenuWatchAdBtn", "", {-24, -104, 260, 64, 1, 1},
                                 {0.3f, 0.75f, 0.35f, 1});
  freeCoins.sceneObject().Get<UiBox>()->origin = {1, 1, 0};
  freeCoins.sceneObject().SetActive(false);  // shown once a rewarded ad has loaded
  // The service is looked up at each click, not when the menu is built, so a click without an ads
  // controller does nothing.
  freeCoins.OnClick([] {
    if (AdsController::Instance) AdsController::Instance->ShowRewardedAd(1);
  });
  // The manager gets the whole object, not the Button, because it is the object that was hidden
  // above and has to be activated to appear.
  menu.menuWatchAdBtn = &freeCoins.sceneObject();
  menu.watchAdCoinsAmount = &ui::Label(scene, freeCoins.sceneObject(), "WatchAdCoinsAmount",
                                       "GET 100 Free coins", {0, 0, 250, 56}, 24);

  ui::Label(scene, panel, "MenuTitle", "RIG RALLY", {0, 190, 700, 110}, 84).color = kGold;
  Bind(FocusStart(ui::PushButton(scene, panel, "PlayButton", "PLAY", {0, 150, 340, 96, 0.5f, 0})),
       menu, &MenuManager::OpenMapSelection);
  Bind(ui::PushButton(scene, panel, "ContinueButton", "CONTINUE", {-380, 150, 300, 80, 0.5f, 0}),
       menu, &MenuManager::OpenLevelSelection);
  Bind(ui::PushButton(scene, panel, "GarageButton", "GARAGE", {380, 150, 300, 80, 0.5f, 0}), menu,
       &MenuManager::OpenTruckSelection);
  Bind(CornerButton(scene, panel, "SettingsButton", "SETTINGS", {-24, 24, 200, 64, 1, 0}, kSlate),
       menu, &MenuManager::OpenSettings);
  Button& quit = CornerButton(scene, panel, "QuitButton", "QUIT", {24, 24, 160, 64, 0, 0}, kSlate);
  Ref<MenuManager> menuRef = &menu;
  // ExitPanel is still empty at this point, as BuildExitAndLoading runs later. The handler
  // therefore reads it through the manager when clicked instead of capturing the panel now.
  quit.OnClick([menuRef] {
    PlayClip(ClipName::ClickBtnSound);
    if (menuRef && menuRef->ExitPanel) menuRef->ExitPanel->SetActive(true);
  });
}

// The controller sits on the panel object itself, which is where BuildMenuScene looks it up again
// for the wiring between panels.
void BuildMapSelection(Menu& m) {
  Scene& scene = m.scene;
  MenuManager& menu = m.manager;
  SceneObject& panel =
      ScreenPanel(scene, m.canvas, "MapSelectionPanel", kShade, &menu.mapSelAnimator);
  menu.MapSelectionPanel = &panel;
  auto& maps = panel.Add<MapSelection>();
  maps.mapAnimator = menu.mapSelAnimator;
  maps.levelsAnimator = menu.levelSelAnimator;  // set again once level selection exists
  ui::Label(scene, panel, "MapTitle", "CHOOSE A MAP", {0, -110, 700, 80, 0.5f, 1}, 56);
  for (int t = 0; t < 4; ++t) {
    const std::string name = "Theme" + std::to_string(t) + "Button";
    // The cards stand at -450, -150, 150 and 450: steps of 300 for a width of 260 leave gaps of
    // 40.
    Button& theme =
        ui::PushButton(scene, panel, name, kThemeNames[t], {-450.0f + 300 * t, 40, 260, 260});
    theme.interactable = false;  // opened by map selection from saved progress
    FocusStart(theme);
    Bind(theme, maps, &MapSelection::OnThemeSelection, t);
    maps.themesBtns.push_back(&theme);
    // The name sits in a strip at the bottom, the view and the padlock above it, so a locked
    // map still says which one it is.
    SceneObject& card = theme.sceneObject();
    if (SceneObject* label = card.Find("Label"))
      if (auto* rect = label->Get<UiBox>()) {
        // The strip covers -123 to -67 of a card that reaches from -130 to 130, and the view above
        // it starts at -60, so the two do not overlap.
        rect->offset = {0, -95, 0};
        rect->size = {240, 56, 0};
      }
    Image& view = ui::Picture(scene, card, "Theme" + std::to_string(t) + "View", {0, 30, 224, 180},
                              Color::White());
    view.sprite = ThemeViewSprite(t);
    view.acceptsTouches = false;
    // Has the same box as the view and is created after it, so the padlock tile covers the
    // picture. Its object goes into lockImg at the theme's index, for map selection to switch.
    Image& lock = ui::Picture(scene, card, "Theme" + std::to_string(t) + "Lock", {0, 30, 224, 180},
                              Color::White());
    lock.sprite = LevelButtonSprite(false);
    lock.acceptsTouches = false;
    maps.lockImg.push_back(&lock.sceneObject());
  }
  // Unlike the theme cards, this button is not made non-interactable here, so it can be used from
  // the start.
  Bind(IconButton(scene, panel, "StuntMapButton", "FREE STUNT MAP", {0, -200, 420, 90},
                  {0.3f, 0.7f, 0.9f, 1}),
       maps, &MapSelection::StundMapSelect);
  Bind(CornerButton(scene, panel, "MapBackButton", "BACK", {24, -24, 160, 64, 0, 1}, kSlate), maps,
       &MapSelection::OnBack);
}

// Hands the new controller back through `out`, because the notice and loading builders need it.
// The component belongs to the panel's object; the pointer is just a way to reach it while the
// scene is being built.
void BuildLevelSelection(Menu& m, LevelSelection*& out) {
  Scene& scene = m.scene;
  MenuManager& menu = m.manager;
  SceneObject& panel =
      ScreenPanel(scene, m.canvas, "LevelSelectionPanel", kShade, &menu.levelSelAnimator);
  menu.LevelSelectionPanel = &panel;
  auto& levels = panel.Add<LevelSelection>();
  out = &levels;
  levels.levelsAnimator = menu.levelSelAnimator;
  levels.unlockBtnBG = LevelButtonSprite(true);
  levels.lockBtnBG = LevelButtonSprite(false);
  levels.themeNameText =
      &ui::Label(scene, panel, "ThemeNameText", "", {0, -110, 700, 80, 0.5f, 1}, 56);
  // Made once, outside the loops, and shared by the medals of all thirty level buttons.
  const SpriteRef medalSprite = MedalSprite();
  // Each pass collects one theme in a local `detail`, whose button and par-time lists run in step:
  // entry l of both belongs to level l.
  for (int t = 0; t < 4; ++t) {
    themeDetail detail;
    detail.themeName = kThemeNames[t];
    SceneObject& holder =
        ui::Rect(scene, panel, "Theme" + std::to_string(t) + "Levels", {0, 0, 1100, 400});
    // The four holders cover the same area of the panel, so they would overlap if shown together;
    // each is kept in its theme's detail so it can be switched on its own.
    detail.themeHolder = &holder;
    for (int l = 0; l < kThemeLevels[t]; ++l) {
      // Five to a row, the second row 200 lower: l = 7, which is level 8, gets column 2, so x = 0
      // and y = -110.
      const float x = -440.0f + 220 * (l % 5), y = l < 5 ? 90.0f : -110.0f;
      Button& level =
          ui::PushButton(scene, holder, "Level" + std::to_string(l + 1), "", {x, y, 150, 150});
      // The number label is the button's child "Text".
      SceneObject* label = level.sceneObject().Find("Label");
      // Found under the name PushButton gives it, so the renaming has to come after this lookup.
      label->SetName("Text");
      label->Get<Text>()->fontSize = 48;
      level.sceneObject().Get<Image>()->color = Color::White();
      level.interactable = false;  // opened by level selection from saved progress
      FocusStart(level);
      // The best time under the number and the medal it earned in the corner, both hidden
      // until the level has been won.
      Text& best = ui::Label(scene, level.sceneObject(), "BestTime", "", {0, -48, 150, 34}, 24);
      best.color = {0.12f, 0.1f, 0.08f, 1};
      best.sceneObject().SetActive(false);
      Image& medal =
          ui::Picture(scene, level.sceneObject(), "Medal", {52, 52, 52, 52}, Color::White());
      medal.sprite = medalSprite;
      medal.sceneObject().SetActive(false);
      // Passes the index from 0, although the object's name counts from 1: the button "Level3"
      // sends 2. The theme is not passed, so the controller has to know for itself which one is
      // open.
      Bind(level, levels, &LevelSelection::OnPlay, l);
      detail.levelsBtnsArr.push_back(&level);
      detail.parTimes.push_back(LevelParTimes(t, l));
    }
    // Stores a copy, so this must stay after the loop: buttons added to `detail` later would not
    // reach the controller.
    levels.levelssDetailArr.push_back(detail);
  }
  Bind(CornerButton(scene, panel, "LevelBackButton", "BACK", {24, -24, 160, 64, 0, 1}, kSlate),
       levels, &LevelSelection::OnBack);
  // Pictures and prices by truck index, for the notice about a new truck. The pictures are painted
  // here, once per truck, in the same paint that PaintOf gives for that index.
  for (int i = 0; i < kTruckCount; ++i) {
    const GarageTruck& truck = kGarageTrucks[static_cast<std::size_t>(i)];
    levels.TrucksImgsArr.push_back(TruckPictureSprite(PaintOf(i), i));
    levels.TrucksPricesArr.push_back(truck.price);
  }
}

// The shown truck's speed, acceleration and handling, under the back button.
void BuildGarageBars(Scene& scene, SceneObject& panel, PlayerChoose& garage) {
  // Starts 112 below the top edge, 24 under the back button, which ends at 24 + 64 = 88.
  SceneObject& stats = ui::Rect(scene, panel, "TruckBars", {24, -112, 380, 150, 0, 1});
  stats.Get<UiBox>()->origin = {0, 1, 0};
  ui::Picture(scene, stats, "TruckBarsBack", {0, 0, 380, 150}, kCard).acceptsTouches = false;
  // Each row names its caption, the prefix for its objects and, as a pointer to member, the field
  // of PlayerChoose that receives the bar. One loop can then build all three; a new row also needs
  // the loop's count raised.
  const struct {
    const char* label;
    std::string name;
    Ref<Image> PlayerChoose::*bar;
  } rows[] = {{"SPEED", "Speed", &PlayerChoose::speedBar},
              {"ACCELERATION", "Acceleration", &PlayerChoose::accelerationBar},
              {"HANDLING", "Handling", &PlayerChoose::handlingBar}};
  for (std::size_t r = 0; r < 3; ++r) {
    // Rows at 42, 0 and -42, centred on the card.
    const float y = 42 - 42 * static_cast<float>(r);
    const std::string& name = rows[r].name;
    ui::Label(scene, stats, name + "Label", rows[r].label, {-88, y, 180, 32}, 20);
    ui::Picture(scene, stats, name + "BarBack", {92, y, 160, 16}, {0.12f, 0.13f, 0.18f, 1})
        .acceptsTouches = false;
    // The bar takes exactly the box of the dark strip created just before it, so the strip shows
    // wherever the bar is not filled.
    garage.*rows[r].bar =
        &ui::Bar(scene, stats, name + "Bar", {92, y, 160, 16}, {0.95f, 0.62f, 0.1f, 1});
  }
}

// The truck's name, and whether it is owned or what it costs.
void BuildGarageCard(Scene& scene, SceneObject& panel, PlayerChoose& garage) {
  ui::Picture(scene, panel, "GarageCard", {0, 110, 560, 150, 0.5f, 0}, kCard).acceptsTouches =
      false;
  garage.nameText = &ui::Label(scene, panel, "NameText", "", {0, 150, 520, 56, 0.5f, 0}, 40);
  // The field holds the label's object rather than its Text, because the price tag is hung beneath
  // that object and is meant to come and go with it. "OWNED" below has the same box, so just one
  // of the two should be visible at a time.
  garage.lockedText =
      &ui::Label(scene, panel, "LockedText", "LOCKED", {-200, 96, 150, 40, 0.5f, 0}, 24)
           .sceneObject();
  // The price tag belongs to the "LOCKED" line: an owned truck has nothing left to pay.
  SceneObject& priceTag = ui::Rect(scene, *garage.lockedText, "PriceTag", {200, 0, 300, 44});
  CoinIcon(scene, priceTag, "PriceCoinIcon");
  garage.priceText = &ui::Label(scene, priceTag, "PriceText", "", {20, 0, 200, 44}, 32);
  garage.unlockedText =
      &ui::Label(scene, panel, "UnlockedText", "OWNED", {-200, 96, 150, 40, 0.5f, 0}, 24)
           .sceneObject();
}

// The wallet and the free-coins button.
void BuildGarageWallet(Scene& scene, SceneObject& panel, PlayerChoose& garage, MenuManager& menu) {
  SceneObject& wallet = ui::Rect(scene, panel, "GarageWallet", {-24, -24, 260, 64, 1, 1});
  wallet.Get<UiBox>()->origin = {1, 1, 0};
  ui::Picture(scene, wallet, "GarageWalletBack", {0, 0, 260, 64}, kCard).acceptsTouches = false;
  CoinIcon(scene, wallet, "GarageCoinIcon");
  Text& coins = ui::Label(scene, wallet, "TotalCoinsTextGarage", "0", {30, 0, 180, 50}, 32);
  // One text, known to both controllers, so each can write the garage's balance. The main menu's
  // wallet is a separate text that must be updated on its own.
  garage.totalCoinsText = &coins;
  menu.totalCoinsTextGarage = &coins;

  Button& freeCoins = IconButton(scene, panel, "GarageWatchAdBtn", "", {-24, -104, 260, 64, 1, 1},
                                 {0.3f, 0.75f, 0.35f, 1});
  freeCoins.sceneObject().Get<UiBox>()->origin = {1, 1, 0};
  freeCoins.sceneObject().SetActive(false);
  // Makes the same request as the main menu's free-coins button, again with the service looked up
  // when clicked. The two buttons are separate objects, each with its own field in MenuManager.
  freeCoins.OnClick([] {
    if (AdsController::Instance) AdsController::Instance->ShowRewardedAd(1);
  });
  menu.garageWatchAdBtn = &freeCoins.sceneObject();
  menu.watchAdCoinsAmountGarage =
      &ui::Label(scene, freeCoins.sceneObject(), "WatchAdCoinsAmountGarage", "GET 100 Free coins",
                 {0, 0, 250, 56}, 24);
}

void BuildGarageButtons(Scene& scene, SceneObject& panel, PlayerChoose& garage, MenuManager& menu) {
  Bind(IconButton(scene, panel, "LeftButton", "<", {80, 0, 110, 110, 0, 0.5f}, kSlate), garage,
       &PlayerChoose::ToggleLeft);
  Bind(IconButton(scene, panel, "RightButton", ">", {-80, 0, 110, 110, 1, 0.5f}, kSlate), garage,
       &PlayerChoose::ToggleRight);
  // EQUIP and UNLOCK share one box, so they are alternatives for the controller to switch between.
  // Both carry the focus mark, so that the focus can start on whichever is up.
  Button& equip = ui::PushButton(scene, panel, "EquipBtn", "EQUIP", {460, 70, 240, 80, 0.5f, 0});
  Bind(FocusStart(equip), garage, &PlayerChoose::ConfirmButton);
  garage.equipBtn = &equip.sceneObject();
  Button& unlock = IconButton(scene, panel, "UnlockBtn", "UNLOCK", {460, 70, 240, 80, 0.5f, 0},
                              {0.3f, 0.75f, 0.35f, 1});
  Bind(FocusStart(unlock), garage, &PlayerChoose::OnUnlock);
  garage.unlockBtn = &unlock.sceneObject();
  Button& back =
      CornerButton(scene, panel, "GarageBackButton", "BACK", {24, -24, 160, 64, 0, 1}, kSlate);
  // Bound twice, the garage's handler first and the menu's second. This relies on OnClick adding a
  // handler rather than replacing the one before.
  Bind(back, garage, &PlayerChoose::OnBack);
  Bind(back, menu, &MenuManager::CloseTruckSelPanel);
}

// The bursts are objects of the 3D scene, half a unit above the turntable's top, and not part of
// the canvas panel. The controller keeps one for an unlock and a list of six for changing trucks,
// entry k in the colour PaintOf(k).
void BuildGarageEffects(Scene& scene, PlayerChoose& garage) {
  SceneObject& effects = scene.CreateObject("GarageEffects");
  effects.transform().SetLocalPosition({0, 0.5f, 0});
  auto& burst = scene.CreateObject("PlayerUnlockEffect", &effects).Add<ParticleSystem>();
  burst.emitColor = kGold;
  burst.burstCount = 80;
  garage.playerUnlockEffect = &burst;
  for (int k = 0; k < 6; ++k) {
    auto& change = scene.CreateObject("PlayerChangeEffect" + std::to_string(k), &effects)
                       .Add<ParticleSystem>();
    change.emitColor = PaintOf(k);
    change.burstCount = 40;
    garage.playerChangeEffect.push_back(&change);
  }
}

// Needs BuildStage to have run. The panel is transparent, so the truck on the stage stays visible
// behind the controls. `out` gives the controller to BuildNotice, which uses its animator.
void BuildGarage(Menu& m, PlayerChoose*& out) {
  Scene& scene = m.scene;
  MenuManager& menu = m.manager;
  SceneObject& panel = ScreenPanel(scene, m.canvas, "TruckSelectionPanel", Color::Transparent(),
                                   &menu.truckSelAnimator);
  menu.TruckSelectionPanel = &panel;
  auto& garage = panel.Add<PlayerChoose>();
  out = &garage;
  garage.animator = menu.truckSelAnimator;
  // Names, prices, bars and models are parallel lists: entry 2 of each describes the object
  // "Player2". Reordering kGarageTrucks alone would pair names and prices with the wrong models.
  for (const GarageTruck& truck : kGarageTrucks) {
    garage.playerNamesArr.push_back(truck.name);
    garage.playerPricesArr.push_back(truck.price);
  }
  // Takes the list as it stands now; a model added to the manager afterwards would be missing from
  // the garage.
  garage.player = menu.playerArr;
  for (int i = 0; i < kTruckCount; ++i) {
    const GarageBars bars = GarageBarsOf(i);
    garage.playerBarsArr.push_back({bars.speed, bars.acceleration, bars.handling});
  }
  BuildGarageBars(scene, panel, garage);
  BuildGarageCard(scene, panel, garage);
  BuildGarageWallet(scene, panel, garage, menu);
  BuildGarageButtons(scene, panel, garage, menu);
  BuildGarageEffects(scene, garage);
}

// Declared ahead because BuildSettings calls it and its definition follows further down.
void BuildDesktopSettings(Scene& scene, SceneObject& panel);

void BuildSettings(Menu& m) {
  Scene& scene = m.scene;
  MenuManager& menu = m.manager;
  SoundManager& sound = m.sound;
  SceneObject& panel =
      ScreenPanel(scene, m.canvas, "SettingsPanel", kShade, &menu.settingsAnimator);
  menu.SettingsPanel = &panel;
  ui::Picture(scene, panel, "SettingsCard", {0, 0, 1200, 640}, kCard).acceptsTouches = false;
  ui::Label(scene, panel, "SettingsTitle", "SETTINGS", {0, 265, 600, 70}, 52);

  // The left half: sound, music and the on-screen controls; the right half: the desktop's own.
  auto slider = [&](const std::string& name, const std::string& label, float y) -> Slider& {
    ui::Label(scene, panel, name + "Label", label, {-510, y, 140, 44}, 30);
    ui::Picture(scene, panel, name + "Track", {-300, y, 260, 14}, kSlate).acceptsTouches = false;
    // The slider's own area is 280 by 48, larger than the visible track of 260 by 14, which leaves
    // room around the thin strip. The strip takes no touches, so it cannot get in the slider's
    // way.
    SceneObject& object = ui::Rect(scene, panel, name, {-300, y, 280, 48});
    auto& s = object.Add<Slider>();
    object.Add<SliderDrag>();
    return s;
  };
  Slider& soundSlider = slider("SoundSlider", "SOUND", 160);
  Slider& musicSlider = slider("MusicSlider", "MUSIC", 80);
  // The sound service was created before any panel, so its widgets are filled in here: two
  // sliders, two percentage texts and, below, two ticks.
  sound.soundSlider = &soundSlider;
  sound.musicSlider = &musicSlider;
  sound.SoundText = &ui::Label(scene, panel, "SoundText", "100 %", {-85, 160, 120, 44}, 30);
  sound.MusicText = &ui::Label(scene, panel, "MusicText", "100 %", {-85, 80, 120, 44}, 30);
  // The sliders' callbacks take a Ref, not the local reference `sound`, so a change that arrives
  // after the service is gone is ignored.
  Ref<SoundManager> service = &sound;
  soundSlider.OnValueChanged([service](float v) {
    if (service) service->SoundControl(v);
  });
  musicSlider.OnValueChanged([service](float v) {
    if (service) service->MusicControl(v);
  });

  Button& touch = IconButton(scene, panel, "TouchButton", "BUTTONS", {-420, -20, 220, 76}, kSlate);
  // The handler's argument tells the two schemes apart: 0 for BUTTONS and 1 for STEERING.
  Bind(touch, sound, &SoundManager::SetMobileController, 0);
  Button& steering =
      IconButton(scene, panel, "SteeringButton", "STEERING", {-180, -20, 220, 76}, kSlate);
  Bind(steering, sound, &SoundManager::SetMobileController, 1);
  SceneObject& touchCheck = CheckMark(scene, touch.sceneObject(), "TouchCheck", {-88, 0, 32, 32});
  SceneObject& steeringCheck =
      CheckMark(scene, steering.sceneObject(), "SteeringCheck", {-88, 0, 32, 32});
  // Both ticks are left visible here, unlike the avatars' ticks in the profile; the service holds
  // the two objects and so can show the one that applies.
  sound.touchCheck = &touchCheck;
  sound.steeringCheck = &steeringCheck;

  Bind(IconButton(scene, panel, "SettingsBackButton", "BACK", {-300, -250, 200, 64}, kSlate), menu,
       &MenuManager::CloseSettingPanel);
  BuildDesktopSettings(scene, panel);  // last: its key prompt covers the rest
}

// Full screen and vsync (where it can be switched) under the on-screen controls; a key per driving
// control on the right, with the prompt that takes the key over the whole panel.
void BuildDesktopSettings(Scene& scene, SceneObject& panel) {
  auto& desktop = panel.Add<DesktopSettingsPanel>();
  Ref<DesktopSettingsPanel> ref = &desktop;
  // Makes a button with an empty caption and a text of its own on top, and returns that text. The
  // panel's controller keeps it, so it can write the current state on the button.
  auto toggle = [&](const std::string& name, float x, void (DesktopSettingsPanel::*handler)()) {
    Button& button = IconButton(scene, panel, name, "", {x, -120, 220, 76}, kSlate);
    Bind(button, desktop, handler);
    return &ui::Label(scene, button.sceneObject(), name + "Text", "", {0, 0, 214, 60}, 21);
  };
  // Without a vsync switch (the browser) the full-screen row sits alone, over the back button.
  const bool vsync = Platform::VsyncSwitchable();
  // At -420 and -180 the two switches line up with the control-scheme buttons above them; -300 is
  // the middle of that pair.
  desktop.fullscreenText = toggle("FullscreenButton", vsync ? -420.0f : -300.0f,
                                  &DesktopSettingsPanel::ToggleFullscreen);
  // Where vsync cannot be switched, neither the button nor its text is made, and vsyncText stays
  // empty.
  if (vsync) desktop.vsyncText = toggle("VsyncButton", -180, &DesktopSettingsPanel::ToggleVsync);

  ui::Label(scene, panel, "DrivingKeysTitle", "DRIVING KEYS", {300, 180, 480, 50}, 34);
  for (std::size_t i = 0; i < KeyBindings::kControls.size(); ++i) {
    // Rows of 40 at steps of 46. Eight fit: the eighth is centred at -196 and ends at -216, just
    // above the reset button, whose top is at -218. A ninth control needs another layout.
    const float y = 126 - 46.0f * static_cast<float>(i);
    const std::string name = "Key" + std::to_string(i) + "Button";
    ui::Label(scene, panel, "Key" + std::to_string(i) + "Label",
              KeyBindings::NameOf(KeyBindings::kControls[i]), {190, y, 240, 40}, 24)
        .alignment = Text::Align::Right;
    Button& key = IconButton(scene, panel, name, "", {430, y, 200, 40}, kSlate);
    Bind(key, desktop, &DesktopSettingsPanel::ChooseKey, static_cast<int>(i));
    // Filled in the order of kControls, so entry i shows the key of the control whose index the
    // button passes to ChooseKey.
    desktop.keyTexts.push_back(
        &ui::Label(scene, key.sceneObject(), name + "Text", "", {0, 0, 190, 36}, 22));
  }
  Bind(IconButton(scene, panel, "ResetKeysButton", "DEFAULT KEYS", {300, -250, 260, 64}, kSlate),
       desktop, &DesktopSettingsPanel::ResetKeys);

  // Created after the settings' other widgets, so that it lies over them, and hidden until a key
  // is to be chosen.
  SceneObject& prompt = ui::Panel(scene, panel, "KeyPrompt", {0, 0, 0, 0.6f}, false);
  // Takes kCard's colour but alpha 1 instead of 0.95, so that the rows behind do not show through
  // the prompt.
  ui::Picture(scene, prompt, "KeyPromptCard", {0, 0, 720, 300}, {kCard.r, kCard.g, kCard.b, 1})
      .acceptsTouches = false;
  desktop.promptText = &ui::Label(scene, prompt, "KeyPromptText", "", {0, 60, 680, 60}, 40);
  desktop.promptNote = &ui::Label(scene, prompt, "KeyPromptNote", "", {0, -10, 680, 44}, 26);
  desktop.promptNote->color = kGold;
  IconButton(scene, prompt, "KeyPromptCancel", "CANCEL", {0, -100, 220, 70}, kSlate).OnClick([ref] {
    if (ref) ref->CancelKeyChoice();
  });
  desktop.keyPrompt = &prompt;
}

// Completes the PlayerProfile begun in BuildMainMenu. The avatar therefore has two holders, one on
// the menu's badge and one on this panel, and both start with avatar 0.
void BuildProfile(Menu& m, PlayerProfile& profile) {
  Scene& scene = m.scene;
  MenuManager& menu = m.manager;
  SceneObject& panel =
      ScreenPanel(scene, m.canvas, "UserProfilePanel", kShade, &menu.profileAnimator);
  menu.UserProfilePanel = &panel;
  ui::Picture(scene, panel, "ProfileCard", {0, 0, 820, 560}, kCard).acceptsTouches = false;
  ui::Label(scene, panel, "ProfileTitle", "YOUR PROFILE", {0, 230, 600, 70}, 52);

  SceneObject& field = ui::Rect(scene, panel, "NicknameIF", {60, 140, 440, 64});
  field.Add<Image>().color = {0.9f, 0.92f, 0.95f, 1};
  auto& input = field.Add<TextField>();
  input.maxCharacters = 16;
  input.focusOnShow = true;
  profile.nicknameIF = &input;
  profile.nicknameAnim = &field.Add<Animator>();
  // Registered with the keyboard class and not with an object of this scene. The callback captures
  // nothing, so it holds no reference that could go stale once the menu is gone.
  OnScreenKeyboard::OnKeyPressed([] { PlayClip(ClipName::ClickBtnSound); });
  ui::Label(scene, panel, "NicknameHint", "NICKNAME", {-270, 140, 180, 44}, 28);

  profile.avatarHolderPanel =
      &ui::Picture(scene, panel, "AvatarHolderPanel", {-300, 10, 120, 120}, Color::White());
  profile.avatarHolderPanel->acceptsTouches = false;
  profile.avatarHolderPanel->sprite = AvatarSprite(0);
  for (int a = 0; a < kAvatarCount; ++a) {
    // The sprites, the ticks and the index bound to each button share the order of this loop, so a
    // click on button a refers to avatarsArr[a] and avatarCheckArr[a].
    profile.avatarsArr.push_back(AvatarSprite(a));
    // Six buttons of 88 at steps of 95, from -170 to 305; the last ends at 349, inside the card's
    // right edge at 410.
    Button& pick = ui::PushButton(scene, panel, "Avatar" + std::to_string(a) + "Button", "",
                                  {-170.0f + 95 * a, 10, 88, 88});
    auto* image = pick.sceneObject().Get<Image>();
    image->color = Color::White();
    image->sprite = profile.avatarsArr.back();
    Bind(pick, profile, &PlayerProfile::OnChnageAvatar, a);
    SceneObject& check = CheckMark(scene, pick.sceneObject(),
                                   "Avatar" + std::to_string(a) + "Check", {32, 32, 30, 30});
    // Just the first tick is shown, to match the avatar 0 that both holders start with.
    check.SetActive(a == 0);
    profile.avatarCheckArr.push_back(&check);
  }
  Bind(ui::PushButton(scene, panel, "ConfirmProfileButton", "LET'S GO", {0, -140, 300, 84}),
       profile, &PlayerProfile::OnGoAhead);
  Bind(
      IconButton(scene, panel, "PrivacyPolicyButton", "PRIVACY POLICY", {0, -230, 300, 50}, kSlate),
      profile, &PlayerProfile::ReadPrivacyPolicy);
  profile.privacyPolicyHost = kPrivacyPolicyHost;
}

// Joins level selection to the garage: the notice belongs to LevelSelection, but its main button
// leads to the truck panel. It therefore has to run after both of those builders.
void BuildNotice(Menu& m, LevelSelection& levels, PlayerChoose& garage) {
  Scene& scene = m.scene;
  SceneObject& notice =
      ui::Panel(scene, m.canvas, "TrucksUnlockNotifyPanel", Color::Transparent(), false);
  levels.TrucksUnlockNotifyPanel = &notice;
  levels.notifyAnimator = &notice.Add<Animator>();
  ui::Picture(scene, notice, "NotifyCard", {0, 0, 560, 360}, kCard);
  ui::Label(scene, notice, "NotifyTitle", "NEW TRUCK AVAILABLE!", {0, 130, 520, 56}, 36);
  // Twice the size of the 128 by 64 truck pictures, which keeps their proportions. No sprite is
  // set yet; the pictures are in the controller's TrucksImgsArr.
  levels.TruckImgHolder =
      &ui::Picture(scene, notice, "TruckImgHolder", {0, 20, 256, 128}, Color::White());
  levels.TruckImgHolder->acceptsTouches = false;
  Bind(FocusStart(ui::PushButton(scene, notice, "NotifyGarageButton", "GO TO GARAGE",
                                 {90, -120, 280, 70})),
       levels, &LevelSelection::UnlockNewGun);
  Ref<SceneObject> noticeRef = &notice;
  IconButton(scene, notice, "NotifyCloseButton", "LATER", {-160, -120, 160, 70}, kSlate)
      .OnClick([noticeRef] {
        PlayClip(ClipName::CloseBtnSound);
        if (noticeRef) noticeRef->SetActive(false);
      });
  // Both values come from BuildGarage. Taken any earlier, they would be copied while still empty.
  levels.TruckSelectionPanel = m.manager.TruckSelectionPanel;
  levels.truckSelectionAnimator = garage.animator;
}

void BuildCalendar(Menu& m) {
  Scene& scene = m.scene;
  MenuManager& menu = m.manager;
  SceneObject& window = ui::Panel(scene, m.canvas, "DailyRewardPanel", kShade, false);
  menu.DailyRewardPanel = &window;
  auto& calendar = window.Add<DailyRewardCalendar>();
  calendar.window = &window;
  // With false, closing the reward pop-up closes the calendar window as well; the pop-up's button
  // below reads this at the click.
  calendar.keepOpen = false;
  ui::Picture(scene, window, "CalendarCard", {0, 0, 1000, 520}, kCard).acceptsTouches = false;
  ui::Label(scene, window, "CalendarTitle", "DAILY REWARDS", {0, 210, 700, 70}, 52);
  for (int d = 0; d < DailyRewardCalendar::kDays; ++d) {
    const std::string name = "Day" + std::to_string(d + 1);
    // Cells 120 wide at steps of 135, so 15 lie between neighbours. Cell, text and claimed mark of
    // a day go into three lists at the same index.
    Image& cell = ui::Picture(scene, window, name, {-405.0f + 135 * d, 60, 120, 150}, kSlate);
    cell.acceptsTouches = false;
    calendar.dayImages.push_back(&cell);
    calendar.dayTexts.push_back(
        &ui::Label(scene, cell.sceneObject(), name + "Text", "", {0, 0, 110, 120}, 26));
    SceneObject& mark = ui::Rect(scene, cell.sceneObject(), name + "Claimed", {0, -50, 40, 40});
    mark.Add<Image>().color = {0.3f, 0.8f, 0.35f, 1};
    mark.SetActive(false);
    calendar.dayClaimedMarks.push_back(&mark);
  }
  calendar.timerText = &ui::Label(scene, window, "CalendarTimerText", "", {0, -60, 700, 44}, 28);
  calendar.tallyText = &ui::Label(scene, window, "CalendarStarsText", "", {0, -110, 400, 44}, 28);
  Button& claim =
      FocusStart(ui::PushButton(scene, window, "ClaimButton", "CLAIM", {150, -190, 260, 80}));
  calendar.claimButton = &claim;
  // This one Ref serves both the claim button and the pop-up's close button; each closure gets its
  // own copy and tests it.
  Ref<DailyRewardCalendar> cal = &calendar;
  claim.OnClick([cal] {
    PlayClip(ClipName::StartBtnSound);
    if (cal) cal->Claim();
  });
  Ref<SceneObject> windowRef = &window;
  // One closure for both the CLOSE button and the X, so the two behave the same. It hides the
  // window and claims nothing.
  auto closeWindow = [windowRef] {
    PlayClip(ClipName::ClickBtnSound);
    if (windowRef) windowRef->SetActive(false);
  };
  IconButton(scene, window, "CalendarCloseButton", "CLOSE", {-150, -190, 200, 70}, kSlate)
      .OnClick(closeWindow);
  // Inside the card's corner, clear of the wallet and free-coins button behind the window.
  IconButton(scene, window, "CalendarCloseX", "X", {444, 204, 64, 64}, kSlate).OnClick(closeWindow);

  // The pop-up sits over the window, so it can play its exit while the window closes.
  SceneObject& popup = ui::Panel(scene, m.canvas, "RewardPopup", Color::Transparent(), false);
  calendar.rewardPopup = &popup;
  calendar.rewardPopupAnimator = &popup.Add<Animator>();
  // Opaque: the calendar's days must not show through the reward.
  ui::Picture(scene, popup, "RewardCard", {0, 0, 480, 300}, {0.17f, 0.21f, 0.3f, 1});
  calendar.rewardPopupText = &ui::Label(scene, popup, "RewardText", "", {0, 40, 440, 80}, 48);
  Ref<MenuManager> menuRef = &menu;
  ui::PushButton(scene, popup, "RewardPopupCloseButton", "NICE!", {0, -90, 220, 70})
      .OnClick([menuRef, cal] {
        PlayClip(ClipName::ClickBtnSound);
        if (!menuRef || !cal) return;
        // The menu manager runs the routine, and its object is not hidden by this click. The
        // calendar's window is switched off on the next line, while the pop-up still has its exit
        // to play.
        menuRef->StartRoutine(menuRef->CloseAfterShowPanel(
            cal->rewardPopup, cal->rewardPopupAnimator, "RewardedOut", 0.5f));
        if (!cal->keepOpen && cal->window) cal->window->SetActive(false);
      });
}

// Called last of the screen builders, as it needs both selection controllers and its panels are
// meant to lie over the others.
void BuildExitAndLoading(Menu& m, MapSelection& maps, LevelSelection& levels) {
  Scene& scene = m.scene;
  MenuManager& menu = m.manager;
  SceneObject& exit = ui::Panel(scene, m.canvas, "ExitPanel", kShade, false);
  menu.ExitPanel = &exit;
  ui::Picture(scene, exit, "ExitCard", {0, 0, 620, 320}, kCard).acceptsTouches = false;
  ui::Label(scene, exit, "ExitTitle", "LEAVE THE GAME?", {0, 90, 560, 60}, 44);
  Bind(IconButton(scene, exit, "YesExitButton", "YES", {-130, -70, 200, 80}, kSlate), menu,
       &MenuManager::YesExit);
  Bind(FocusStart(ui::PushButton(scene, exit, "NoExitButton", "NO", {130, -70, 200, 80})), menu,
       &MenuManager::NoExit);
  // Slot of the house ad inside the exit confirmation, handed to the shared house-ads service
  // (which outlives this scene; the reference reads empty once the menu is gone).
  Image& adSlot = ui::Picture(scene, exit, "ExitPanelAdSlot", {0, 250, 600, 150}, Color::White());
  adSlot.sceneObject().Add<Button>().keyFocusable = false;  // an ad is never the focus
  adSlot.sceneObject().SetActive(false);
  // Without a house-ads service the slot is handed to no one and stays hidden, and the exit panel
  // works without it.
  if (SelfAds::instance) SelfAds::instance->exitPanelInterstitialAd = &adSlot.sceneObject();

  SceneObject& notSaving = ui::Panel(scene, m.canvas, "NotSavingPanel", kShade, false);
  menu.NotSavingPanel = &notSaving;
  ui::Picture(scene, notSaving, "NotSavingCard", {0, 0, 760, 320}, kCard).acceptsTouches = false;
  ui::Label(scene, notSaving, "NotSavingTitle", "PROGRESS IS NOT SAVED", {0, 95, 700, 60}, 40);
  menu.notSavingText = &ui::Label(scene, notSaving, "NotSavingText", "", {0, 10, 700, 90}, 24);
  Ref<SceneObject> notSavingRef = &notSaving;
  ui::PushButton(scene, notSaving, "NotSavingCloseButton", "OK", {0, -100, 200, 70})
      .OnClick([notSavingRef] {
        PlayClip(ClipName::CloseBtnSound);
        if (notSavingRef) notSavingRef->SetActive(false);
      });

  // Alpha 1, unlike the other panels' shade: while loading, nothing of the menu shows through.
  SceneObject& loading =
      ui::Panel(scene, m.canvas, "LoadingPanel", {0.08f, 0.09f, 0.12f, 1}, false);
  menu.LoadingPanel = &loading;
  ui::Label(scene, loading, "LoadingTitle", "LOADING", {0, 60, 600, 90}, 64);
  Image& bar = ui::Bar(scene, loading, "LoadingBar", {0, -180, 800, 28}, kGold);
  Text& text = ui::Label(scene, loading, "LoadingText", "0 %", {0, -240, 300, 40}, 30);
  // Both controllers get the same panel, since either of them can start a load.
  maps.LoadingPanel = levels.LoadingPanel = &loading;
  // One display for both loads: map selection's stunt map and level selection's races.
  auto& display = loading.Add<LoadingDisplay>();
  display.loaderImage = &bar;
  display.loaderText = &text;
  maps.loadingDisplay = levels.loadingDisplay = &display;
}

}  // namespace

// The menu scene: the truck stage under the orbiting camera, and the panels of the main menu,
// map and level selection, garage, settings, profile, the daily-reward calendar and the exit
// confirmation, each wired to its controller.
void BuildMenuScene(Scene& scene) {
  // The services and controllers come first, because the panel builders store references in them
  // and bind buttons to their methods.
  SoundManager& sound = AddSoundService(scene);
  SceneObject& managerObject = scene.CreateObject("MenuManager");
  MenuManager& manager = managerObject.Add<MenuManager>();
  PlayerProfile& profile = scene.CreateObject("PlayerProfile").Add<PlayerProfile>();
  SceneObject& canvas = ui::Canvas(scene, "Canvas");
  Menu m{scene, canvas, manager, sound};

  BuildStage(m);
  BuildMainMenu(m, profile);
  BuildMapSelection(m);
  // Stays null until BuildLevelSelection sets it, as `garage` does until BuildGarage. Both are
  // dereferenced below without a test, so the builders that set them must come before BuildNotice
  // and BuildExitAndLoading.
  LevelSelection* levels = nullptr;
  BuildLevelSelection(m, levels);
  PlayerChoose* garage = nullptr;
  BuildGarage(m, garage);
  BuildSettings(m);
  BuildProfile(m, profile);
  BuildNotice(m, *levels, *garage);
  BuildCalendar(m);
  // BuildMapSelection returns nothing, so its controller is fetched from the panel it was added
  // to.
  MapSelection& maps = *manager.MapSelectionPanel->Get<MapSelection>();
  BuildExitAndLoading(m, maps, *levels);

  // Cross-panel references, now that every panel exists.
  maps.LevelsPanel = manager.LevelSelectionPanel;
  // Replaces the value BuildMapSelection copied before the level panel's animator existed; without
  // this line map selection would keep an empty reference.
  maps.levelsAnimator = manager.levelSelAnimator;
  maps.MenuPanel = manager.MainMenuPanel;
  maps.menuAnimator = manager.mainMenuAnimtor;
  levels->ThemesPanel = manager.MapSelectionPanel;
  levels->themesAnimator = manager.mapSelAnimator;

  AddHouseAdSlots(scene);
}

}  // namespace rr
