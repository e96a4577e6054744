// Registered variables: the game's named tunables (speeds, counts, colours, switches, debug commands). Each is a
// global in guest memory, built by its static initialiser, linked into one ring headed by `g_variable_registry`
// and unlinked by an exit thunk registered with the guest atexit. Game code reads the value fields in place.
//
// Define a tunable with one of the OZU_*_VARIABLE macros at the end of this header, in the owner's .cpp file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/crt/startup.h"
#include "vos/memory/guest_global.h"
#include "vos/memory/guest_ptr.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::be;
using vos::gaddr;
using vos::gptr;

// The kind code in `RegisteredVariable::type` (5 is never used).
enum VariableType : int32_t {
  kVariableRegistryHead = 0,
  kFlagVariable = 1,
  kIntRangeVariable = 2,
  kFloatRangeVariable = 3,
  kPointerVariable = 4,
  kCallbackVariable = 6,
  kVector3Variable = 7,
  kVector4Variable = 8,
};

// The base part of every kind.
struct RegisteredVariable {
  static constexpr uint32_t kRangeSetFlag = 1;  // set by a range attribute
  static constexpr uint32_t kModifiedFlag = 4;  // value changed since construction

  /* 0x00 */ gaddr table;
  /* 0x04 */ gptr<RegisteredVariable> next;
  /* 0x08 */ gptr<RegisteredVariable> prev;
  /* 0x0C */ be<int32_t> type;
  /* 0x10 */ gaddr name;
  /* 0x14 */ gaddr extra_text;
  /* 0x18 */ be<uint32_t> flags;
  /* 0x1C */ be<uint32_t> aux_word;

  // RegisteredVariable::RegisteredVariable: base fields, then links the object unless its type is 0.
  static void Construct(RegisteredVariable* self, uint32_t name, int32_t type);
  // ~RegisteredVariable: unlinks the object and leaves it pointing at itself.
  static void Destruct(RegisteredVariable* self);
  // Virtual slot 0 of every variable class: the destructor, then operator delete when bit 0 of flag is set.
  static void Destroy(RegisteredVariable* self, uint32_t flag);
};
static_assert(offsetof(RegisteredVariable, table) == 0);
static_assert(offsetof(RegisteredVariable, next) == 4);
static_assert(offsetof(RegisteredVariable, prev) == 8);
static_assert(offsetof(RegisteredVariable, type) == 12);
static_assert(offsetof(RegisteredVariable, name) == 16);
static_assert(offsetof(RegisteredVariable, extra_text) == 20);
static_assert(offsetof(RegisteredVariable, flags) == 24);
static_assert(offsetof(RegisteredVariable, aux_word) == 28);
static_assert(sizeof(RegisteredVariable) == 32);

struct FlagVariable {
  /* 0x00 */ RegisteredVariable base;
  /* 0x20 */ uint8_t value;  // 0 or 1
  /* 0x21 */ uint8_t default_value;
  /* 0x22 */ uint8_t pad[2];

  // The value and the default are the byte at `value_ref`; then each of the six attributes is applied.
  static FlagVariable* Construct(vos::PPCContext& ctx, FlagVariable* self, uint32_t name, const uint8_t* value_ref,
                                 const gaddr* a1, const gaddr* a2, const gaddr* a3, const gaddr* a4, const gaddr* a5,
                                 const gaddr* a6);
};
static_assert(offsetof(FlagVariable, value) == 32);
static_assert(offsetof(FlagVariable, default_value) == 33);
static_assert(sizeof(FlagVariable) == 36);

struct IntRangeVariable {
  /* 0x00 */ RegisteredVariable base;
  /* 0x20 */ be<int32_t> value;
  /* 0x24 */ be<int32_t> default_value;
  /* 0x28 */ be<int32_t> min;
  /* 0x2C */ be<int32_t> max;
  /* 0x30 */ be<int32_t> aux_value;

