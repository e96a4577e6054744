// Every code of the sound engine in one place: kernel kinds, module record codes, DSP-object kinds, sample kinds
// and command opcodes. No other file spells these numbers.
#pragma once

#include <cstdint>

namespace ozu {

// Word +4 of a kernel record and the code of a kernel chain entry; the chain's switch type is code - 3.
enum class KernelKind : uint32_t {
  kGainRamp = 0,  // not run by the chain
  kOnePoleLowpass = 3,
  kBiquadLowpass = 4,
  kFirstOrderFilter = 5,
  kPeakingEq = 7,
  kLowShelf = 9,   // filters only when the chain's flag has its low byte set
  kHighShelf = 10,  // same flag rule
  kResampler = 11,  // not run by the chain
  kSoftClip = 12,
  kPitchTracker = 14,
  kModulatedDelay = 15,  // not run by the chain
  kCompressor = 17,
  kBlockDelay = 18,
};
constexpr uint32_t kKernelChainEmpty = 0xFFFFFFFF;
constexpr uint32_t kKernelChainTypeBias = 3;

// The type word of a record in a definition's record stream (0..188); families whose codes are settled.
enum class ModuleRecordCode : uint32_t {
  kValueInput = 6,
  kValueOutput = 7,
  kEventInput = 8,
  kEventOutput = 9,
  kAudioInput = 12,
  kVariableController = 18,
  kBreakpointCurveController = 19,
  kSpatialEffect = 21,
  kDistanceGainController = 22,
  kLinkRecord = 23,  // the shape controller, whose constructor is out of line
  kShapeController = 23,
  kPowerController = 24,
  kRampController = 26,
  kRandomValueController = 29,
  kStepController = 30,
  kMultiplyController = 31,
  kAddController = 32,
  kLowpassSmootherController = 35,
  kParamController = 36,
  kMinimumController = 36,
  kMaximumController = 37,
  kSineController = 38,
  kSpringFollowerController = 39,
  kReciprocalController = 41,
  kFractionController = 45,
  kFollowerController = 46,
  kThresholdTriggerController = 48,
  kTableLookupController = 49,
  kSizedEffect01 = 61,  // the control-rate effects, by payload shape
  kSizedEffect02 = 62,
  kSizedEffect03 = 63,
  kSizedEffect05 = 64,
  kSizedEffect06 = 65,
  kSizedEffect08 = 66,
  kSizedEffect10 = 69,
  kSizedEffect04 = 70,
  kTypedNode4 = 52,  // '4'
  kTypedNode5 = 53,  // '5'
  kTypedNode6 = 54,  // '6'
  kTypedNode8 = 56,  // '8'
  kTypedNode9 = 57,  // '9'
  // DSP modules (sound/modules/): one class per kind and channel count.
  kGainRampModuleMono = 97,
  kResamplerModuleMono = 100,
  kKernel09ModuleMono = 109,
  kKernel09ModuleStereo = 110,
  kKernel09Module5ch = 111,
  kModulatedDelayModuleMono = 112,
  kBlockDelayModuleMono = 118,
  kBlockDelayModuleStereo = 119,
  kGainMeterModuleMono = 127,
  kGainMeterModuleStereo = 128,
  kGainMeterModule5ch = 129,
  kGainMeterModule6ch = 130,
  kOnePoleLowpassModuleMono = 131,
  kBiquadLowpassModuleMono = 133,
  kBiquadLowpassModuleStereo = 134,
  kBiquadLowpassModule5ch = 135,
  kPeakingEqModuleMono = 139,
  kPeakingEqModuleStereo = 141,
  kPeakingEqModule5ch = 142,
  kHighShelfModuleMono = 144,
  kHighShelfModule5ch = 145,
  kLowShelfModuleMono = 146,
  kLowShelfModule5ch = 147,
  kOnePoleLowpassModuleStereo = 148,
  kOnePoleLowpassModule5ch = 149,
  kFirstOrderFilterModuleMono = 150,
  kFirstOrderFilterModuleStereo = 173,
  kShelfPairModuleMono = 178,
  kShelfPairModuleStereo = 179,
  kPitchTrackerModule = 188,
  kSequencerController = 169,
  kWeightedPickController = 170,
  kProbeController = 171,
  kDeltaController = 172,
  kVectorController = 174,
  kSegmentClosestPoint = 175,
  kDopplerController = 176,
  kSampleHoldController = 177,
  kSizedEffect13 = 181,
  kSizedEffect11 = 182,
  kSizedEffect12 = 183,
  kSizedEffect07 = 186,
  kSizedEffect09 = 187,
  kLastCode = 188,
};

// Word +4 of a render-graph object.
enum class DspObjectKind : uint32_t {
  kVoiceObject = 0,
  kOutputStage = 2,
  kMatrixMixNode = 3,
  kMixNode = 4,
};

// The kind of a bank entry as the sample registry reports it.
enum class SampleKind : uint32_t {
  kPcm16 = 3,
  kAdpcm = 7,
  kHardware8 = 8,
  kHardware9 = 9,
  kNullHandle = 10,
  kUnresolved = 255,
};

// Opcodes of the engine's command ring; 0 is never a command: it marks "continue at word 0".
enum class SoundOpcode : uint32_t {
  kContinueAtZero = 0,
  kSetFloat = 1,
  kSetVector = 2,
  kModuleMessage = 3,
  kObjectCommand = 4,
  kConnectOutput = 5,  // {mix node, instance, source}: a connection made on the worker, between its passes
};

// Kinds of an input link ({kind, offset}): 0, 2, 3 and 4 are connected (the source's DSP-object kind).
constexpr bool InputLinkConnected(uint32_t kind) { return kind == 0 || (kind >= 2 && kind <= 4); }

// Type codes of the typed nodes' end-of-sample messages.
constexpr uint8_t kTypeCodeFirst = '4';
constexpr uint8_t kTypeCodeLast = '9';
constexpr uint8_t kTypeCodeNone = '7';

}  // namespace ozu
