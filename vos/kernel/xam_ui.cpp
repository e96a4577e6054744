// The system's own messages over the title.
#include <cstdlib>

#include "vos/kernel/kernel_objects.h"
#include "vos/kernel/kernel_state.h"
#include "vos/kernel/system_library.h"
#include "vos/logging/log.h"
#include "vos/ppc/guest_call.h"
#include "vos/base/fatal_error.h"
#include "vos/ui/message_box.h"
#include "vos/ui/system_panel_model.h"

namespace vos::kernel {

uint32_t XamShowDirtyDiscErrorUI(uint32_t user) {
  // The log stays in English for whoever reads it; the person at the console reads the box in its language.
  logging::Core()->critical("{}", ui::Text(ui::PanelText::kDiscError, ui::PanelLanguage::kEnglish));
  logging::FlushLogging();
  ui::ShowSimpleMessageBox(ui::MessageBoxType::kError, ui::Text(ui::PanelText::kDiscError, ui::CurrentPanelLanguage()));
  return 0;
}

void ShowDiscErrorAndExit(uint32_t user) {
  NoteFatalError();  // before the message box, which may wait for a person
  XamShowDirtyDiscErrorUI(user);
  // Leaving the title: pending profile writes are finished first, as when the window closes.
  if (KernelState* kernel_state = ActiveKernelState()) kernel_state->TerminateTitle();
  logging::Core()->critical("Title ended after a data error");
  logging::FlushLogging();
  std::_Exit(1);
}

void ShowFatalErrorAndExit(const char* text) {
  logging::Core()->critical("{}", text);
  logging::FlushLogging();
  ui::ShowSimpleMessageBox(ui::MessageBoxType::kError, text);
  if (KernelState* kernel_state = ActiveKernelState()) kernel_state->TerminateTitle();
  logging::FlushLogging();
  std::_Exit(1);
}

static const FunctionRegistrar kDiscErrorExport("__imp__XamShowDirtyDiscErrorUI",
                                                &GuestEntry<&XamShowDirtyDiscErrorUI>, FunctionKind::kImport);
VOS_LIBRARY_FUNCTION("ShowDiscErrorAndExit", ShowDiscErrorAndExit);

}  // namespace vos::kernel