  // value_ref: the initial value; a1..a6: holders of the attributes to apply, in order (the sixth is passed in
  // the first stack argument slot). Returns the object.
  static IntRangeVariable* Construct(vos::PPCContext& ctx, IntRangeVariable* self, uint32_t name,
                                     const be<int32_t>* value_ref, const gaddr* a1, const gaddr* a2,
                                     const gaddr* a3, const gaddr* a4, const gaddr* a5, const gaddr* a6);
};
static_assert(offsetof(IntRangeVariable, value) == 32);
static_assert(offsetof(IntRangeVariable, default_value) == 36);
static_assert(offsetof(IntRangeVariable, min) == 40);
static_assert(offsetof(IntRangeVariable, max) == 44);
static_assert(offsetof(IntRangeVariable, aux_value) == 48);
static_assert(sizeof(IntRangeVariable) == 52);

struct FloatRangeVariable {
  /* 0x00 */ RegisteredVariable base;
  /* 0x20 */ be<float> value;
  /* 0x24 */ be<float> default_value;
  /* 0x28 */ be<float> min;
  /* 0x2C */ be<float> max;
  /* 0x30 */ be<float> aux_value;

  static FloatRangeVariable* Construct(vos::PPCContext& ctx, FloatRangeVariable* self, uint32_t name,
                                       const be<float>* value_ref, const gaddr* a1, const gaddr* a2,
                                       const gaddr* a3, const gaddr* a4, const gaddr* a5, const gaddr* a6);
};
static_assert(offsetof(FloatRangeVariable, value) == 32);
static_assert(offsetof(FloatRangeVariable, default_value) == 36);
static_assert(offsetof(FloatRangeVariable, min) == 40);
static_assert(offsetof(FloatRangeVariable, max) == 44);
static_assert(offsetof(FloatRangeVariable, aux_value) == 48);
static_assert(sizeof(FloatRangeVariable) == 52);

struct PointerVariable {
  /* 0x00 */ RegisteredVariable base;
  /* 0x20 */ gaddr storage;  // another global
  /* 0x24 */ be<int32_t> value;
  /* 0x28 */ be<int32_t> default_value;

  // Type 4 with the storage address and the pointer kind's table; the caller stores the value words.
  static PointerVariable* Construct(PointerVariable* self, uint32_t name, uint32_t storage);
};
static_assert(offsetof(PointerVariable, storage) == 32);
static_assert(offsetof(PointerVariable, value) == 36);
static_assert(offsetof(PointerVariable, default_value) == 40);
static_assert(sizeof(PointerVariable) == 44);

// A debug command: a game function and a parameter word kept with it.
struct CallbackVariable {
  /* 0x00 */ RegisteredVariable base;
  /* 0x20 */ gaddr function;
  /* 0x24 */ be<uint32_t> parameter;
};
static_assert(offsetof(CallbackVariable, function) == 32);
static_assert(offsetof(CallbackVariable, parameter) == 36);
static_assert(sizeof(CallbackVariable) == 40);

struct Vector3Variable {
  /* 0x00 */ RegisteredVariable base;
  /* 0x20 */ be<float> value[3];
  /* 0x2C */ be<float> default_value[3];
};
static_assert(offsetof(Vector3Variable, value) == 32);
static_assert(offsetof(Vector3Variable, default_value) == 44);
static_assert(sizeof(Vector3Variable) == 56);

struct Vector4Variable {
  /* 0x00 */ RegisteredVariable base;
  /* 0x20 */ be<float> value[4];
  /* 0x30 */ be<float> default_value[4];
  /* 0x40 */ be<float> extra;

  // x, y, z, w arrive in f1..f4 (taking the places of r5..r8), a1 and a2 in r9 and r10, a3..a6 in the first four
  // stack argument slots.
  static Vector4Variable* Construct(vos::PPCContext& ctx, Vector4Variable* self, uint32_t name, float x, float y,
                                    float z, float w, const gaddr* a1, const gaddr* a2, const gaddr* a3,
                                    const gaddr* a4, const gaddr* a5, const gaddr* a6);
};
static_assert(offsetof(Vector4Variable, value) == 32);
static_assert(offsetof(Vector4Variable, default_value) == 48);
static_assert(offsetof(Vector4Variable, extra) == 64);
static_assert(sizeof(Vector4Variable) == 68);

// Attributes: short-lived objects in the constructing frame, applied through their table's slot 0
// (`VariableAttribute::Apply(attribute, variable)`); a constructor takes six holders, each a word holding the
// address of one attribute.
struct NoAttribute {
  /* 0x0 */ gaddr table;
  static void Apply(NoAttribute* self, RegisteredVariable* variable);
};
static_assert(sizeof(NoAttribute) == 4);

