// What the signals that close the program ask for, told apart by when and how they come: a person's signal, the
// shell's hang-up that several signals make, or the repeats of a limit.
#pragma once

#include <chrono>
#include <span>

namespace vos::ui {

class CloseRequests {
 public:
  enum class Action { kNone, kClose, kCloseAtOnce };
  struct Decision {
    Action action = Action::kNone;
    int signal = 0;  // the signal to name in the log
  };

  // A shell that hangs up a job sends it SIGHUP, and SIGTERM right after (bash does for a stopped job): the
  // SIGTERM that follows within this moment is part of the one hang-up.
  static constexpr std::chrono::seconds kHangUpMoment{2};

  // `signals`: taken together, as one arrival (those pending at once when the program was continued from a stop,
  // SIGCONT among them, count as one); `now`: when they were taken. It allocates nothing: the watcher of the
  // signals must work on a machine with no memory left.
  Decision Take(std::span<const int> signals, std::chrono::steady_clock::time_point now);

 private:
  bool closing_ = false;
  bool hung_up_ = false;
  std::chrono::steady_clock::time_point hung_up_at_{};
};

}  // namespace vos::ui
