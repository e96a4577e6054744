// The pitch tracker's graph child as a module class: its operations (sound/kernels/) in the module slots, its
// kernel offered to a node's chain like every module's.
#include "sound/kernels/pitch_tracker_module.h"
#include "sound/modules/param_module.h"

namespace ozu {

namespace {

static_assert(offsetof(PitchTrackerModule, kernel_offset) == offsetof(ParamModule, kernel_offset));

uint32_t PitchTrackerKernelCode(vos::PPCContext&, SoundModule*, uint32_t, uint32_t) {
  return uint32_t(KernelKind::kPitchTracker);
}
VOS_GUEST_TEXT(kPitchTrackerModuleText, "PitchTrackerModule");
uint32_t PitchTrackerModuleClassName(vos::PPCContext&, SoundModule*) { return kPitchTrackerModuleText.guest(); }
VOS_GUEST_FUNCTION(PitchTrackerKernelCode);
VOS_GUEST_FUNCTION(PitchTrackerModuleClassName);

using S = SoundModuleSlot;
using vos::GuestEntry;
using P = PitchTrackerModule;
vos::GuestVTable kPitchTrackerModuleVTable(
    "kPitchTrackerModuleVTable",
    ModuleTable({{S::Parse, &GuestEntry<&P::PlaceData>},
                 {S::SlotSize, &GuestEntry<&P::GetStateSize>},
                 {S::SetUpInstance, &GuestEntry<&P::InitInstance>},
                 {S::Message, &GuestEntry<&P::HandleMessage>},
                 {S::Periodic, &GuestEntry<&P::Process>},
                 {S::ReleaseInstance, &GuestEntry<&P::ReleaseInstance>},
                 {S::GetValue, &GuestEntry<&P::GetValue>},
                 {S::ClassName, &GuestEntry<&PitchTrackerModuleClassName>},
                 {S::TypeFlags, &GuestEntry<&ParamModule::TypeFlags>},
                 {S::OutputOffset, &GuestEntry<&ParamModule::KernelOffset>},
                 {S::OutputKind, &GuestEntry<&PitchTrackerKernelCode>},
                 {S::OutputCount, &GuestEntry<&ParamModule::OneOutput>},
                 {S::PlaceState, &GuestEntry<&P::PlaceKernel>}}));

const bool kPitchTrackerRegistered = [] {
  RegisterModuleClass(uint32_t(ModuleRecordCode::kPitchTrackerModule), &kPitchTrackerModuleVTable);
  return true;
}();

}  // namespace

}  // namespace ozu