struct IntRangeAttribute {
  /* 0x0 */ gaddr table;
  /* 0x4 */ be<int32_t> min;
  /* 0x8 */ be<int32_t> max;
  static void Apply(IntRangeAttribute* self, RegisteredVariable* variable);
};
static_assert(offsetof(IntRangeAttribute, min) == 4);
static_assert(offsetof(IntRangeAttribute, max) == 8);
static_assert(sizeof(IntRangeAttribute) == 12);

struct FloatRangeAttribute {
  /* 0x0 */ gaddr table;
  /* 0x4 */ be<float> min;
  /* 0x8 */ be<float> max;
  static void Apply(FloatRangeAttribute* self, RegisteredVariable* variable);
};
static_assert(offsetof(FloatRangeAttribute, min) == 4);
static_assert(offsetof(FloatRangeAttribute, max) == 8);
static_assert(sizeof(FloatRangeAttribute) == 12);

struct Vector4ExtraAttribute {
  /* 0x0 */ gaddr table;
  /* 0x4 */ be<float> value;
  static void Apply(Vector4ExtraAttribute* self, RegisteredVariable* variable);
};
static_assert(offsetof(Vector4ExtraAttribute, value) == 4);
static_assert(sizeof(Vector4ExtraAttribute) == 8);

// The ring head (type 0, null name) and the byte set to 1 on every link and unlink (never cleared).
extern vos::GuestGlobal<RegisteredVariable> g_variable_registry;
extern vos::GuestGlobal<uint8_t> g_variable_registry_changed;
// Set to 1 by a writer that changes a variable's value (it also sets kModifiedFlag in the variable's flags).
extern vos::GuestGlobal<uint8_t> g_variable_values_changed;

// The head's static initialiser and its exit thunk.
void InitVariableRegistry();
void ShutdownVariableRegistry();

// Virtual tables: the base class, the one shared by the value kinds, the pointer kind and the game's own pointer
// kind; one per attribute class.
extern vos::GuestVTable kRegisteredVariableVTable;
extern vos::GuestVTable kDerivedVariableVTable;
extern vos::GuestVTable kPointerVariableVTable;
extern vos::GuestVTable kGamePointerVariableVTable;
extern vos::GuestVTable kNoAttributeVTable;
extern vos::GuestVTable kIntRangeAttributeVTable;
extern vos::GuestVTable kFloatRangeAttributeVTable;
extern vos::GuestVTable kVector4ExtraAttributeVTable;

// The bodies of the tunables' static initialisers: build the global, then hand its exit thunk to atexit. The
// range kinds go through their constructors with one range attribute and five empty ones; the others are
// written in place.
void InitFlagVariable(FlagVariable* self, uint32_t name, bool value, uint32_t exit_thunk);
void InitIntVariable(IntRangeVariable* self, uint32_t name, int32_t value, uint32_t exit_thunk);
void InitIntRangeVariable(vos::PPCContext& ctx, IntRangeVariable* self, uint32_t name, int32_t value, int32_t min,
                          int32_t max, uint32_t exit_thunk);
void InitFloatVariable(FloatRangeVariable* self, uint32_t name, float value, uint32_t exit_thunk);
void InitFloatRangeVariable(vos::PPCContext& ctx, FloatRangeVariable* self, uint32_t name, float value, float min,
                            float max, uint32_t exit_thunk);
void InitPointerVariable(PointerVariable* self, uint32_t name, uint32_t storage, int32_t value, uint32_t exit_thunk);
void InitCallbackVariable(CallbackVariable* self, uint32_t name, uint32_t function, uint32_t parameter,
                          uint32_t exit_thunk);
void InitVector3Variable(Vector3Variable* self, uint32_t name, float x, float y, uint32_t exit_thunk);
void InitVector4Variable(vos::PPCContext& ctx, Vector4Variable* self, uint32_t name, float x, float y, float z,
                         float w, float extra, uint32_t exit_thunk);

}  // namespace ozu

