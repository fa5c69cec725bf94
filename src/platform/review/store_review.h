#pragma once
// The store's in-app review service: first request the review flow, which ends with an error
// code and, on success, a review token; then launch the flow with that token. Both are
// asynchronous and finish on a later frame. On desktop there is no store: a launch writes a
// log line and shows a short "rate us" note that the player can close. Tests can make either
// step fail.
#include <memory>
#include <string>

namespace rr {

enum class ReviewErrorCode {
  NoError = 0,
  ServiceUnavailable,
  NetworkError,
  InvalidRequest,
};
const char* ReviewErrorName(ReviewErrorCode code);

// The token between request and launch.
struct ReviewTicket {
  std::string token;
};

class ReviewOperation {
 public:
  bool done() const;
  ReviewErrorCode Error() const { return done() ? error_ : ReviewErrorCode::NoError; }
  // The token of a successful request (empty otherwise).
  const ReviewTicket& GetResult() const { return info_; }

 private:
  friend class StoreReview;
  long doneFrame_ = 0;
  ReviewErrorCode error_ = ReviewErrorCode::NoError;
  ReviewTicket info_;
};
using ReviewOperationRef = std::shared_ptr<const ReviewOperation>;

class StoreReview {
 public:
  ReviewOperationRef RequestReview();
  ReviewOperationRef ShowReview(const ReviewTicket& info);

  // Tests: the error the next requests or launches end with (NoError: behave normally).
  static void ForceRequestError(ReviewErrorCode code);
  static void ForceLaunchError(ReviewErrorCode code);
  // Launches that reached the (simulated) store since the process started.
  static int launchCount();
  // The text of the desktop note.
  static inline std::string noteText = "Enjoying the ride? Rate us in the store!";
};

}  // namespace rr
