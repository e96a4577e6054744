/*
 * Collects host functions during static initialization, then gives each a guest code address that
 * follows from the registered kinds and names, not from registration order. The first lookup
 * triggers Finalize, which sorts the records, numbers them and builds the lookup maps; from then
 * on the list is frozen. BuildMappingTable exports the result, and FillFunctionTable writes such a
 * table into guest memory, where indirect calls load their targets.
 */
#include "vos/ppc/function_registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vos/logging/log.h"
#include "vos/memory/guest_layout.h"
#include "vos/memory/guest_memory.h"

namespace vos {

FunctionRegistry& FunctionRegistry::Get() {
  // Constructed on the first call, so registrars in different source files may run in any order.
  static FunctionRegistry registry;
  return registry;
}

namespace {
[[noreturn]] void RegistryFatal(const std::string& message) {
  // Registration happens before logging is configured; stderr always works.
  std::fprintf(stderr, "%s\n", message.c_str());
  logging::Core()->critical("{}", message);
  logging::FlushLogging();
  std::abort();
}
}  // namespace

void FunctionRegistry::Add(const char* name, PPCFunc* host, FunctionKind kind) {
  if (finalized_) RegistryFatal(fmt::format("Function registered after start-up: {}", name));
  functions_.push_back({name, host, kind, 0});
}

void FunctionRegistry::Finalize() {
  if (finalized_) return;
  finalized_ = true;
  std::sort(functions_.begin(), functions_.end(), [](const FunctionRecord& a, const FunctionRecord& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.name < b.name;
  });
  // Each function takes one 4-byte code slot, so at most 338025 fit.
  if (functions_.size() > layout::kCodeSize / 4)
    RegistryFatal(fmt::format("Too many registered functions: {}", functions_.size()));
  uint32_t address = layout::kCodeBase;
  for (size_t i = 0; i < functions_.size(); ++i) {
    FunctionRecord& f = functions_[i];
    // Sorting put equal names of one kind side by side, so comparing with the predecessor finds
    // them.
    if (i > 0 && functions_[i - 1].name == f.name)
      RegistryFatal(fmt::format("Function registered twice: {}", f.name));
    f.guest_address = address;
    address += 4;
  }
  for (const FunctionRecord& f : functions_) {
    by_host_.emplace(f.host, f.guest_address);  // a host function under several names keeps its first address
    // The keys are views into the strings of functions_, so this must follow the sort, and the
    // vector must not change afterwards.
    by_name_.emplace(f.name, f.guest_address);
    by_address_.emplace(f.guest_address, f.host);
  }
}

uint32_t FunctionRegistry::AddressOf(PPCFunc* host) {
  Finalize();
  auto it = by_host_.find(host);
  return it == by_host_.end() ? 0 : it->second;
}

uint32_t FunctionRegistry::AddressOf(std::string_view name) {
  Finalize();
  auto it = by_name_.find(name);
  return it == by_name_.end() ? 0 : it->second;
}

uint32_t FunctionRegistry::Require(std::string_view name) {
  uint32_t address = AddressOf(name);
  if (!address) RegistryFatal(fmt::format("Missing registered function: {}", name));
  return address;
}

PPCFunc* FunctionRegistry::FunctionAt(uint32_t guest_address) {
  Finalize();
  auto it = by_address_.find(guest_address);
  return it == by_address_.end() ? nullptr : it->second;
}

const std::vector<FunctionRecord>& FunctionRegistry::functions() {
  Finalize();
  return functions_;
}

std::vector<PPCFuncMapping> FunctionRegistry::BuildMappingTable() {
  Finalize();
  std::vector<PPCFuncMapping> table;
  table.reserve(functions_.size() + 1);
  for (const FunctionRecord& f : functions_) table.push_back({f.guest_address, f.host});
  // FillFunctionTable gets no count and stops at this entry.
  table.push_back({0, nullptr});
  return table;
}

bool FillFunctionTable(GuestMemory& memory, const PPCFuncMapping* table) {
  if (!memory.Commit(layout::kFunctionTableBase, layout::kFunctionTableSize)) return false;
  uint8_t* entries = memory.Translate(layout::kFunctionTableBase);
  for (const PPCFuncMapping* m = table; m->guest != 0 || m->host != nullptr; ++m) {
    uint64_t off = m->guest - layout::kCodeBase;
    if (m->guest < layout::kCodeBase || (off & ~uint64_t(3)) > layout::kIndirectBound) {
      logging::Core()->error("Mapping table entry 0x{:08X} lies outside the function table", m->guest);
      return false;
    }
    // An 8-byte pointer per 4 code bytes doubles the offset: guest 0x82030008 gives off = 8 and
    // lands at 0x82220010, where LookupIndirect reads it. An entry left zero makes LookupIndirect
    // fall back to ResolveIndirectFunction.
    std::memcpy(entries + 2 * off, &m->host, sizeof(PPCFunc*));
  }
  return true;
}

}  // namespace vos
