// Every host function that stands under a guest code address: game functions, guest runtime library functions
// and console exports. Addresses are assigned once, deterministically, from the sorted names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vos/ppc/ppc_context.h"

namespace vos {

enum class FunctionKind : uint8_t {
  kGame,     // the game's own functions
  kLibrary,  // the console libraries the image carries (C runtime, graphics, audio)
  kImport,   // console exports, reached through the image's import thunks
};

struct FunctionRecord {
  std::string name;
  PPCFunc* host;
  FunctionKind kind;
  uint32_t guest_address;
};

// One entry of the mapping table the runtime fills the function table from.
struct PPCFuncMapping {
  uint64_t guest;
  PPCFunc* host;
};

class FunctionRegistry {
 public:
  static FunctionRegistry& Get();

  // Called by static registrars before main; registering after the addresses are fixed is a fatal error.
  void Add(const char* name, PPCFunc* host, FunctionKind kind);

  // Fixes the addresses: game functions first, then library functions, then imports, each group by name,
  // 4 bytes apart from the code base. Runs on first use; a duplicate name is a fatal error naming it.
  void Finalize();

  // 0 when the function is not registered.
  uint32_t AddressOf(PPCFunc* host);
  uint32_t AddressOf(std::string_view name);
  // Fatal error naming the function when it is not registered.
  uint32_t Require(std::string_view name);
  PPCFunc* FunctionAt(uint32_t guest_address);
  const std::vector<FunctionRecord>& functions();

  // Ascending by guest address, ended by {0, 0}.
  std::vector<PPCFuncMapping> BuildMappingTable();

 private:
  FunctionRegistry() = default;
  bool finalized_ = false;
  std::vector<FunctionRecord> functions_;
  std::unordered_map<PPCFunc*, uint32_t> by_host_;
  std::unordered_map<std::string_view, uint32_t> by_name_;
  std::unordered_map<uint32_t, PPCFunc*> by_address_;
};

struct FunctionRegistrar {
  FunctionRegistrar(const char* name, PPCFunc* host, FunctionKind kind) {
    FunctionRegistry::Get().Add(name, host, kind);
  }
};

// Writes the host function pointers of the mapping table into the function table at 0x82220000 (committing it).
// Returns false when an address lies outside the table or the table cannot be committed.
class GuestMemory;
bool FillFunctionTable(GuestMemory& memory, const PPCFuncMapping* table);

}  // namespace vos
