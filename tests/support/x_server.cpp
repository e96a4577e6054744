/*
 * Forks and runs Xvfb, then blocks until it reports its display number through a pipe. That number
 * doubles as the sign that the server is up and as the value programs get in DISPLAY.
 */
#include "support/x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/program_run.h"

namespace ozu::test {

XServer::XServer(const std::string& screen) {
  int ready[2];
  if (::pipe(ready) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    if (!DefaultSignalsForExec()) ::_exit(126);
    ::dup2(ready[1], 3);  // Xvfb writes the number of the display it took there
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  std::string number;
  // The parent's write end is closed by now, so a child that exits early ends the loop with end of
  // file.
  for (char c; pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n';) number += c;
  ::close(ready[0]);
  if (number.empty())
    Stop();
  else
    display_ = ":" + number;
}

void XServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  // Makes the destructor's call after an explicit Stop do nothing.
  pid_ = -1;
}

void OnTheDisplay(const std::string& display) {
  ::setenv("DISPLAY", display.c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace ozu::test
