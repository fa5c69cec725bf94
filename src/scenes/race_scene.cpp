/*
 * Builds the object tree of one race scene in code: cameras, levels, a canvas of panels, and the
 * links the running race uses to reach them. BuildRaceScene creates the GameManager first and
 * hands it to the helpers, which store the panels and texts they make in its fields, while buttons
 * call back into it through member-function pointers. The displays kept by RaceHud are created
 * inside the gameplay panel and passed on to the results panels. Order matters throughout:
 * siblings made later are drawn over earlier ones, and some steps dereference or look up objects
 * that earlier steps created. A negative theme selects the stunt variant, which has fewer race
 * displays and extra readouts.
 */
#include "core/sound_manager.h"
#include "platform/render/camera.h"
#include "platform/ui/builtin_sprites.h"
#include "platform/ui/key_focus.h"
#include "platform/ui/key_shortcut.h"
#include "race/game_manager.h"
#include "race/key_hints.h"
#include "race/race_cameras.h"
#include "race/race_hud.h"
#include "scenes/house_ad_slots.h"
#include "scenes/scene_builders.h"
#include "scenes/track_builder.h"
#include "scenes/truck_assembly.h"
#include "scenes/ui_builder.h"

namespace rr {
namespace {

// Black at 55% opacity, shared by the pause, results and time-out panels so the scene stays
// visible but dimmed behind them.
constexpr Color kPanelShade{0, 0, 0, 0.55f};

// The position is local to the parent, so moving the parent would carry the camera along.
SceneObject& AddCamera(Scene& scene, SceneObject& parent, const std::string& name, Vector3 at,
                       bool active) {
  SceneObject& object = scene.CreateObject(name, &parent);
  object.Add<Camera>();
  object.transform().SetLocalPosition(at);
  object.SetActive(active);
  return object;
}

// A button on a panel that calls one of the race controller's handlers.
Button& RaceButton(Scene& scene, SceneObject& panel, const std::string& name,
                   const std::string& label, ui::Box box, GameManager& race,
                   void (GameManager::*handler)()) {
  Button& button = ui::PushButton(scene, panel, name, label, box);
  // The handler is captured as a member-function pointer next to a Ref, not a raw pointer. The Ref
  // is resolved at each click, and a click does nothing once it yields null.
  button.OnClick([target = Ref<GameManager>(&race), handler] {
    if (GameManager* r = target.get()) (r->*handler)();
  });
  return button;
}

// Creates one value label per row and stores it through the given pointer. Rows start at y 150 and
// step down by 56, so five rows land at 150, 94, 38, -18 and -74. AddResultsCaptions uses the same
// start and step, and that is all that pairs a caption with its value: both lists need the same
// order and length.
void AddResultsTexts(Scene& scene, SceneObject& panel,
                     std::initializer_list<std::pair<const char*, Ref<Text>*>> lines) {
  float y = 150;
  // Elements of an initializer_list are const, but field is a pointer, so the assignment below
  // still writes into the GameManager member it points to.
  for (auto& [name, field] : lines) {
    *field = &ui::Label(scene, panel, name, "0", {120, y, 300, 44}, 32);
    y -= 56;
  }
}

// Draws the right-aligned names for the rows AddResultsTexts fills. Change the start or step here
// and there together, or captions drift away from their values.
void AddResultsCaptions(Scene& scene, SceneObject& panel,
                        std::initializer_list<const char*> names) {
  float y = 150;
  for (const char* caption : names) {
    // The object's name is the caption plus a suffix, so "COINS" becomes "COINSCaption". This
    // keeps caption objects distinct from the value labels on the same panel.
    ui::Label(scene, panel, std::string(caption) + "Caption", caption, {-160, y, 320, 44}, 30)
        .alignment = Text::Align::Right;
    y -= 56;
  }
}

// The race displays: place, speed, progress with a marker per truck, the wrong-way notice, the
// start's GO and the fade over a truck reset (drawn first, under everything else).
RaceHud& AddRaceDisplays(Scene& scene, SceneObject& gameplay, bool stunt) {
  auto& hud = gameplay.Add<RaceHud>();
  Image& fade = ui::Picture(scene, gameplay, "ResetFade", {0, 0, 1280, 720}, {0, 0, 0, 0});
  fade.acceptsTouches = false;
  // The fade is switched off as a component, whereas the GO notice below is switched off as a
  // whole object. Code that shows them again has to use the matching call.
  fade.SetEnabled(false);
  hud.resetFade = &fade;

  constexpr Color kPill{0.04f, 0.05f, 0.08f, 0.45f};
  ui::Picture(scene, gameplay, "SpeedBack", {0, 48, 230, 64, 0.5f, 0}, kPill).acceptsTouches =
      false;
  hud.SpeedText = &ui::Label(scene, gameplay, "SpeedText", "0 km/h", {0, 48, 220, 56, 0.5f, 0}, 40);
  auto& goText = ui::Label(scene, gameplay, "GoNotice", "GO!", {0, 80, 700, 240}, 170);
  goText.color = {0.55f, 1, 0.35f, 1};
  goText.sceneObject().SetActive(false);
  hud.goNotice = &goText.sceneObject();
  // A stunt run stops here, so PositionText, ProgressBar, progressWidth, progressMarkers and
  // WrongWayNotice keep their defaults. Code using the HUD must not count on them being set.
  if (stunt) return hud;

  ui::Picture(scene, gameplay, "PositionBack", {195, -50, 150, 70, 0, 1}, kPill).acceptsTouches =
      false;
  hud.PositionText =
      &ui::Label(scene, gameplay, "PositionText", "1/1", {195, -50, 150, 64, 0, 1}, 48);

  constexpr float kBarWidth = 400;
  // The backing shares the bar's centre and is 408 by 18 against 400 by 10, which leaves a border
  // of 4 on each side.
  ui::Picture(scene, gameplay, "ProgressBack", {0, -146, kBarWidth + 8, 18, 0.5f, 1}, kPill)
      .acceptsTouches = false;
  Image& bar = ui::Bar(scene, gameplay, "ProgressBar", {0, -146, kBarWidth, 10, 0.5f, 1},
                       {0.98f, 0.7f, 0.12f, 0.9f});
  hud.ProgressBar = &bar;
  hud.progressWidth = kBarWidth;
  // Each opponent's marker in its truck's paint, in the order their trucks stand in the level;
  // the player's in gold, larger and made last, so it is drawn over the others.
  auto marker = [&](const std::string& name, Color colour, float size) {
    // Markers are children of the bar, so their positions are relative to it and they move with
    // it. Each is 6 taller than wide: 16 by 22 for an opponent, 22 by 28 for the player.
    Image& image = ui::Picture(scene, bar.sceneObject(), name, {0, 0, size, size + 6}, colour);
    image.acceptsTouches = false;
    return Ref<Image>(&image);
  };
  // Opponents are collected separately because drawing order and list order differ: they must be
  // created before the player's marker but stand after it in progressMarkers.
  std::vector<Ref<Image>> opponents;
  for (int i = 0; i < kOpponentPaintCount; ++i)
    opponents.push_back(marker("OpponentMarker" + std::to_string(i), kOpponentPaints[i], 16));
  // The player takes index 0, and the opponent with paint i ends up at index i + 1.
  hud.progressMarkers.push_back(marker("PlayerMarker", {1, 0.85f, 0.15f, 1}, 22));
  hud.progressMarkers.insert(hud.progressMarkers.end(), opponents.begin(), opponents.end());

  // The text is a child of this picture, so switching the one object on or off shows or hides both
  // the box and its words.
  SceneObject& wrongWay = ui::Picture(scene, gameplay, "WrongWayNotice", {0, 150, 520, 100},
                                      {0.55f, 0.05f, 0.05f, 0.75f})
                              .sceneObject();
  wrongWay.Get<Image>()->acceptsTouches = false;
  ui::Label(scene, wrongWay, "WrongWayText", "WRONG WAY", {0, 0, 500, 90}, 64);
  wrongWay.SetActive(false);
  hud.WrongWayNotice = &wrongWay;
  return hud;
}

// Fills the panel seen while driving and returns its HUD, which the results panels need later. The
// clock, coin count and nitro button are stored in the GameManager, while place, speed and
// progress stay with the RaceHud.
RaceHud& AddGamePlayPanel(Scene& scene, SceneObject& canvas, GameManager& race, bool stunt) {
  SceneObject& gameplay = ui::Panel(scene, canvas, "GamePlayPanel", Color::Transparent(), false);
  // This comes before the panel's other content so that the reset fade is its first child and
  // stays beneath the pills, texts and buttons added below.
  RaceHud& hud = AddRaceDisplays(scene, gameplay, stunt);
  // Dark pills under the clock and the coin count keep them readable over a bright sky; the
  // clock sits below the ad banner's strip at the top.
  constexpr Color kHudPill{0.04f, 0.05f, 0.08f, 0.45f};
  ui::Picture(scene, gameplay, "TimerBack", {0, -92, 240, 60, 0.5f, 1}, kHudPill).acceptsTouches =
      false;
  ui::Picture(scene, gameplay, "CoinsBack", {-92, -40, 164, 60, 1, 1}, kHudPill).acceptsTouches =
      false;
  Image& coin = ui::Picture(scene, gameplay, "CoinIcon", {-150, -40, 36, 36, 1, 1}, Color::White());
  coin.sprite = CoinSprite();
  coin.acceptsTouches = false;
  race.timerText = &ui::Label(scene, gameplay, "TimerText", stunt ? "90" : "00 :0",
                              {0, -92, 220, 50, 0.5f, 1}, 36);
  race.coinsText = &ui::Label(scene, gameplay, "CoinsText", "0", {-71, -40, 114, 50, 1, 1}, 32);
  // Stored as an Image, not a Button, with a radial fill shape. Unlike the pills and the coin
  // icon, it does not have its touches turned off.
  race.nosButton =
      &ui::Picture(scene, gameplay, "NosButton", {-110, 110, 140, 140, 1, 0}, {0.2f, 0.7f, 1, 1});
  race.nosButton->fillShape = Image::FillShape::Radial;
  ui::Label(scene, race.nosButton->sceneObject(), "NosLabel", "NITRO", {0, 0, 130, 40}, 26);
  // While driving, the arrows and Space drive: these buttons have keys of their own (Escape or
  // P, C, R) and never take the key focus.
  RaceButton(scene, gameplay, "PauseButton", "II", {60, -50, 80, 80, 0, 1}, race,
             &GameManager::PauseGame)
      .keyFocusable = false;
  RaceButton(scene, gameplay, "CameraButton", "VIEW", {-240, -50, 120, 70, 1, 1}, race,
             &GameManager::ChangeCameraViewCall)
      .keyFocusable = false;
  RaceButton(scene, gameplay, "ResetButton", "RESET", {-370, -50, 120, 70, 1, 1}, race,
             &GameManager::ResetTheTruck)
      .keyFocusable = false;
  race.gamePlayPanel = &gameplay;
  AddDrivingControls(scene, gameplay, race);
  return hud;
}

// The card of the driving keys: two columns on a dark box.
KeyHints& AddKeyHints(Scene& scene, SceneObject& parent, ui::Box box, float fontSize) {
  SceneObject& card =
      ui::Picture(scene, parent, "KeyHints", box, {0.05f, 0.07f, 0.12f, 0.72f}).sceneObject();
  auto& hints = card.Add<KeyHints>();
  // Column sizes follow from the box. For a width of 900 each column is 420 wide, centred at x
  // -215 on the left and 225 on the right; for a height of 120 it is 108 high.
  const float column = box.width / 2 - 30;
  hints.leftColumn = &ui::Label(scene, card, "KeysLeft", "",
                                {-box.width / 4 + 10, 0, column, box.height - 12}, fontSize);
  hints.rightColumn = &ui::Label(scene, card, "KeysRight", "",
                                 {box.width / 4, 0, column, box.height - 12}, fontSize);
  hints.leftColumn->alignment = hints.rightColumn->alignment = Text::Align::Left;
  return hints;
}

// The pause menu's RESUME button is also found by its path when the Escape and P shortcut is set
// up, so its name and the panel's name are part of that link.
void AddPausePanel(Scene& scene, SceneObject& canvas, GameManager& race) {
  SceneObject& pause = ui::Panel(scene, canvas, "PausePanel", kPanelShade, false);
  ui::Label(scene, pause, "PauseTitle", "PAUSED", {0, 160, 600, 90}, 64);
  RaceButton(scene, pause, "ResumeButton", "RESUME", {0, 30, 320, 90}, race,
             &GameManager::ResumeGame);
  RaceButton(scene, pause, "RestartButton", "RESTART", {0, -80, 320, 90}, race,
             &GameManager::RestartRace);
  RaceButton(scene, pause, "HomeButton", "HOME", {0, -190, 320, 90}, race,
             &GameManager::GetBackToHome);
  AddKeyHints(scene, pause, {0, -294, 900, 120}, 22);
  race.pausePanel = &pause;
}

// The player's place and race time under a results panel's title.
void AddRaceSummary(Scene& scene, SceneObject& panel, RaceHud& hud, bool won) {
  auto& summary = panel.Add<RaceSummary>();
  // The summary keeps a link to the HUD, so the gameplay panel has to be built before either
  // results panel.
  summary.hud = &hud;
  summary.won = won;
  summary.placeText = &ui::Label(scene, panel, "PlaceText", "", {-190, 205, 340, 48}, 36);
  summary.timeText = &ui::Label(scene, panel, "RaceTimeText", "", {190, 205, 420, 48}, 36);
  summary.placeText->color = summary.timeText->color = {1, 0.85f, 0.15f, 1};
}

// Builds two pairs of panels: bare win and lose titles on a transparent ground, and the shaded
// result sheets with amounts and buttons. The losing sheet has four rows instead of five, as it
// has no race bonus, and it offers neither the reward doubling nor the best time and medal lines.
void AddResultsPanels(Scene& scene, SceneObject& canvas, GameManager& race, RaceHud& hud) {
  race.victoryPanel = &ui::Panel(scene, canvas, "VictoryPanel", Color::Transparent(), false);
  ui::Label(scene, *race.victoryPanel, "VictoryTitle", "YOU WIN!", {0, 0, 800, 140}, 96);
  race.defeatPanel = &ui::Panel(scene, canvas, "DefeatPanel", Color::Transparent(), false);
  ui::Label(scene, *race.defeatPanel, "DefeatTitle", "YOU LOSE", {0, 0, 800, 140}, 96);

  SceneObject& complete = ui::Panel(scene, canvas, "CompletePanel", kPanelShade, false);
  ui::Label(scene, complete, "CompleteTitle", "RACE WON", {0, 260, 700, 80}, 56);
  AddResultsCaptions(scene, complete, {"TIME BONUS", "COINS", "RACE BONUS", "SUBTOTAL", "TOTAL"});
  AddRaceSummary(scene, complete, hud, true);
  // The race against the level's best, and the medal it earned (written at the results).
  race.BestTimeWinText =
      &ui::Label(scene, complete, "BestTimeWinText", "", {-150, -150, 560, 48}, 34);
  race.BestTimeWinText->color = {1, 0.85f, 0.15f, 1};
  race.MedalWinText = &ui::Label(scene, complete, "MedalWinText", "", {330, -150, 340, 48}, 34);
  // These five fields must follow the order of the captions above: RaceTimeWinText is the value
  // beside "TIME BONUS", and TotalWinText the one beside "TOTAL".
  AddResultsTexts(scene, complete,
                  {{"RaceTimeWinText", &race.RaceTimeWinText},
                   {"ColCoinWinText", &race.ColCoinWinText},
                   {"RaceBonusWinText", &race.RaceBonusWinText},
                   {"SubTotalWinText", &race.SubTotalWinText},
                   {"TotalWinText", &race.TotalWinText}});
  Button& doubleReward = RaceButton(scene, complete, "DoubleRewardBtn", "x2 +250",
                                    {-435, -240, 260, 80}, race, &GameManager::DoubleRewardCall);
  // The GameManager keeps the button's Image, taken from the same scene object, and not the Button
  // itself.
  race.doubleRewardBtn = doubleReward.sceneObject().Get<Image>();
  RaceButton(scene, complete, "HomeButton", "HOME", {-145, -240, 260, 80}, race,
             &GameManager::GetBackToHome);
  RaceButton(scene, complete, "RestartButton", "RESTART", {145, -240, 260, 80}, race,
             &GameManager::RestartRace);
  // On a win the key focus starts on NEXT, so going on to the following level is the default
  // choice.
  RaceButton(scene, complete, "NextLevelButton", "NEXT", {435, -240, 260, 80}, race,
             &GameManager::startNextLevel)
      .sceneObject()
      .Add<KeyFocusStart>();
  race.completePanel = &complete;

  SceneObject& fail = ui::Panel(scene, canvas, "FailPanel", kPanelShade, false);
  ui::Label(scene, fail, "FailTitle", "RACE LOST", {0, 260, 700, 80}, 56);
  AddResultsCaptions(scene, fail, {"TIME BONUS", "COINS", "SUBTOTAL", "TOTAL"});
  AddRaceSummary(scene, fail, hud, false);
  AddResultsTexts(scene, fail,
                  {{"RaceTimeLoseText", &race.RaceTimeLoseText},
                   {"ColCoinLoseText", &race.ColCoinLoseText},
                   {"SubTotalLoseText", &race.SubTotalLoseText},
                   {"TotalLoseText", &race.TotalLoseText}});
  RaceButton(scene, fail, "HomeButton", "HOME", {-330, -240, 280, 80}, race,
             &GameManager::GetBackToHome);
  RaceButton(scene, fail, "RestartButton", "RESTART", {0, -240, 280, 80}, race,
             &GameManager::RestartRace)
      .sceneObject()
      .Add<KeyFocusStart>();  // a lost race: try again
  RaceButton(scene, fail, "NextLevelButton", "NEXT", {330, -240, 280, 80}, race,
             &GameManager::startNextLevel);
  race.failPanel = &fail;
}

// Built for every theme, not just stunt runs, so race.StuntTimeOutPanel is always set once the
// scene is built.
void AddStuntTimeOutPanel(Scene& scene, SceneObject& canvas, GameManager& race) {
  SceneObject& timeOut = ui::Panel(scene, canvas, "StuntTimeOutPanel", kPanelShade, false);
  ui::Label(scene, timeOut, "TimeOutTitle", "TIME UP", {0, 160, 600, 90}, 64);
  RaceButton(scene, timeOut, "WatchAdButton", "+90 s (AD)", {0, 30, 360, 90}, race,
             &GameManager::watchAdToGetTime);
  RaceButton(scene, timeOut, "RestartButton", "RESTART", {0, -80, 320, 90}, race,
             &GameManager::RestartRace);
  RaceButton(scene, timeOut, "HomeButton", "HOME", {0, -190, 320, 90}, race,
             &GameManager::GetBackToHome);
  race.StuntTimeOutPanel = &timeOut;
}

}  // namespace

// Themes 2 and 3 have 5 levels and every other value gives 10, including negative stunt themes and
// numbers that match no theme. For example, LevelCount(3) is 5 and LevelCount(-1) is 10.
int LevelCount(int theme) {
  return theme == 2 || theme == 3 ? 5 : 10;
}

// Assembles the whole scene for one theme; a value below zero means a stunt run. The GameManager
// comes first because nearly every later step writes into it or binds buttons to it.
void BuildRaceScene(Scene& scene, int theme) {
  // A full-screen ad card holds the race (clock, countdown, physics, opponents) until it closes.
  scene.holdsWhileSuspended = true;
  AddSoundService(scene);
  SceneObject& managerObject = scene.CreateObject("GameManager");
  auto& race = managerObject.Add<GameManager>();

  SceneObject& cameras = scene.CreateObject("Cameras");
  // This camera alone starts active; the start and finish cameras are created inactive.
  race.mainCamera = &AddCamera(scene, cameras, "MainCamera", {0, 4, -8}, true);
  // The countdown's and the finish's cameras take their places from the raced level's spots.
  race.startPointCamera = &AddCamera(scene, cameras, "StartPointCamera", {8, 6, 12}, false);
  race.startPointCamera->Add<StartLineCamera>();
  race.completeCamera = &AddCamera(scene, cameras, "CompleteCamera", {0, 10, 20}, false);
  race.completeCamera->Add<FinishCamera>();

  SceneObject& levels = scene.CreateObject("Levels");
  AddLevels(scene, levels, theme, race);

  SceneObject& canvas = ui::Canvas(scene, "Canvas");

  SceneObject& countdown =
      ui::Panel(scene, canvas, "StartPointAnimPanel", Color::Transparent(), false);
  countdown.Add<Animator>().defaultState = "StartCountdown";
  auto& counter = countdown.Add<StartCountdownDisplay>();
  counter.readyText =
      &ui::Label(scene, countdown, "ReadyText", "GET READY", {0, 120, 700, 120}, 84);
  counter.countText = &ui::Label(scene, countdown, "CountText", "3", {0, 80, 600, 300}, 150);
  counter.countText->color = {1, 0.85f, 0.15f, 1};
  // The number is hidden at first, so the countdown opens with only "GET READY" on show.
  counter.countText->sceneObject().SetActive(false);
  // The countdown shows the panel 0.1 s after the scene starts and hands over control 7.6 s
  // after it.
  counter.handOverAfter = 7.5f;
  race.startPointAnimPanel = &countdown;
  // This card is flagged for the first race only; the one on the pause panel leaves that flag at
  // its default.
  AddKeyHints(scene, countdown, {0, -200, 900, 170}, 28).firstRaceOnly = true;

  RaceHud& hud = AddGamePlayPanel(scene, canvas, race, theme < 0);
  AddPausePanel(scene, canvas, race);
  AddResultsPanels(scene, canvas, race, hud);
  AddStuntTimeOutPanel(scene, canvas, race);
  // Both panels are dereferenced here, so AddGamePlayPanel and AddStuntTimeOutPanel must already
  // have run.
  if (theme < 0) AddStuntReadouts(scene, *race.gamePlayPanel, *race.StuntTimeOutPanel);
  // Escape or P pauses the race and resumes it again, through the same buttons a tap uses.
  auto& pauseKey = canvas.Add<KeyShortcut>();
  // The paths repeat the names given when the panels and buttons were made, and the lookup works
  // only after those exist. A path that finds nothing is skipped silently, so renaming a panel or
  // button would drop it from the shortcut without an error.
  for (const char* path : {"PausePanel/ResumeButton", "GamePlayPanel/PauseButton"})
    if (SceneObject* button = canvas.Find(path)) pauseKey.buttons.push_back(button->Get<Button>());

  // Fully opaque and made after the other panels on the canvas, so while shown it covers them all.
  SceneObject& loading = ui::Panel(scene, canvas, "LoadingPanel", {0.08f, 0.09f, 0.12f, 1}, false);
  auto& display = loading.Add<LoadingDisplay>();
  display.loaderImage =
      &ui::Bar(scene, loading, "LoadingBar", {0, -180, 800, 28}, {0.98f, 0.7f, 0.12f, 1});
  display.loaderText = &ui::Label(scene, loading, "LoadingText", "0 %", {0, -240, 300, 40}, 30);
  display.panel = &loading;
  race.loadingDisplay = &display;
  race.LoadingPanel = &loading;

  AddHouseAdSlots(scene);
}

}  // namespace rr
