#include "vos/ui/close_requests.h"

#include <signal.h>

#include <algorithm>

namespace vos::ui {

CloseRequests::Decision CloseRequests::Take(std::span<const int> signals, std::chrono::steady_clock::time_point now) {
  // SIGCONT only says that the program was stopped.
  const auto asked = [](int signal) { return signal != SIGCONT; };
  const auto first = std::find_if(signals.begin(), signals.end(), asked);
  if (first == signals.end()) return {};
  const bool hang_up = std::find(signals.begin(), signals.end(), SIGHUP) != signals.end();
  const bool after_hang_up = hung_up_ && now - hung_up_at_ <= kHangUpMoment;
  if (hang_up) {
    hung_up_ = true;
    hung_up_at_ = now;
  }
  if (!closing_) {
    closing_ = true;
    return {Action::kClose, hang_up ? SIGHUP : *first};
  }
  // A closing terminal hangs up the shell and then its jobs, a second time; the soft CPU limit is said again each
  // second: neither is a person insisting.
  if (hang_up || after_hang_up) return {};
  const auto person =
      std::find_if(signals.begin(), signals.end(), [](int signal) { return signal != SIGXCPU && signal != SIGCONT; });
  if (person == signals.end()) return {};
  return {Action::kCloseAtOnce, *person};
}

}  // namespace vos::ui
