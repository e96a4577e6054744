// The one wait of a test in its own process (a thread of the test, a death test's child): polls for what it waits
// for, and gives up, saying what that was and why, as soon as it can no longer come, and after a bound in any case.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace ozu::test {

// Far past what any step a test waits for takes on a busy machine or under a sanitizer: a safety net, not a
// measure. Only a wait that nothing tells can no longer end lasts this long.
inline constexpr std::chrono::seconds kWaitLimit{60};

// Why what a wait waits for can no longer come (the thread that would bring it has ended, or gone past it); empty
// while it still may.
using CannotCome = std::function<std::string()>;

// Waits until `done` holds, polling without taking a core. Fails with "waited for <what>: <why>" as soon as
// `cannot_come` gives a reason, or past kWaitLimit.
testing::AssertionResult WaitFor(const std::function<bool()>& done, const std::string& what,
                                 const CannotCome& cannot_come = {});

// Starts `body` on a thread of its own, detached, and gives what a wait on it needs: "<name> has ended" once
// `body` has returned, "<name> is parked for good" while it sleeps for an hour or more (vos/thread/park.h).
CannotCome StartWatched(const std::string& name, std::function<void()> body);

}  // namespace ozu::test
