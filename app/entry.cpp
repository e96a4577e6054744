#include <memory>

#include "app/flag_help.h"
#include "app/vos_app.h"
#include "vos/cvar/cvar.h"
#include "vos/logging/logging.h"
#include "vos/base/fatal_error.h"
#include "vos/base/process_start.h"
#include "vos/ui/windowed_app_context.h"

namespace ozu {

namespace {
// Unknown flags wait for the log file (the start-up logs them); a run that ends before it still says them.
int EndEarly() {
  for (const std::string& warning : vos::cvar::TakeFlagWarnings()) vos::logging::Core()->warn("{}", warning);
  vos::logging::FlushLogging();
  return 1;
}
}  // namespace

int RunEntry(const std::vector<std::string>& args, const PlatformHooks& hooks) {
  if (std::optional<int> answered = AnswerInfoRequest(args)) return *answered;
  // This program's application names no positional options: an argument that is no flag is refused, never
  // dropped (a run meant to stop after `-max_frames=5` would play on).
  vos::cvar::Init(args, vos::cvar::Positional::kRefused, InfoRequestNames());
  vos::cvar::ApplyEnvironment();
  if (!vos::logging::InitLoggingEarly()) return EndEarly();
  if (std::string refusal = vos::CheckMainStack(); !refusal.empty()) {
    vos::logging::Core()->critical("{}", refusal);
    return EndEarly();
  }
  // A value a flag refuses would otherwise run with its default: a script relying on it could hang.
  if (std::vector<std::string> errors = vos::cvar::TakeFlagErrors(); !errors.empty()) {
    for (const std::string& error : errors) vos::logging::Core()->critical("{}", error);
    return EndEarly();
  }

  if (!vos::ui::SDLWindowedAppContext::WatchTerminationSignals()) return EndEarly();
  auto context = std::make_unique<vos::ui::SDLWindowedAppContext>();
  if (!context->Initialize()) return EndEarly();
  if (!hooks.com_init()) return EndEarly();

  std::unique_ptr<VosApp> app = GetApplicationFactory()(*context);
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
