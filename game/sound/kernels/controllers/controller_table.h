// The one spelling of a controller class's table: 25 slots, the class's own operations where it has them and
// the base answers everywhere else (report only for 7, 9 to 12 and 17; -1 for 18 and 19; no state of its own for
// 24; report and 0 for the rest). Used only inside the controllers' sources.
#pragma once

#include "sound/kernels/controllers/controller_base.h"
#include "sound/objects/sound_module.h"
#include "vos/ppc/guest_call.h"

#define OZU_CONTROLLER_REPORT &::vos::GuestEntry<&::ozu::ParamController::ReportUnsupported>
#define OZU_CONTROLLER_REPORT_ZERO &::vos::GuestEntry<&::ozu::ParamController::ReportZero>
#define OZU_CONTROLLER_NO_SOURCE &::vos::GuestEntry<&::ozu::ParamController::NoSource>
#define OZU_CONTROLLER_NO_STATE &::vos::GuestEntry<&::ozu::SoundModule::NoState>

// Each argument is a contract entry (`&GuestEntry<&Fn>`) or one of the base answers above.
#define OZU_CONTROLLER_SLOTS(place, size, init, put, message, message_count, process, value, flags, trigger) \
  &::vos::GuestEntry<&::ozu::ParamController::DeletingDestructor>, /* 0 */                                  \
      place, size, init, put, message, message_count, /* 1 .. 6 */                                         \
      OZU_CONTROLLER_REPORT, process, OZU_CONTROLLER_REPORT, OZU_CONTROLLER_REPORT, /* 7 .. 10 */           \
      OZU_CONTROLLER_REPORT, OZU_CONTROLLER_REPORT, value, OZU_CONTROLLER_REPORT_ZERO, /* 11 .. 14 */       \
      OZU_CONTROLLER_REPORT_ZERO, flags, OZU_CONTROLLER_REPORT, OZU_CONTROLLER_NO_SOURCE, /* 15 .. 18 */    \
      OZU_CONTROLLER_NO_SOURCE, trigger, OZU_CONTROLLER_REPORT_ZERO, OZU_CONTROLLER_REPORT_ZERO, /* .. 22 */ \
      OZU_CONTROLLER_REPORT_ZERO, OZU_CONTROLLER_NO_STATE /* 23, 24 */

#define OZU_ENTRY(fn) &::vos::GuestEntry<&fn>
