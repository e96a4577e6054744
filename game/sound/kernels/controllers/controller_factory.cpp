/*
 * Binds each controller record code to the class table and object size that go with it, and builds
 * controller objects in guest memory from that binding. ConstructController looks the class up
 * before it touches the object, runs the construction common to all controllers, and only then
 * applies what differs by class.
 */
#include "sound/kernels/controllers/controller_factory.h"

#include "sound/kernels/controllers/controller_base.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

// The size does more than reserve space: ConstructController reads it to decide whether the object
// has a table_offset field, so an entry with the wrong size would leave that field unset or write
// beyond the object.
const ControllerClass kControllerClasses[] = {
    {ModuleRecordCode::kVariableController, &kVariableControllerVTable, 20},
    {ModuleRecordCode::kBreakpointCurveController, &kBreakpointCurveControllerVTable, 24},
    {ModuleRecordCode::kShapeController, &kShapeControllerVTable, 20},
    {ModuleRecordCode::kPowerController, &kPowerControllerVTable, 20},
    {ModuleRecordCode::kRampController, &kRampControllerVTable, 20},
    {ModuleRecordCode::kRandomValueController, &kRandomValueControllerVTable, 20},
    {ModuleRecordCode::kStepController, &kStepControllerVTable, 20},
    {ModuleRecordCode::kMultiplyController, &kMultiplyControllerVTable, 24},
    {ModuleRecordCode::kAddController, &kAddControllerVTable, 24},
    {ModuleRecordCode::kLowpassSmootherController, &kLowpassSmootherControllerVTable, 20},
    {ModuleRecordCode::kMinimumController, &kMinimumControllerVTable, 24},
    {ModuleRecordCode::kMaximumController, &kMaximumControllerVTable, 24},
    {ModuleRecordCode::kSineController, &kSineControllerVTable, 20},
    {ModuleRecordCode::kSpringFollowerController, &kSpringFollowerControllerVTable, 20},
    {ModuleRecordCode::kReciprocalController, &kReciprocalControllerVTable, 20},
    {ModuleRecordCode::kFractionController, &kFractionControllerVTable, 20},
    {ModuleRecordCode::kFollowerController, &kFollowerControllerVTable, 20},
    {ModuleRecordCode::kThresholdTriggerController, &kThresholdTriggerControllerVTable, 20},
    {ModuleRecordCode::kTableLookupController, &kTableLookupControllerVTable, 24},
    {ModuleRecordCode::kSequencerController, &kSequencerControllerVTable, 24},
    {ModuleRecordCode::kWeightedPickController, &kWeightedPickControllerVTable, 24},
    {ModuleRecordCode::kProbeController, &kProbeControllerVTable, 20},
    {ModuleRecordCode::kDeltaController, &kDeltaControllerVTable, 20},
    {ModuleRecordCode::kSampleHoldController, &kSampleHoldControllerVTable, 20},
};

}  // namespace

const ControllerClass* FindControllerClass(uint32_t code) {
  for (const ControllerClass& c : kControllerClasses)
    if (uint32_t(c.code) == code) return &c;
  return nullptr;
}

bool ConstructController(uint32_t code, uint32_t object, uint32_t owner) {
  const ControllerClass* c = FindControllerClass(code);
  if (!c) return false;
  auto* self = vos::GuestToHost<ParamController>(object);
  ParamController::Construct(self, owner);
  // Written after the base construction, so nothing done there can replace the class's own table.
  self->table = c->table->guest();
  // An object no larger than the shared head ends before this field, and the write would land in
  // whatever follows it. For the larger classes 0 stands until PlaceData stores the real offset.
  if (c->object_bytes > kControllerHeadBytes) self->table_offset = 0;
  return true;
}

VOS_GUEST_FUNCTION(ConstructController);

}  // namespace ozu
