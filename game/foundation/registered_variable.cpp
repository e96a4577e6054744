/*
 * Builds named variables in guest memory and keeps them in one doubly linked ring around
 * g_variable_registry. Base construction fills the common fields and links the object at the tail;
 * the kind's own code then sets its table and fields. The constructors that take six attribute
 * holders finish by running those attributes through guest calls, which may fill in a range or an
 * extra value. The Init bodies build global variables and register an exit thunk for each. The
 * head sets itself up on first use, so variables may be built before InitVariableRegistry runs.
 */
#include "foundation/registered_variable.h"

#include "foundation/empty_text.h"
#include "vos/memory/guest_heap.h"

namespace ozu {

using vos::GuestEntry;

VOS_GUEST_GLOBAL(RegisteredVariable, g_variable_registry);
VOS_GUEST_GLOBAL(uint8_t, g_variable_registry_changed);
VOS_GUEST_GLOBAL(uint8_t, g_variable_values_changed);

VOS_GUEST_VTABLE(kRegisteredVariableVTable, &GuestEntry<&RegisteredVariable::Destroy>);
VOS_GUEST_VTABLE(kDerivedVariableVTable, &GuestEntry<&RegisteredVariable::Destroy>);
VOS_GUEST_VTABLE(kPointerVariableVTable, &GuestEntry<&RegisteredVariable::Destroy>);
VOS_GUEST_VTABLE(kGamePointerVariableVTable, &GuestEntry<&RegisteredVariable::Destroy>);
VOS_GUEST_VTABLE(kNoAttributeVTable, &GuestEntry<&NoAttribute::Apply>);
VOS_GUEST_VTABLE(kIntRangeAttributeVTable, &GuestEntry<&IntRangeAttribute::Apply>);
VOS_GUEST_VTABLE(kFloatRangeAttributeVTable, &GuestEntry<&FloatRangeAttribute::Apply>);
VOS_GUEST_VTABLE(kVector4ExtraAttributeVTable, &GuestEntry<&Vector4ExtraAttribute::Apply>);

namespace {

// Unlinking as the destructor does it; also the head's own exit work.
void Unlink(RegisteredVariable* self) {
  // Like a C++ destructor, this puts the base class's table back first, so a virtual call from
  // here on reaches the base version.
  self->table = kRegisteredVariableVTable.guest();
  self->prev->next = self->next;
  self->next->prev = self->prev;
  // With self links, a repeated unlink rewrites only the object's own links and leaves the ring
  // alone. The neighbours are already joined: taking B out of head, A, B leaves A.next = head and
  // head.prev = A.
  self->next = self;
  self->prev = self;
  *g_variable_registry_changed = 1;
}

// Calls slot 0 of the attribute the holder points at, with the variable.
void ApplyAttribute(vos::PPCContext& ctx, const gaddr* holder, RegisteredVariable* variable) {
  // Three loads lead to the call: the holder gives the attribute's address, the attribute's first
  // word its table, and the table's first word the routine. Each holder must therefore point at a
  // real attribute; unused places take a NoAttribute.
  uint32_t attribute = *holder;
  uint32_t table = *vos::GuestToHost<gaddr>(attribute);
  uint32_t apply = *vos::GuestToHost<gaddr>(table);
  vos::CallGuest(ctx, apply, attribute, vos::HostToGuest(variable));
}

}  // namespace

void RegisteredVariable::Construct(RegisteredVariable* self, uint32_t name, int32_t type) {
  self->type = type;
  self->name = name;
  self->table = kRegisteredVariableVTable.guest();
  self->extra_text = kEmptyText.guest();
  self->flags = 0;
  self->aux_word = 0;
  RegisteredVariable* head = g_variable_registry.get();
  // This also lets a variable come before the head's own initialiser: when that runs, next is no
  // longer null and the existing ring is kept.
  if (!head->next) {  // static storage still zero: nobody has registered yet
    head->next = head;
    head->prev = head;
    head->type = kVariableRegistryHead;
  }
  // The head must not be linked into its own ring: with A already there, the steps below would set
  // head.prev to head and lose A in the backward direction.
  if (type == kVariableRegistryHead) return;
  self->next = head;
  self->prev = head->prev;
  // head->prev is still the old tail here, so this step has to come before the next one. Adding B
  // to head, A gives A.next = B, B.prev = A and head.prev = B, so following next visits variables
  // in construction order.
  head->prev->next = self;
  head->prev = self;
  *g_variable_registry_changed = 1;
}

void RegisteredVariable::Destruct(RegisteredVariable* self) { Unlink(self); }

void RegisteredVariable::Destroy(RegisteredVariable* self, uint32_t flag) {
  Destruct(self);
  // Only bit 0 counts: flags 1 and 3 free the memory, 0 and 2 leave it. An object that is not from
  // the guest heap, such as a global variable, needs bit 0 clear.
  if (flag & 1) vos::GuestDelete(vos::HostToGuest(self));
}

void NoAttribute::Apply(NoAttribute*, RegisteredVariable*) {}

// The type is not checked, so the variable must be laid out as an IntRangeVariable: min and max go
// to 0x28 and 0x2C, past the end of a 36-byte FlagVariable. The current value is not clamped to
// the range.
void IntRangeAttribute::Apply(IntRangeAttribute* self, RegisteredVariable* variable) {
  auto* v = reinterpret_cast<IntRangeVariable*>(variable);
  v->base.flags |= RegisteredVariable::kRangeSetFlag;
  v->min = self->min;
  v->max = self->max;
}

void FloatRangeAttribute::Apply(FloatRangeAttribute* self, RegisteredVariable* variable) {
  auto* v = reinterpret_cast<FloatRangeVariable*>(variable);
  v->base.flags |= RegisteredVariable::kRangeSetFlag;
  v->min.raw = self->min.raw;
  v->max.raw = self->max.raw;
}

// Unlike the range attributes, this one checks the type; for another kind it does nothing, and it
// sets no flag.
void Vector4ExtraAttribute::Apply(Vector4ExtraAttribute* self, RegisteredVariable* variable) {
  if (variable->type != kVector4Variable) return;
  reinterpret_cast<Vector4Variable*>(variable)->extra.raw = self->value.raw;
}

FlagVariable* FlagVariable::Construct(vos::PPCContext& ctx, FlagVariable* self, uint32_t name,
                                      const uint8_t* value_ref, const gaddr* a1, const gaddr* a2, const gaddr* a3,
                                      const gaddr* a4, const gaddr* a5, const gaddr* a6) {
  RegisteredVariable::Construct(&self->base, name, kFlagVariable);
  self->base.table = kDerivedVariableVTable.guest();
  self->value = *value_ref;
  self->default_value = *value_ref;
  for (const gaddr* holder : {a1, a2, a3, a4, a5, a6}) ApplyAttribute(ctx, holder, &self->base);
  return self;
}

IntRangeVariable* IntRangeVariable::Construct(vos::PPCContext& ctx, IntRangeVariable* self, uint32_t name,
                                              const be<int32_t>* value_ref, const gaddr* a1, const gaddr* a2,
                                              const gaddr* a3, const gaddr* a4, const gaddr* a5, const gaddr* a6) {
  RegisteredVariable::Construct(&self->base, name, kIntRangeVariable);
  self->base.table = kDerivedVariableVTable.guest();
  self->value = *value_ref;
  self->default_value = *value_ref;
  // Cleared before the attributes run, because a range attribute writes min and max; clearing them
  // later would wipe the range. Without one, the range stays 0 to 0 and kRangeSetFlag stays clear.
  self->min = 0;
  self->max = 0;
  self->aux_value = 0;
  for (const gaddr* holder : {a1, a2, a3, a4, a5, a6}) ApplyAttribute(ctx, holder, &self->base);
  return self;
}

FloatRangeVariable* FloatRangeVariable::Construct(vos::PPCContext& ctx, FloatRangeVariable* self, uint32_t name,
                                                  const be<float>* value_ref, const gaddr* a1, const gaddr* a2,
                                                  const gaddr* a3, const gaddr* a4, const gaddr* a5,
                                                  const gaddr* a6) {
  RegisteredVariable::Construct(&self->base, name, kFloatRangeVariable);
  self->base.table = kDerivedVariableVTable.guest();
  self->value.raw = value_ref->raw;
  self->default_value.raw = value_ref->raw;
  self->min = 0.0f;
  self->max = 0.0f;
  self->aux_value = 0.0f;
  for (const gaddr* holder : {a1, a2, a3, a4, a5, a6}) ApplyAttribute(ctx, holder, &self->base);
  return self;
}

Vector4Variable* Vector4Variable::Construct(vos::PPCContext& ctx, Vector4Variable* self, uint32_t name, float x,
                                            float y, float z, float w, const gaddr* a1, const gaddr* a2,
                                            const gaddr* a3, const gaddr* a4, const gaddr* a5, const gaddr* a6) {
  RegisteredVariable::Construct(&self->base, name, kVector4Variable);
  self->base.table = kDerivedVariableVTable.guest();
  const float v[4] = {x, y, z, w};
  for (int i = 0; i < 4; ++i) self->value[i] = v[i];
  for (int i = 0; i < 4; ++i) self->default_value[i] = v[i];
  // A Vector4ExtraAttribute among the six replaces this default.
  self->extra = 1.0f;
  for (const gaddr* holder : {a1, a2, a3, a4, a5, a6}) ApplyAttribute(ctx, holder, &self->base);
  return self;
}

PointerVariable* PointerVariable::Construct(PointerVariable* self, uint32_t name, uint32_t storage) {
  RegisteredVariable::Construct(&self->base, name, kPointerVariable);
  // value and default_value are not written here, so they keep whatever the memory held until the
  // caller stores them.
  self->storage = storage;
  self->base.table = kPointerVariableVTable.guest();
  return self;
}

// Variables may still be linked at this point. With head, A, B they are left as a ring of their
// own, A.prev = B and B.next = A, so their own unlinking still finds valid neighbours.
void ShutdownVariableRegistry() { Unlink(g_variable_registry.get()); }

void InitVariableRegistry() {
  RegisteredVariable* head = g_variable_registry.get();
  RegisteredVariable::Construct(head, 0, kVariableRegistryHead);
  head->table = kRegisteredVariableVTable.guest();
  vos::crt::Atexit(vos::GuestAddressOf<&ShutdownVariableRegistry>());
}

VOS_GUEST_FUNCTION(RegisteredVariable::Construct);
VOS_GUEST_FUNCTION(RegisteredVariable::Destruct);
VOS_GUEST_FUNCTION(RegisteredVariable::Destroy);
VOS_GUEST_FUNCTION(NoAttribute::Apply);
VOS_GUEST_FUNCTION(IntRangeAttribute::Apply);
VOS_GUEST_FUNCTION(FloatRangeAttribute::Apply);
VOS_GUEST_FUNCTION(Vector4ExtraAttribute::Apply);
VOS_GUEST_FUNCTION(FlagVariable::Construct);
VOS_GUEST_FUNCTION(IntRangeVariable::Construct);
VOS_GUEST_FUNCTION(FloatRangeVariable::Construct);
VOS_GUEST_FUNCTION(Vector4Variable::Construct);
VOS_GUEST_FUNCTION(PointerVariable::Construct);
VOS_GUEST_FUNCTION(ShutdownVariableRegistry);
VOS_GUEST_FUNCTION(InitVariableRegistry);
VOS_STATIC_INITIALIZER("02.foundation.variable_registry", InitVariableRegistry);

// ---- Static initialiser bodies ----

namespace {

// The frame of a range constructor's caller: the initial value, the attributes and the six holders.
struct AttributeFrame {
  /* 0x00 */ be<uint32_t> value;  // int or float bits
  /* 0x04 */ NoAttribute none;
  /* 0x08 */ gaddr holders[6];
  /* 0x20 */ union {
    // An initialiser needs only one kind of attribute, so the three share the space at 0x20, right
    // after the six 4-byte holders that start at 8.
    IntRangeAttribute int_range;
    FloatRangeAttribute float_range;
    Vector4ExtraAttribute extra;
  };
};
static_assert(offsetof(AttributeFrame, holders) == 8);
static_assert(offsetof(AttributeFrame, int_range) == 32);

// The first holder points at `first`, the other five at the empty attribute.
void FillHolders(AttributeFrame* frame, uint32_t frame_guest, uint32_t first) {
  frame->none.table = kNoAttributeVTable.guest();
  frame->holders[0] = first;
  // Holders store guest addresses, because ApplyAttribute reads them as such. These five share the
  // one empty attribute at frame + 4, which keeps no state.
  for (int i = 1; i < 6; ++i) frame->holders[i] = frame_guest + uint32_t(offsetof(AttributeFrame, none));
}

}  // namespace

// Leaves the same fields as the constructor would with six empty attributes, so it needs no
// attribute frame and no guest call.
void InitFlagVariable(FlagVariable* self, uint32_t name, bool value, uint32_t exit_thunk) {
  RegisteredVariable::Construct(&self->base, name, kFlagVariable);
  self->base.table = kDerivedVariableVTable.guest();
  self->value = value ? 1 : 0;
  self->default_value = value ? 1 : 0;
  vos::crt::Atexit(exit_thunk);
}

void InitIntVariable(IntRangeVariable* self, uint32_t name, int32_t value, uint32_t exit_thunk) {
  RegisteredVariable::Construct(&self->base, name, kIntRangeVariable);
  self->base.table = kDerivedVariableVTable.guest();
  self->value = value;
  self->default_value = value;
  self->min = 0;
  self->max = 0;
  self->aux_value = 0;
  vos::crt::Atexit(exit_thunk);
}

void InitIntRangeVariable(vos::PPCContext& ctx, IntRangeVariable* self, uint32_t name, int32_t value, int32_t min,
                          int32_t max, uint32_t exit_thunk) {
  // The frame is needed only until the constructor returns, as the value and the limits are copied
  // into the variable.
  vos::GuestLocal<AttributeFrame> frame(ctx);
  // The word carries the int's bits: -5 is stored as 0xFFFFFFFB and read back as -5 through the
  // be<int32_t> pointer below.
  frame->value = uint32_t(value);
  frame->int_range.table = kIntRangeAttributeVTable.guest();
  frame->int_range.min = min;
  frame->int_range.max = max;
  FillHolders(frame.get(), frame.guest(), frame.guest() + uint32_t(offsetof(AttributeFrame, int_range)));
  const gaddr* h = frame->holders;
  IntRangeVariable::Construct(ctx, self, name, reinterpret_cast<const be<int32_t>*>(&frame->value), &h[0], &h[1],
                              &h[2], &h[3], &h[4], &h[5]);
  vos::crt::Atexit(exit_thunk);
}

void InitFloatVariable(FloatRangeVariable* self, uint32_t name, float value, uint32_t exit_thunk) {
  RegisteredVariable::Construct(&self->base, name, kFloatRangeVariable);
  self->base.table = kDerivedVariableVTable.guest();
  self->value = value;
  self->default_value = value;
  self->min = 0.0f;
  self->max = 0.0f;
  self->aux_value = 0.0f;
  vos::crt::Atexit(exit_thunk);
}

void InitFloatRangeVariable(vos::PPCContext& ctx, FloatRangeVariable* self, uint32_t name, float value, float min,
                            float max, uint32_t exit_thunk) {
  vos::GuestLocal<AttributeFrame> frame(ctx);
  *reinterpret_cast<be<float>*>(&frame->value) = value;
  frame->float_range.table = kFloatRangeAttributeVTable.guest();
  frame->float_range.min = min;
  frame->float_range.max = max;
  FillHolders(frame.get(), frame.guest(), frame.guest() + uint32_t(offsetof(AttributeFrame, float_range)));
  const gaddr* h = frame->holders;
  FloatRangeVariable::Construct(ctx, self, name, reinterpret_cast<const be<float>*>(&frame->value), &h[0], &h[1],
                                &h[2], &h[3], &h[4], &h[5]);
  vos::crt::Atexit(exit_thunk);
}

void InitPointerVariable(PointerVariable* self, uint32_t name, uint32_t storage, int32_t value, uint32_t exit_thunk) {
  PointerVariable::Construct(self, name, storage);
  // Has to come after Construct, which stores the plain pointer table. The global at storage is
  // neither read nor written here.
  self->base.table = kGamePointerVariableVTable.guest();
  self->value = value;
  self->default_value = value;
  vos::crt::Atexit(exit_thunk);
}

void InitCallbackVariable(CallbackVariable* self, uint32_t name, uint32_t function, uint32_t parameter,
                          uint32_t exit_thunk) {
  RegisteredVariable::Construct(&self->base, name, kCallbackVariable);
  self->base.table = kDerivedVariableVTable.guest();
  self->function = function;
  self->parameter = parameter;
  vos::crt::Atexit(exit_thunk);
}

void InitVector3Variable(Vector3Variable* self, uint32_t name, float x, float y, uint32_t exit_thunk) {
  RegisteredVariable::Construct(&self->base, name, kVector3Variable);
  self->base.table = kDerivedVariableVTable.guest();
  // There is no z parameter; the third component starts at 0, in the default too.
  const float v[3] = {x, y, 0.0f};
  for (int i = 0; i < 3; ++i) self->value[i] = v[i];
  for (int i = 0; i < 3; ++i) self->default_value[i] = v[i];
  vos::crt::Atexit(exit_thunk);
}

void InitVector4Variable(vos::PPCContext& ctx, Vector4Variable* self, uint32_t name, float x, float y, float z,
                         float w, float extra, uint32_t exit_thunk) {
  vos::GuestLocal<AttributeFrame> frame(ctx);
  frame->extra.table = kVector4ExtraAttributeVTable.guest();
  // Construct first sets extra to 1.0, then the attribute overwrites it: with 2.5 passed here, the
  // variable ends at 2.5. frame->value stays unused, since the components are passed by value.
  frame->extra.value = extra;
  FillHolders(frame.get(), frame.guest(), frame.guest() + uint32_t(offsetof(AttributeFrame, extra)));
  const gaddr* h = frame->holders;
  Vector4Variable::Construct(ctx, self, name, x, y, z, w, &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]);
  vos::crt::Atexit(exit_thunk);
}

}  // namespace ozu
