// Starting a thread fails when a limit on processes and threads is reached (ulimit -u, a pids control group, a
// service's TasksMax): each start names what could not start, never letting the exception end the program.
#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace vos {

// Starts `body` on a thread of its own, detached; false, with `error` set to the reason, when none can start.
template <typename Body>
bool StartDetachedThread(Body&& body, std::string* error) {
  try {
    std::thread(std::forward<Body>(body)).detach();
    return true;
  } catch (const std::system_error& e) {
    if (error) *error = e.what();
    return false;
  }
}

// "Cannot start <what>: <reason>", the one wording of these failures.
inline std::string CannotStartMessage(std::string_view what, std::string_view reason) {
  return "Cannot start " + std::string(what) + ": " + std::string(reason);
}

}  // namespace vos
