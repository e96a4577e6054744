// A suite whose tests run the application frame: one headless window context for the whole suite, as the program
// has one for its whole run.
#pragma once

#include <gtest/gtest.h>

#include "vos/cvar/runtime_flags.h"
#include "vos/ui/windowed_app_context.h"

namespace ozu::test {

class AppContextSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vos::cvar::FLAGS_headless = true;
    context_ = new vos::ui::SDLWindowedAppContext();
    ASSERT_TRUE(context_->Initialize());
  }
  static void TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
  }

  static inline vos::ui::SDLWindowedAppContext* context_ = nullptr;
};

}  // namespace ozu::test
