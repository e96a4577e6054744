// One line of a stage script: a name and up to sixteen key/value pairs, every text copied into the record's own
// pool. The script loader builds one on its stack per line, parses the line and asks for values by key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/script_type_names.h"
#include "vos/base/byte_order.h"
#include "vos/memory/guest_ptr.h"

namespace ozu {

using vos::be;
using vos::gaddr;

struct KeyValuePair {
  /* 0x0 */ gaddr key;
  /* 0x4 */ gaddr value;
};
static_assert(offsetof(KeyValuePair, value) == 4);
static_assert(sizeof(KeyValuePair) == 8);

struct KeyValueRecord {
  static constexpr int32_t kMaxPairs = 16;
  static constexpr int32_t kPoolSize = 512;

  // A user sets name (the empty text), count and pool_used (0) before parsing; the parser does not.
  /* 0x000 */ gaddr name;
  /* 0x004 */ be<int32_t> count;
  /* 0x008 */ KeyValuePair pairs[kMaxPairs];
  /* 0x088 */ be<int32_t> pool_used;
  /* 0x08C */ char pool[kPoolSize];

  static bool Parse(KeyValueRecord* self, const char* begin, const char* end);
  static bool SetName(KeyValueRecord* self, const char* text, int32_t length);
  static bool AddPair(KeyValueRecord* self, const char* key, int32_t key_length, const char* value,
                      int32_t value_length);
  static const char* Find(KeyValueRecord* self, const char* key);
  static bool Has(KeyValueRecord* self, const char* key);
  static int32_t GetInt(KeyValueRecord* self, const char* key);
  static float GetFloat(KeyValueRecord* self, const char* key);
  static bool GetFlag(KeyValueRecord* self, const char* key);
  static int32_t GetTypeIndex(KeyValueRecord* self, const char* key);
};
static_assert(offsetof(KeyValueRecord, name) == 0);
static_assert(offsetof(KeyValueRecord, count) == 4);
static_assert(offsetof(KeyValueRecord, pairs) == 8);
static_assert(offsetof(KeyValueRecord, pool_used) == 136);
static_assert(offsetof(KeyValueRecord, pool) == 140);
static_assert(sizeof(KeyValueRecord) == 652);

}  // namespace ozu
