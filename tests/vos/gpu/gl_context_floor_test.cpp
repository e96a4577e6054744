// Which contexts a driver hands out the OpenGL backend and plug-in draw on: desktop OpenGL 3.3 and later; an older
// desktop version or OpenGL ES is refused, saying what the driver gave.
#include <gtest/gtest.h>

#include <string>

#include "vos/gpu/gl_backend.h"

namespace {

TEST(GlContextFloorTest, DesktopOpenGL33AndLaterAreTakenOlderOnesAndESAreRefused) {
  const struct {
    bool desktop;
    int version;  // as libepoxy reads the driver's version string
    const char* refused;
  } cases[] = {
      {true, 33, ""},  // the version asked for
      {true, 40, ""},
      {true, 46, ""},  // what current drivers give for a 3.3 core request
      {true, 32, "OpenGL 3.2"},
      {true, 31, "OpenGL 3.1"},  // a driver that offers no core profile
      {true, 30, "OpenGL 3.0"},
      {true, 21, "OpenGL 2.1"},
      {false, 32, "OpenGL ES 3.2"},
      {false, 30, "OpenGL ES 3.0"},
      {false, 20, "OpenGL ES 2.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vos::gpu::RefusedGlContext(c.desktop, c.version), c.refused)
        << (c.desktop ? "desktop " : "ES ") << c.version;
}

}  // namespace
