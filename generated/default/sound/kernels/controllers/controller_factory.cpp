/*
 * Turns a module code into a working parameter controller, built in memory that the caller
 * supplies. Lookup and construction share one constant table, so a code without a row can be
 * neither found nor built. The pointers handed out refer to that table and stay valid for the life
 * of the program.
 */
#include "sound/kernels/controllers/controller_factory.h"

#include "sound/kernels/controllers/controller_base.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

// The byte count also steers ConstructController: a size above kControllerHeadBytes makes it write
// the extra table_offset word, so a row's size has to match the object its vtable works on.
const ControllerClass kControllerClasses[] = {
    {ModuleCode::kVariableController, &kVariableControllerVTable, 20},
    {ModuleCode::kBreakpointCurveController, &kBreakpointCurveControllerVTable, 24},
    {ModuleCode::kShapeController, &kShapeControllerVTable, 20},
    {ModuleCode::kPowerController, &kPowerControllerVTable, 20},
    {ModuleCode::kRampController, &kRampControllerVTable, 20},
    {ModuleCode::kRandomValueController, &kRandomValueControllerVTable, 20},
    {ModuleCode::kStepController, &kStepControllerVTable, 20},
    {ModuleCode::kMultiplyController, &kMultiplyControllerVTable, 24},
    {ModuleCode::kAddController, &kAddControllerVTable, 24},
    {ModuleCode::kLowpassSmootherController, &kLowpassSmootherControllerVTable, 20},
    {ModuleCode::kMinimumController, &kMinimumControllerVTable, 24},
    {ModuleCode::kMaximumController, &kMaximumControllerVTable, 24},
    {ModuleCode::kSineController, &kSineControllerVTable, 20},
    {ModuleCode::kSpringFollowerController, &kSpringFollowerControllerVTable, 20},
    {ModuleCode::kReciprocalController, &kReciprocalControllerVTable, 20},
    {ModuleCode::kFractionController, &kFractionControllerVTable, 20},
    {ModuleCode::kFollowerController, &kFollowerControllerVTable, 20},
    {ModuleCode::kThresholdTriggerController, &kThresholdTriggerControllerVTable, 20},
    {ModuleCode::kTableLookupController, &kTableLookupControllerVTable, 24},
    {ModuleCode::kSequencerController, &kSequencerControllerVTable, 24},
    {ModuleCode::kWeightedPickController, &kWeightedPickControllerVTable, 24},
    {ModuleCode::kProbeController, &kProbeControllerVTable, 20},
    {ModuleCode::kDeltaController, &kDeltaControllerVTable, 20},
    {ModuleCode::kSampleHoldController, &kSampleHoldControllerVTable, 20},
};

}  // namespace

// Linear search where the first match wins, so a second row with the same code would never be
// reached. An unknown code gives nullptr.
const ControllerClass* FindControllerClass(uint32_t code) {
  for (const ControllerClass& c : kControllerClasses)
    if (uint32_t(c.code) == code) return &c;
  return nullptr;
}

bool ConstructController(uint32_t code, uint32_t object, uint32_t owner) {
  const ControllerClass* c = FindControllerClass(code);
  // Nothing has been written yet, so a refused code leaves the object's memory untouched.
  if (!c) return false;
  auto* self = vos::GuestToHost<ParamController>(object);
  ParamController::Construct(self, owner);
  // Stored after the base Construct, so the class's own vtable is the one that remains.
  self->table = c->table->guest();
  if (c->object_bytes > kControllerHeadBytes) self->table_offset = 0;
  return true;
}

VOS_GUEST_FUNCTION(ConstructController);

}  // namespace ozu
