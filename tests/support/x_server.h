// An X server of the test's own (Xvfb), with no window manager, until the test ends.
#pragma once

#include <sys/types.h>

#include <string>

namespace ozu::test {

class XServer {
 public:
  // `screen` as Xvfb takes it: width x height x depth. No display when there is no Xvfb.
  explicit XServer(const std::string& screen = "640x480x24");
  ~XServer() { Stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }
  void Stop();

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The calling process (a program's child from StartChild, or a test in its own process) draws on the test's X
// server `display`, and plays no sound.
void OnTheDisplay(const std::string& display);

}  // namespace ozu::test
