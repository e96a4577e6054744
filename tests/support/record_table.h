// Named record tables laid out by hand in guest memory, as the record loader leaves them.
#pragma once

#include <cstring>

#include "foundation/named_value_table.h"
#include "foundation/record_pool.h"
#include "support/guest_fixture.h"

namespace ozu::test {

// A handle to `object` through a slot of its own that holds it.
inline RecordHandle LiveHandle(GuestMachine& machine, uint32_t object) {
  auto* slot = machine.New<RecordSlot>();
  slot->generation = 1;
  slot->object = object;
  RecordHandle handle;
  handle.slot = slot;
  handle.generation = 1;
  handle.offset = 0;
  return handle;
}

// `record` joins the end of `list`, through a handle of its own.
inline void AppendRecord(GuestMachine& machine, NamedRecordList& list, uint32_t record) {
  const uint32_t count = list.count;
  const uint32_t entries = machine.heap().AllocZeroed((count + 1) * sizeof(NamedRecordEntry));
  auto* e = vos::GuestToHost<NamedRecordEntry>(entries);
  if (count) std::memcpy(e, list.entries.get(), count * sizeof(NamedRecordEntry));
  e[count].handle = LiveHandle(machine, record);
  e[count].record = record;
  list.entries = entries;
  list.count = count + 1;
  list.capacity = count + 1;
}

}  // namespace ozu::test
