/*
 * Plays the store's two-step review flow without a store: a request hands out a token and a launch
 * spends it. Each call settles its result at once but marks the operation done only from the next
 * frame, so callers have to poll it as they would a real asynchronous service. The forced errors,
 * open tokens and counters sit in the engine state behind S(). A launch that succeeds is counted
 * and puts up a note, which goes away by its cross, by the callback given to BackPopups or by its
 * own timer.
 */
#include "platform/review/review_manager.h"

#include "platform/engine.h"
#include "platform/internal/engine_state.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui/back_popups.h"
#include "platform/ui/builtin_sprites.h"
#include "platform/ui/widgets.h"

namespace rr {
namespace {

internal::EngineState& S() {
  return internal::State();
}

// How long the desktop note stays up unless the player closes it, seconds of real time.
constexpr double kNoteSeconds = 5;

class RateUsNote : public Component {
 public:
  double shownAt = 0;
  // Hands BackPopups one callback that tells whether the note is still showing and one that hides
  // it. Both hold a Ref and test it first, because they may be called after the object has gone.
  void OnEnable() override {
    Ref<GameObject> note = &gameObject();
    BackPopups::Opened(
        *this, [note] { return note && note->activeInHierarchy(); },
        [note] {
          if (note) note->SetActive(false);
        });
  }
  void Update() override {
    // With shownAt 12, the first frame at 17 or later hides the note.
    if (Time::realtimeSinceStartup() - shownAt >= kNoteSeconds) gameObject().SetActive(false);
  }
};

void ShowDesktopNote() {
  // Without an engine there is no scene to hold the note; the launch has been counted by then and
  // still succeeds.
  if (!Engine::Exists()) return;
  Scene& scene = Engine::Current().activeScene();
  GameObject& root = scene.CreateObject("RateUsNote");
  // Kept inactive until the last line, so the note is enabled only once shownAt is set and its
  // children exist.
  root.SetActive(false);
  auto& rootRect = root.AddComponent<RectTransform>();
  rootRect.anchorMin = {0, 0, 0};
  rootRect.anchorMax = {1, 1, 0};
  rootRect.sizeDelta = {0, 0, 0};
  root.AddComponent<Canvas>().sortingOrder = 1000;
  root.AddComponent<RateUsNote>().shownAt = Time::realtimeSinceStartup();

  GameObject& card = scene.CreateObject("RateUsCard", &root);
  auto& cardRect = card.AddComponent<RectTransform>();
  cardRect.anchorMin = cardRect.anchorMax = {0.5f, 0, 0};
  cardRect.anchoredPosition = {0, 90, 0};
  cardRect.sizeDelta = {640, 96, 0};
  card.AddComponent<Image>().color = {0.1f, 0.12f, 0.16f, 0.92f};

  GameObject& label = scene.CreateObject("RateUsText", &card);
  auto& labelRect = label.AddComponent<RectTransform>();
  // Moved 40 to the left and 520 wide in a card of 640, the text leaves the right end to the close
  // button.
  labelRect.anchoredPosition = {-40, 0, 0};
  labelRect.sizeDelta = {520, 80, 0};
  label.AddComponent<Text>().SetText(ReviewManager::noteText);

  GameObject& close = scene.CreateObject("RateUsClose", &card);
  auto& closeRect = close.AddComponent<RectTransform>();
  closeRect.anchorMin = closeRect.anchorMax = {1, 0.5f, 0};
  closeRect.anchoredPosition = {-44, 0, 0};
  closeRect.sizeDelta = {64, 64, 0};
  auto& cross = close.AddComponent<Image>();
  cross.sprite = CloseSprite();  // the button shows what it does: a cross
  cross.color = Color::White();
  Ref<GameObject> note = &root;
  close.AddComponent<Button>().AddListener([note] {
    if (note) note->SetActive(false);
  });
  root.SetActive(true);
}

}  // namespace

const char* ReviewErrorName(ReviewErrorCode code) {
  switch (code) {
    case ReviewErrorCode::NoError:
      return "NoError";
    case ReviewErrorCode::ServiceUnavailable:
      return "ServiceUnavailable";
    case ReviewErrorCode::NetworkError:
      return "NetworkError";
    case ReviewErrorCode::InvalidRequest:
      return "InvalidRequest";
  }
  // Reached by a value outside the enum, which is possible because the forced errors are stored as
  // ints and cast back.
  return "Unknown";
}

bool ReviewOperation::isDone() const {
  return Time::frameCount() >= doneFrame_;
}

ReviewOperationRef ReviewManager::RequestReviewFlow() {
  auto op = std::make_shared<ReviewOperation>();
  // A request made in frame 41 is done from frame 42 on.
  op->doneFrame_ = Time::frameCount() + 1;
  op->error_ = static_cast<ReviewErrorCode>(S().reviewRequestError);
  // A forced error makes no token and uses up no number.
  if (op->error_ == ReviewErrorCode::NoError) {
    op->info_.token = "review-" + std::to_string(S().reviewNextToken++);
    S().reviewTokens.insert(op->info_.token);
  }
  Log(std::string("Review flow requested: ") + ReviewErrorName(op->error_));
  return op;
}

ReviewOperationRef ReviewManager::LaunchReviewFlow(const PlayReviewInfo& info) {
  auto op = std::make_shared<ReviewOperation>();
  op->doneFrame_ = Time::frameCount() + 1;
  // The forced error is looked at before the token: a launch made to fail leaves its token
  // unspent, so the same token can be launched again.
  op->error_ = static_cast<ReviewErrorCode>(S().reviewLaunchError);
  // A token is good for one launch.
  if (op->error_ == ReviewErrorCode::NoError && S().reviewTokens.erase(info.token) == 0)
    op->error_ = ReviewErrorCode::InvalidRequest;
  Log(std::string("Review flow launched: ") + ReviewErrorName(op->error_));
  if (op->error_ == ReviewErrorCode::NoError) {
    ++S().reviewLaunches;
    ShowDesktopNote();
  }
  return op;
}

void ReviewManager::ForceRequestError(ReviewErrorCode code) {
  // Stays in force for every later request until NoError is set again.
  S().reviewRequestError = static_cast<int>(code);
}
void ReviewManager::ForceLaunchError(ReviewErrorCode code) {
  S().reviewLaunchError = static_cast<int>(code);
}
int ReviewManager::launchCount() {
  return S().reviewLaunches;
}

}  // namespace rr
