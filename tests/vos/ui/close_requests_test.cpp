// What a run of signals asks of the program: one close, the quick exit, or nothing more, as they come from a
// person, from a shell that hangs up its job, from a stop and continue, or from the CPU time limit.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "vos/ui/close_requests.h"

namespace {

using vos::ui::CloseRequests;
using Action = CloseRequests::Action;
using namespace std::chrono_literals;

// One call to Take: the signals found pending together, and what they must lead to given all the
// arrivals before them in the case.
struct Arrival {
  std::chrono::milliseconds at;  // from the first
  std::vector<int> signals;      // taken together
  Action expected;
  // Stays 0 in the rows that expect no action, where it is not compared.
  int named = 0;  // the signal the log names, when there is an action
};

// The arrivals share one CloseRequests and are fed in order, so a row can't be moved or dropped
// without changing what the later ones mean.
struct Case {
  const char* what;
  std::vector<Arrival> arrivals;
};

// The rules the table holds: the first signal other than SIGCONT closes. After that only SIGINT or
// SIGTERM can force the quick exit, while SIGHUP, SIGXCPU and SIGCONT never do. A SIGTERM that
// closely follows a SIGHUP belongs to the hang-up, and signals taken together with SIGCONT count
// as one request at most.
TEST(CloseRequestsTest, EachRunOfSignalsAsksForWhatItsSenderMeant) {
  // Taken from the class, so the cases on either side of the limit follow it if it changes: a
  // SIGTERM exactly this long after the SIGHUP is still part of the hang-up, one 1 ms later is a
  // person's. It runs from a SIGHUP that changed nothing too, as in the case with the hang-up at
  // 10 s and the SIGTERM 1 ms after it.
  const std::chrono::milliseconds moment = CloseRequests::kHangUpMoment;
  const Case cases[] = {
      {"one signal of each kind closes",
       {{0ms, {SIGTERM}, Action::kClose, SIGTERM}}},
      {"a person's second Ctrl-C ends it at once",
       {{0ms, {SIGINT}, Action::kClose, SIGINT}, {300ms, {SIGINT}, Action::kCloseAtOnce, SIGINT}}},
      {"SIGTERM after Ctrl-C ends it at once",
       {{0ms, {SIGINT}, Action::kClose, SIGINT}, {1ms, {SIGTERM}, Action::kCloseAtOnce, SIGTERM}}},
      {"a shell's hang-up: SIGHUP, then SIGTERM at once",
       {{0ms, {SIGHUP}, Action::kClose, SIGHUP}, {1ms, {SIGTERM}, Action::kNone}}},
      {"the hang-up's SIGTERM late but within the moment",
       {{0ms, {SIGHUP}, Action::kClose, SIGHUP}, {moment, {SIGTERM}, Action::kNone}}},
      {"a person's SIGTERM well after the hang-up ends it at once",
       {{0ms, {SIGHUP}, Action::kClose, SIGHUP}, {moment + 1ms, {SIGTERM}, Action::kCloseAtOnce, SIGTERM}}},
      {"a second hang-up from the closing terminal",
       {{0ms, {SIGHUP}, Action::kClose, SIGHUP}, {10s, {SIGHUP}, Action::kNone}}},
      {"a hang-up during a close that a person began changes nothing, nor the shell's SIGTERM after it",
       {{0ms, {SIGINT}, Action::kClose, SIGINT},
        {10s, {SIGHUP}, Action::kNone},
        {10s + 1ms, {SIGTERM}, Action::kNone}}},
      {"stopped, then the terminal closed: all that came while stopped is one hang-up",
       {{0ms, {SIGHUP, SIGTERM, SIGCONT}, Action::kClose, SIGHUP}}},
      {"stopped during the close, then the terminal closed",
       {{0ms, {SIGTERM}, Action::kClose, SIGTERM}, {30s, {SIGHUP, SIGTERM, SIGCONT}, Action::kNone}}},
      {"two signals sent to a stopped program are one request",
       {{0ms, {SIGINT, SIGTERM, SIGCONT}, Action::kClose, SIGINT}}},
      {"and a person's signal after them ends it at once",
       {{0ms, {SIGINT, SIGTERM, SIGCONT}, Action::kClose, SIGINT}, {1s, {SIGTERM}, Action::kCloseAtOnce, SIGTERM}}},
      {"a stop and continue alone asks nothing",
       {{0ms, {SIGCONT}, Action::kNone}, {1s, {SIGTERM}, Action::kClose, SIGTERM}, {2s, {SIGCONT}, Action::kNone}}},
      {"the soft CPU limit closes, and its repeats each second are no second request",
       {{0ms, {SIGXCPU}, Action::kClose, SIGXCPU},
        {1s, {SIGXCPU}, Action::kNone},
        {2s, {SIGXCPU}, Action::kNone},
        {3s, {SIGINT}, Action::kCloseAtOnce, SIGINT}}},
      {"stopped during the close and continued under the CPU limit: no second request, whichever comes first",
       {{0ms, {SIGTERM}, Action::kClose, SIGTERM},
        {10s, {SIGXCPU, SIGCONT}, Action::kNone},
        {20s, {SIGCONT, SIGXCPU}, Action::kNone},
        {21s, {SIGINT}, Action::kCloseAtOnce, SIGINT}}},
  };
  // A made-up clock, so the cases that span 30 s take no real time. The hour keeps the first
  // arrival far from the clock's zero, the value of a time point that was never set.
  const auto start = std::chrono::steady_clock::time_point() + 1h;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New for each case, as a close already asked for would turn the next case's first SIGINT into
    // a quick exit.
    CloseRequests requests;
    for (size_t i = 0; i < c.arrivals.size(); ++i) {
      SCOPED_TRACE("arrival " + std::to_string(i));
      const Arrival& arrival = c.arrivals[i];
      // Times add to the common start, not to the previous arrival: 10s + 1ms comes 1 ms after the
      // row at 10s.
      const CloseRequests::Decision decision = requests.Take(arrival.signals, start + arrival.at);
      EXPECT_EQ(int(decision.action), int(arrival.expected));
      // The signal matters only with an action. Where several come together it is the first
      // listed: SIGINT for SIGINT, SIGTERM and SIGCONT.
      if (arrival.expected != Action::kNone) {
        EXPECT_EQ(decision.signal, arrival.named);
      }
    }
  }
}

}  // namespace
