/*
 * These tests run InputLink's static methods, and then DispatchByTypeCode, on guest memory laid
 * out by hand. A fake source node carries a guest vtable of recording functions, so a forwarded
 * call shows up in g_last_link_call, while an unforwarded one leaves that record clear. The
 * dispatch test checks the list of placeholder calls instead. SetUp builds a fresh layout and
 * clears the record before each test.
 */
#include <gtest/gtest.h>

#include "core/placeholders.h"
#include "sound/core/input_link.h"
#include "sound/core/sound_engine.h"
#include "support/guest_fixture.h"

namespace {

// Slot is the vtable index that ran, and 0 means nothing was recorded. The entries at indices 0
// and 3 record nothing, so a call through them would look the same as no call.
struct LinkCall {
  uint32_t slot = 0, node = 0, context = 0, value = 0;
};
LinkCall g_last_link_call;

uint32_t TestNodeAddRef(uint32_t node, uint32_t context, uint32_t value) {
  g_last_link_call = {1, node, context, value};
  // The added 100 (200 for release) shows that the node's answer came back: 5 returns as 105,
  // while an unforwarded 5 would stay 5.
  return value + 100;
}
uint32_t TestNodeRelease(uint32_t node, uint32_t context, uint32_t value) {
  g_last_link_call = {2, node, context, value};
  return value + 200;
}
void TestNodeProcess(uint32_t node, uint32_t context) { g_last_link_call = {4, node, context, 0}; }
void TestNodeNothing() {}

}  // namespace

VOS_GUEST_FUNCTION(TestNodeAddRef);
VOS_GUEST_FUNCTION(TestNodeRelease);
VOS_GUEST_FUNCTION(TestNodeProcess);
VOS_GUEST_FUNCTION(TestNodeNothing);
// Position decides the slot, so the numbers 1, 2 and 4 written by the functions above must follow
// this order.
VOS_GUEST_VTABLE(kTestLinkNodeVTable, &vos::GuestEntry<&TestNodeNothing>, &vos::GuestEntry<&TestNodeAddRef>,
                 &vos::GuestEntry<&TestNodeRelease>, &vos::GuestEntry<&TestNodeNothing>,
                 &vos::GuestEntry<&TestNodeProcess>);

namespace {

using namespace ozu;
using vos::be;

class InputLinkTest : public ozu::test::GuestTest {
 protected:
  void SetUp() override {
    context = machine.heap().AllocZeroed(32);
    area = machine.heap().AllocZeroed(256);
    slots = machine.heap().AllocZeroed(64);
    Word(context + 20) = area;
    Word(context + 24) = slots;
    // The offset of 64 must equal source_offset below, because the link finds its node at the
    // address stored in context + 20 plus that offset.
    node = area + 64;
    Word(node) = kTestLinkNodeVTable.guest();
    link = machine.New<InputLink>();
    link->source_offset = 64u;
    g_last_link_call = {};
  }
  be<uint32_t>& Word(uint32_t address) { return *vos::GuestToHost<be<uint32_t>>(address); }
  uint32_t context = 0, area = 0, slots = 0, node = 0;
  InputLink* link = nullptr;
};

TEST_F(InputLinkTest, UnconnectedKindsForwardNothing) {
  for (uint32_t kind : {1u, 5u, 9u, 0xFFFFFFFFu}) {
    link->kind = kind;
    // A usable buffer index is set on purpose, so the 0 expected below can only come from the
    // kind.
    Word(node + 8) = 3u;
    InputLink::PullSource(ctx, link, context);
    EXPECT_EQ(InputLink::GetSourceBuffer(link, context), 0u) << kind;
    EXPECT_EQ(InputLink::AddRefSource(ctx, link, context, 77), 77u) << kind;
    EXPECT_EQ(InputLink::ReleaseSource(ctx, link, context, 78), 78u) << kind;
    EXPECT_EQ(g_last_link_call.slot, 0u) << kind;
  }
}

TEST_F(InputLinkTest, ConnectedKindsReachTheSourceNode) {
  for (uint32_t kind : {0u, 2u, 3u, 4u}) {
    link->kind = kind;
    InputLink::PullSource(ctx, link, context);
    EXPECT_EQ(g_last_link_call.slot, 4u);
    EXPECT_EQ(g_last_link_call.node, node);
    EXPECT_EQ(g_last_link_call.context, context);
    EXPECT_EQ(InputLink::AddRefSource(ctx, link, context, 5), 105u);
    EXPECT_EQ(InputLink::ReleaseSource(ctx, link, context, 5), 205u);
    // All bits set stands for no buffer and gives 0. Index 3 then gives slots + 12, as entries are
    // four bytes apart.
    Word(node + 8) = 0xFFFFFFFFu;
    EXPECT_EQ(InputLink::GetSourceBuffer(link, context), 0u);
    Word(node + 8) = 3u;
    EXPECT_EQ(InputLink::GetSourceBuffer(link, context), slots + 12);
  }
}

TEST_F(InputLinkTest, TypeCodeDispatchFindsTheTypedNode) {
  // The engine's current object: data offset 16, descriptor whose node base is 0x1000.
  auto* engine = machine.New<SoundEngine>();
  *g_sound_engine = vos::HostToGuest(engine);
  uint32_t object = machine.heap().AllocZeroed(64);
  uint32_t descriptor = machine.heap().AllocZeroed(64);
  uint32_t message = machine.heap().AllocZeroed(128);
  Word(vos::HostToGuest(engine) + 4680) = object;
  Word(object + 36) = descriptor;
  Word(object + 44) = 16u;
  Word(descriptor + 56) = 0x1000u;
  Word(message + 16 + 32) = 0x40u;  // '4' and '5'
  Word(message + 16 + 36) = 0x60u;  // '6'
  Word(message + 16 + 28) = 0x80u;  // '8' and '9'
  ClearPlaceholderCalls();
  // '3' and ':' lie just outside the range '4' to '9', and '7' is a gap within it.
  for (uint8_t code : {uint8_t('7'), uint8_t('3'), uint8_t(':'), uint8_t(0)}) DispatchByTypeCode(ctx, code, message);
  EXPECT_TRUE(PlaceholderCalls().empty());
  for (uint8_t code : {uint8_t('4'), uint8_t('5'), uint8_t('6'), uint8_t('8'), uint8_t('9')}) {
    DispatchByTypeCode(ctx, code, message);
  }
  auto calls = PlaceholderCalls();
  ASSERT_EQ(calls.size(), 5u);
  const char* names[] = {"TypedNode4::HandleMessage", "TypedNode5::HandleMessage", "TypedNode6::HandleMessage",
                         "TypedNode78::HandleMessage", "TypedNode9::HandleMessage"};
  // Each address is the descriptor's base plus the offset in the message: 0x1000 + 0x40 = 0x1040
  // for both '4' and '5'.
  const int64_t nodes[] = {0x1040, 0x1040, 0x1060, 0x1080, 0x1080};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_STREQ(calls[i].name, names[i]);
    EXPECT_EQ(calls[i].a, nodes[i]);
    EXPECT_EQ(calls[i].b, 16);
  }
}

}  // namespace
