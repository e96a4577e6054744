// The controller classes by the record code of a definition's record stream: the class table to construct an
// object with and the bytes the object takes in the definition's module arena.
#pragma once

#include <cstdint>

#include "sound/common/sound_kinds.h"
#include "vos/memory/guest_global.h"

namespace ozu {

struct ControllerClass {
  ModuleRecordCode code;
  const vos::GuestVTable* table;
  uint32_t object_bytes;  // 20, or 24 for the classes with an input table, program or entry table
};

// The class of a record code, or null when the code names no controller.
const ControllerClass* FindControllerClass(uint32_t code);
// Constructs the controller of record code `code` at `object` for the definition `owner` (class word, name 0,
// owner, both offsets -1, the extension word 0); false, and nothing written, when the code names no controller.
bool ConstructController(uint32_t code, uint32_t object, uint32_t owner);

extern vos::GuestVTable kMultiplyControllerVTable;
extern vos::GuestVTable kAddControllerVTable;
extern vos::GuestVTable kMinimumControllerVTable;
extern vos::GuestVTable kMaximumControllerVTable;
extern vos::GuestVTable kSineControllerVTable;
extern vos::GuestVTable kStepControllerVTable;
extern vos::GuestVTable kReciprocalControllerVTable;
extern vos::GuestVTable kPowerControllerVTable;
extern vos::GuestVTable kFractionControllerVTable;
extern vos::GuestVTable kDeltaControllerVTable;
extern vos::GuestVTable kSampleHoldControllerVTable;
extern vos::GuestVTable kVariableControllerVTable;
extern vos::GuestVTable kProbeControllerVTable;
extern vos::GuestVTable kShapeControllerVTable;
extern vos::GuestVTable kBreakpointCurveControllerVTable;
extern vos::GuestVTable kTableLookupControllerVTable;
extern vos::GuestVTable kFollowerControllerVTable;
extern vos::GuestVTable kRampControllerVTable;
extern vos::GuestVTable kSequencerControllerVTable;
extern vos::GuestVTable kRandomValueControllerVTable;
extern vos::GuestVTable kWeightedPickControllerVTable;
extern vos::GuestVTable kSpringFollowerControllerVTable;
extern vos::GuestVTable kLowpassSmootherControllerVTable;
extern vos::GuestVTable kThresholdTriggerControllerVTable;

}  // namespace ozu
