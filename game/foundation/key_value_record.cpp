/*
 * Splits one script line of the form name key(value) key(value) into a record and answers lookups
 * by key. Parse walks a cursor over the text and hands each piece to SetName or AddPair, which
 * copy it, zero-terminated, into the pool and keep its guest address. Find scans the stored pairs,
 * and the number, flag and type getters convert the text it returns.
 */
#include "foundation/key_value_record.h"

#include <cstring>

#include "foundation/empty_text.h"
#include "vos/crt/string.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::crt::IsAlnum;
using vos::crt::IsSpace;

namespace {

// Whether n more bytes fit after the used part of the pool (a corrupt used count or a negative length never fits).
bool PoolHasRoom(const KeyValueRecord* self, int64_t n) {
  int32_t used = self->pool_used;
  // The sum is taken in 64 bits so that a large n cannot wrap below the limit. With 500 bytes
  // used, n = 12 fits exactly and n = 13 does not.
  return used >= 0 && n >= 0 && int64_t(used) + n <= KeyValueRecord::kPoolSize;
}

// Copies n characters and a zero byte to the end of the pool; returns the copy's guest address.
uint32_t PoolAppend(KeyValueRecord* self, const char* text, int32_t n) {
  // Checks nothing itself: the caller must already have asked PoolHasRoom for n + 1 bytes.
  int32_t used = self->pool_used;
  char* copy = self->pool + used;
  std::memcpy(copy, text, size_t(n));
  copy[n] = 0;
  self->pool_used = used + n + 1;
  return vos::HostToGuest(copy);
}

const char* SkipSpace(const char* p, const char* end) {
  while (p < end && IsSpace(uint8_t(*p))) ++p;
  return p;
}

const char* SkipWord(const char* p, const char* end) {
  while (p < end && IsAlnum(uint8_t(*p))) ++p;
  return p;
}

}  // namespace

// For "Box x(10) y()" this stores the name Box, x as "10" and y as "", using 4 + 2 + 3 + 2 + 1 =
// 12 pool bytes. A blank line, or one that starts with a character that is not alphanumeric,
// succeeds and leaves the record untouched. On false, the name and the pairs read so far stay in
// the record.
bool KeyValueRecord::Parse(KeyValueRecord* self, const char* begin, const char* end) {
  const char* p = SkipSpace(begin, end);
  if (p >= end) return true;
  const char* name_end = SkipWord(p, end);
  if (name_end == p) return true;  // not a script line
  SetName(self, p, int32_t(name_end - p));
  p = name_end;
  for (;;) {
    p = SkipSpace(p, end);
    if (p >= end) return true;
    const char* key = p;
    p = SkipWord(p, end);
    if (p == key) return false;
    const char* key_end = p;
    if (p >= end) return false;
    p = SkipSpace(p, end);
    if (p >= end || *p != '(') return false;
    ++p;
    if (p >= end) return false;
    // The value runs to the first ')' and is kept as written, spaces included, so it can never
    // contain a ')' itself.
    const char* value = p;
    while (p < end && *p != ')') ++p;
    if (p >= end) return false;
    if (!AddPair(self, key, int32_t(key_end - key), value, int32_t(p - value))) return false;
    ++p;
  }
}

bool KeyValueRecord::SetName(KeyValueRecord* self, const char* text, int32_t length) {
  if (!PoolHasRoom(self, int64_t(length) + 1)) return false;
  self->name = PoolAppend(self, text, length);
  return true;
}

bool KeyValueRecord::AddPair(KeyValueRecord* self, const char* key, int32_t key_length, const char* value,
                             int32_t value_length) {
  int32_t count = self->count;
  if (count < 0 || count > kMaxPairs - 1) return false;
  if (key_length < 0 || value_length < 0) return false;
  // Room for both texts and their two zero bytes is checked before either is copied, so a pair is
  // stored whole or not at all.
  if (!PoolHasRoom(self, int64_t(key_length) + value_length + 2)) return false;
  self->pairs[count].key = PoolAppend(self, key, key_length);
  self->pairs[count].value = PoolAppend(self, value, value_length);
  self->count = count + 1;
  return true;
}

// Ignores case, and the first of several equal keys wins. A missing key gives the empty text
// rather than null, so the getters can convert the result without a test.
const char* KeyValueRecord::Find(KeyValueRecord* self, const char* key) {
  int32_t count = self->count;
  if (count > kMaxPairs) count = kMaxPairs;
  for (int32_t i = 0; i < count; ++i) {
    if (vos::crt::Stricmp(vos::GuestToHost<const char>(self->pairs[i].key), key) == 0)
      return vos::GuestToHost<const char>(self->pairs[i].value);
  }
  return kEmptyText.host();
}

// Tells a key with an empty value from a missing one, which look alike through Find.
bool KeyValueRecord::Has(KeyValueRecord* self, const char* key) {
  int32_t count = self->count;
  if (count > kMaxPairs) count = kMaxPairs;
  for (int32_t i = 0; i < count; ++i)
    if (vos::crt::Stricmp(vos::GuestToHost<const char>(self->pairs[i].key), key) == 0) return true;
  return false;
}

int32_t KeyValueRecord::GetInt(KeyValueRecord* self, const char* key) { return vos::crt::Atoi(Find(self, key)); }

float KeyValueRecord::GetFloat(KeyValueRecord* self, const char* key) {
  return float(vos::crt::Atof(Find(self, key)));
}

bool KeyValueRecord::GetFlag(KeyValueRecord* self, const char* key) { return vos::crt::Atoi(Find(self, key)) != 0; }

// Returns 0 for a missing key, an empty value and an unknown type name alike.
int32_t KeyValueRecord::GetTypeIndex(KeyValueRecord* self, const char* key) {
  const char* value = Find(self, key);
  if (!*value) return 0;
  for (const ScriptTypeName& type : kScriptTypeNames)
    if (vos::crt::Stricmp(value, type.name) == 0) return type.type_id;
  return 0;
}

VOS_GUEST_FUNCTION(KeyValueRecord::Parse);
VOS_GUEST_FUNCTION(KeyValueRecord::SetName);
VOS_GUEST_FUNCTION(KeyValueRecord::AddPair);
VOS_GUEST_FUNCTION(KeyValueRecord::Find);
VOS_GUEST_FUNCTION(KeyValueRecord::Has);
VOS_GUEST_FUNCTION(KeyValueRecord::GetInt);
VOS_GUEST_FUNCTION(KeyValueRecord::GetFloat);
VOS_GUEST_FUNCTION(KeyValueRecord::GetFlag);
VOS_GUEST_FUNCTION(KeyValueRecord::GetTypeIndex);

}  // namespace ozu