// One tunable: the guest global `var`, its name text, its static initialiser (run in `key` order, see
// VOS_STATIC_INITIALIZER; the ring head's own runs under "02.foundation.variable_registry", and a tunable keyed
// before it is kept) and its exit thunk. Declare it elsewhere as `extern vos::GuestGlobal<Kind> var;`.
#define OZU_REGISTERED_VARIABLE_(Kind, key, var, text, init)                                      \
  VOS_GUEST_GLOBAL(Kind, var);                                                                   \
  static ::vos::GuestText var##_name_text(#var ".name", text);                                   \
  static void var##_AtExit() { ::ozu::RegisteredVariable::Destruct(&var->base); }               \
  VOS_GUEST_FUNCTION(var##_AtExit);                                                              \
  static void var##_Init([[maybe_unused]] ::vos::PPCContext& ctx) { init; }                     \
  VOS_GUEST_FUNCTION(var##_Init);                                                                \
  VOS_STATIC_INITIALIZER(key, var##_Init)

#define OZU_VARIABLE_ARGS_(var) var.get(), var##_name_text.guest()
#define OZU_VARIABLE_EXIT_(var) ::vos::GuestAddressOf<&var##_AtExit>()

#define OZU_FLAG_VARIABLE(key, var, text, value)   \
  OZU_REGISTERED_VARIABLE_(::ozu::FlagVariable, key, var, text, \
                           ::ozu::InitFlagVariable(OZU_VARIABLE_ARGS_(var), value, OZU_VARIABLE_EXIT_(var)))
#define OZU_INT_VARIABLE(key, var, text, value)    \
  OZU_REGISTERED_VARIABLE_(::ozu::IntRangeVariable, key, var, text, \
                           ::ozu::InitIntVariable(OZU_VARIABLE_ARGS_(var), value, OZU_VARIABLE_EXIT_(var)))
#define OZU_INT_RANGE_VARIABLE(key, var, text, value, min, max)                                     \
  OZU_REGISTERED_VARIABLE_(::ozu::IntRangeVariable, key, var, text,                                 \
                           ::ozu::InitIntRangeVariable(ctx, OZU_VARIABLE_ARGS_(var), value, min, max, \
                                                       OZU_VARIABLE_EXIT_(var)))
#define OZU_FLOAT_VARIABLE(key, var, text, value)  \
  OZU_REGISTERED_VARIABLE_(::ozu::FloatRangeVariable, key, var, text, \
                           ::ozu::InitFloatVariable(OZU_VARIABLE_ARGS_(var), value, OZU_VARIABLE_EXIT_(var)))
#define OZU_FLOAT_RANGE_VARIABLE(key, var, text, value, min, max)                                     \
  OZU_REGISTERED_VARIABLE_(::ozu::FloatRangeVariable, key, var, text,                                 \
                           ::ozu::InitFloatRangeVariable(ctx, OZU_VARIABLE_ARGS_(var), value, min, max, \
                                                         OZU_VARIABLE_EXIT_(var)))
// storage: the guest address of the global the variable stands for.
#define OZU_POINTER_VARIABLE(key, var, text, storage, value)                                               \
  OZU_REGISTERED_VARIABLE_(::ozu::PointerVariable, key, var, text,                                         \
                           ::ozu::InitPointerVariable(OZU_VARIABLE_ARGS_(var), storage, value, \
                                                      OZU_VARIABLE_EXIT_(var)))
// fn: a registered game function (the command).
#define OZU_CALLBACK_VARIABLE(key, var, text, fn, parameter)                                                   \
  OZU_REGISTERED_VARIABLE_(::ozu::CallbackVariable, key, var, text,                                            \
                           ::ozu::InitCallbackVariable(OZU_VARIABLE_ARGS_(var), ::vos::GuestAddressOf<&fn>(), \
                                                       parameter, OZU_VARIABLE_EXIT_(var)))
#define OZU_VECTOR3_VARIABLE(key, var, text, x, y) \
  OZU_REGISTERED_VARIABLE_(::ozu::Vector3Variable, key, var, text, \
                           ::ozu::InitVector3Variable(OZU_VARIABLE_ARGS_(var), x, y, OZU_VARIABLE_EXIT_(var)))
#define OZU_VECTOR4_VARIABLE(key, var, text, x, y, z, w, extra)                                     \
  OZU_REGISTERED_VARIABLE_(::ozu::Vector4Variable, key, var, text,                                  \
                           ::ozu::InitVector4Variable(ctx, OZU_VARIABLE_ARGS_(var), x, y, z, w, extra, \
                                                      OZU_VARIABLE_EXIT_(var)))
