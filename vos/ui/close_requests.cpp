#include "vos/ui/close_requests.h"

#include <signal.h>

#include <algorithm>

namespace vos::ui {

CloseRequests::Decision CloseRequests::Take(const std::vector<int>& signals,
                                           std::chrono::steady_clock::time_point now) {
  std::vector<int> asked;
  for (int signal : signals)
    if (signal != SIGCONT) asked.push_back(signal);  // only says that the program was stopped
  if (asked.empty()) return {};
  const bool hang_up = std::find(asked.begin(), asked.end(), SIGHUP) != asked.end();
  const bool after_hang_up = hung_up_ && now - hung_up_at_ <= kHangUpMoment;
  if (hang_up) {
    hung_up_ = true;
    hung_up_at_ = now;
  }
  if (!closing_) {
    closing_ = true;
    return {Action::kClose, hang_up ? SIGHUP : asked.front()};
  }
  // A closing terminal hangs up the shell and then its jobs, a second time; the soft CPU limit is said again each
  // second: neither is a person insisting.
  if (hang_up || after_hang_up) return {};
  const auto person = std::find_if(asked.begin(), asked.end(), [](int signal) { return signal != SIGXCPU; });
  if (person == asked.end()) return {};
  return {Action::kCloseAtOnce, *person};
}

}  // namespace vos::ui
