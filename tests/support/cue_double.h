// A test double of the sound engine as the cue layer sees it: a guest engine object whose table notes the calls
// the layer makes (play a cue, set a parameter, read a variable, set the reverb, service, connect to the output),
// its object manager (load and destroy a definition, pause, link and unlink) and the definitions that manager
// loads (instances, play and stop, finds by name). Tests read what the game asked of its sound from it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ozu::test {

struct EngineCall {
  std::string op;  // "PlayCue", "SetParameter", "GetVariable", "SetReverb", "Service", "ConnectToOutput",
                   // "ConnectAuxToOutput", "LoadDefinition", "DestroyBank", "SetPaused", "ConnectMain",
                   // "ConnectAux", "DisconnectMain", "DisconnectAux", "Play", "Stop", "Start", "SetFileHook"
  uint32_t a = 0, b = 0, c = 0, d = 0;
  float value = 0.0f;
  std::string text;  // LoadDefinition: the file name
};

// Handles of the standard form that Install gives a bank record: kind base + bank x 0x1000 + id.
constexpr uint32_t kDoubleCueHandle = 0x100000;
constexpr uint32_t kDoubleParameterHandle = 0x200000;
constexpr uint32_t kDoubleVariableHandle = 0x300000;
constexpr uint32_t kDoubleInstance = 0x400000;  // + bank
constexpr uint32_t DoubleHandle(uint32_t base, int32_t bank, int32_t id) {
  return base + uint32_t(bank) * 0x1000u + uint32_t(id);
}

// A definition the double's manager hands out for a file name: its finds answer from `handles` by "cue:name",
// "parameter:name", "variable:name", "input:name" or "output:name" (0 when absent).
struct DoubleDefinition {
  std::map<std::string, uint32_t> handles;
  uint32_t instance = 0;  // what CreateInstance answers (0: the creation fails)
};

class CueDouble {
 public:
  // Makes the double in the active guest machine and installs it as g_cue_engine. With `bank` 0..8 that record is
  // filled so it holds every cue and parameter in the standard form (the other records are left empty).
  static void Install(int32_t bank = 7);
  static void Clear();
  static const std::vector<EngineCall>& Calls();
  static std::vector<EngineCall> CallsOf(const std::string& op);
  // The cue ids played, decoded from handles of the standard form, oldest first.
  static std::vector<int64_t> Cues();
  // The last value sent for a parameter id (standard form), or NaN when none was sent.
  static float LastParameter(int32_t id);
  // What GetVariable answers for a handle (0.0 when not set).
  static std::map<uint32_t, float>& Variables();
  // Definitions by file name for the manager's LoadDefinition; a file not listed does not load.
  static std::map<std::string, DoubleDefinition>& Definitions();
  static uint32_t EngineAddress();
  static uint32_t ManagerAddress();
};

// Starts the sound double's record afresh. Fixtures in this namespace reach this one when they clear their calls.
void ClearRecordedCalls();

}  // namespace ozu::test
