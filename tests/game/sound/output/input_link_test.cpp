/*
 * Checks how InputLink finds its source node and forwards calls to it, using a node laid out by
 * hand in guest memory. The context's words at 20 and 24 hold the area and the slot table; the
 * area plus the link's source_offset gives the node, whose first word is a vtable of test
 * functions. Those functions record their arguments in g_last_link_call, so a test can tell which
 * entry was reached, or that none was.
 */
#include <gtest/gtest.h>

#include "sound/core/input_link.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/guest_call.h"
#include "support/guest_fixture.h"

namespace {

// slot is the vtable index of the entry that ran. 0 can stand for no call because entry 0 records
// nothing.
struct LinkCall {
  uint32_t slot = 0, node = 0, context = 0, value = 0;
};
LinkCall g_last_link_call;

uint32_t TestNodeAddRef(uint32_t node, uint32_t context, uint32_t value) {
  g_last_link_call = {1, node, context, value};
  // Adding 100 here and 200 in the release shows that the caller gets the node's own result, not
  // the value it passed in.
  return value + 100;
}
uint32_t TestNodeRelease(uint32_t node, uint32_t context, uint32_t value) {
  g_last_link_call = {2, node, context, value};
  return value + 200;
}
uint8_t TestNodeProcess(uint32_t node, uint32_t context, uint32_t audible) {
  g_last_link_call = {4, node, context, audible};
  return 1;
}
void TestNodeNothing() {}

}  // namespace

VOS_GUEST_FUNCTION(TestNodeAddRef);
VOS_GUEST_FUNCTION(TestNodeRelease);
VOS_GUEST_FUNCTION(TestNodeProcess);
VOS_GUEST_FUNCTION(TestNodeNothing);
// The order is the contract: add-ref at index 1, release at 2 and process at 4, matching the
// numbers the functions record. Entries 0 and 3 only fill the gaps.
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
    // Must agree with source_offset below, or the link would resolve to a different address than
    // the node prepared here.
    node = area + 64;
    Word(node) = kTestLinkNodeVTable.guest();
    link = machine.New<InputLink>();
    link->source_offset = 64u;
    // The record is a global that outlives each test, so it is reset here.
    g_last_link_call = {};
  }
  be<uint32_t>& Word(uint32_t address) { return *vos::GuestToHost<be<uint32_t>>(address); }
  uint32_t context = 0, area = 0, slots = 0, node = 0;
  InputLink* link = nullptr;
};

TEST_F(InputLinkTest, UnconnectedKindsForwardNothing) {
  for (uint32_t kind : {1u, 5u, 9u, 0xFFFFFFFFu}) {
    link->kind = kind;
    // The node is made fully ready, with a valid index and its flag set, so the zero buffer below
    // can only be due to the kind.
    Word(node + 8) = 3u;
    *vos::GuestToHost<uint8_t>(node + 16) = 1;
    EXPECT_EQ(InputLink::PullSource(ctx, link, context, 1), 0u) << kind;
    EXPECT_EQ(InputLink::GetSourceBuffer(link, context), 0u) << kind;
    // With no source, the value comes back unchanged.
    EXPECT_EQ(InputLink::AddRefSource(ctx, link, context, 77), 77u) << kind;
    EXPECT_EQ(InputLink::ReleaseSource(ctx, link, context, 78), 78u) << kind;
    EXPECT_EQ(g_last_link_call.slot, 0u) << kind;
  }
}

TEST_F(InputLinkTest, ConnectedKindsReachTheSourceNode) {
  for (uint32_t kind : {0u, 2u, 3u, 4u}) {
    link->kind = kind;
    EXPECT_EQ(InputLink::PullSource(ctx, link, context, 0), 1u);
    EXPECT_EQ(g_last_link_call.slot, 4u);
    EXPECT_EQ(g_last_link_call.node, node);
    EXPECT_EQ(g_last_link_call.context, context);
    EXPECT_EQ(g_last_link_call.value, 0u);  // told it is not heard
    EXPECT_EQ(InputLink::AddRefSource(ctx, link, context, 5), 105u);
    EXPECT_EQ(InputLink::ReleaseSource(ctx, link, context, 5), 205u);
    // All ones in the index word means no buffer, even before the flag is considered.
    Word(node + 8) = 0xFFFFFFFFu;
    EXPECT_EQ(InputLink::GetSourceBuffer(link, context), 0u);
    Word(node + 8) = 3u;
    *vos::GuestToHost<uint8_t>(node + 16) = 0;  // blocks not assigned yet
    EXPECT_EQ(InputLink::GetSourceBuffer(link, context), 0u);
    *vos::GuestToHost<uint8_t>(node + 16) = 1;
    // The result is the address of the table entry, not its content: index 3 times 4 bytes is 12.
    EXPECT_EQ(InputLink::GetSourceBuffer(link, context), slots + 12);
  }
}

}  // namespace
