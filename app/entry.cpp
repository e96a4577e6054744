#include <memory>

#include "app/vos_app.h"
#include "vos/cvar/cvar.h"
#include "vos/logging/logging.h"
#include "vos/base/fatal_error.h"
#include "vos/ui/windowed_app_context.h"

namespace ozu {

int RunEntry(const std::vector<std::string>& args, const PlatformHooks& hooks) {
  std::vector<std::string> positional = vos::cvar::Init(args);
  vos::cvar::ApplyEnvironment();
  vos::logging::InitLoggingEarly();
  // A value a flag refuses would otherwise run with its default: a script relying on it could hang.
  if (std::vector<std::string> errors = vos::cvar::TakeFlagErrors(); !errors.empty()) {
    for (const std::string& error : errors) vos::logging::Core()->critical("{}", error);
    vos::logging::FlushLogging();
    return 1;
  }

  vos::ui::SDLWindowedAppContext::WatchTerminationSignals();
  auto context = std::make_unique<vos::ui::SDLWindowedAppContext>();
  if (!context->Initialize()) return 1;
  if (!hooks.com_init()) return 1;

  std::unique_ptr<VosApp> app = GetApplicationFactory()(*context);
  app->set_options(vos::ui::PairPositionalOptions(app->positional_options(), positional));
  int result = app->OnInitialize() ? context->RunMainMessageLoop() : 1;

  context->ExecutePendingFunctionsFromUIThread(false);
  app->OnDestroy();
  app.reset();
  context.reset();
  hooks.com_uninit();
  vos::logging::FlushLogging();
  return vos::ExitCodeFor(result);
}

}  // namespace ozu
