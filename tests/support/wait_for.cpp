#include "support/wait_for.h"

#include <thread>

namespace ozu::test {

testing::AssertionResult WaitFor(const std::function<bool()>& done, const std::string& what,
                                 const CannotCome& cannot_come) {
  const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
  // Most waits end within a few turns of the other thread: those are yielded, the rest slept, so that a long wait
  // takes no core from what it waits for.
  for (int polls = 0; !done(); ++polls) {
    std::string why = cannot_come ? cannot_come() : std::string();
    if (!why.empty())
      why = "it can no longer come: " + why;
    else if (std::chrono::steady_clock::now() >= limit)
      why = "it has not come within " + std::to_string(kWaitLimit.count()) + " s";
    // What ended the wait may have brought it on the way.
    if (!why.empty() && !done()) return testing::AssertionFailure() << "waited for " << what << ": " << why;
    if (polls < 1000)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return testing::AssertionSuccess();
}

CannotCome StartWatched(const std::string& name, std::function<void()> body) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread([ended, body = std::move(body)] {
    body();
    *ended = true;
  }).detach();
  return [ended, name] { return *ended ? name + " has ended" : std::string(); };
}

CannotCome EitherOf(CannotCome a, CannotCome b) {
  return [a = std::move(a), b = std::move(b)] {
    std::string why = a ? a() : std::string();
    return why.empty() && b ? b() : why;
  };
}

}  // namespace ozu::test
