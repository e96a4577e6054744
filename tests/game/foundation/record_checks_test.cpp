// The range checks of a loaded named record table: which stages have a script, a style's colour, and shape nodes
// that lead back to themselves.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/named_value_table.h"
#include "foundation/record_checks.h"
#include "support/guest_fixture.h"
#include "support/record_table.h"

namespace ozu::test {
namespace {

std::vector<std::string>& CheckMessages() {
  static std::vector<std::string> messages;
  return messages;
}
void CollectCheckMessage(const vos::gaddr* word, uint32_t) {
  CheckMessages().push_back(vos::GuestToHost<const char>(*word));
}

}  // namespace
}  // namespace ozu::test

VOS_GUEST_FUNCTION(ozu::test::CollectCheckMessage);

namespace ozu::test {
namespace {

class RecordChecksTest : public GuestTest {
 public:
  RecordChecksTest() { *g_named_value_table = NamedValueTable{}; }
  ~RecordChecksTest() override { *g_named_value_table = NamedValueTable{}; }

  // A guest block of `bytes` zeroed bytes.
  uint32_t Block(uint32_t bytes) { return machine.heap().AllocZeroed(bytes); }
  static void Word(uint32_t at, uint32_t value) { vos::StoreBE<uint32_t>(vos::GuestToHost(at), value); }
  static void Float(uint32_t at, float value) { vos::StoreBE<float>(vos::GuestToHost(at), value); }
  static float FloatAt(uint32_t at) { return vos::LoadBE<float>(vos::GuestToHost(at)); }
  // The table's id list holds one record of each id.
  void SetIds(const std::vector<uint32_t>& ids) {
    g_named_value_table->ids = NamedRecordList{};
    for (uint32_t id : ids) {
      const uint32_t record = Block(sizeof(IdRecord));
      vos::GuestToHost<IdRecord>(record)->id = id;
      AppendRecord(machine, g_named_value_table->ids, record);
    }
  }
  // A named record "probe" whose model is one shape of one line set drawn in the style "tint"; returns the style.
  uint32_t SetProbeWithStyle(const float rgba[4]) {
    const uint32_t style = Block(20);
    Word(style, machine.String("tint"));
    for (int i = 0; i < 4; ++i) Float(style + 4 + 4 * uint32_t(i), rgba[i]);
    const uint32_t node = Block(16);
    Word(node, 1);  // a line set
    Word(node + 4, style);
    SetProbe(node);
    return style;
  }
  // A named record "probe" whose model is one shape of the one root node `node`.
  void SetProbe(uint32_t node) {
    const uint32_t entry = Block(12);
    Word(entry, machine.String("probe"));
    Word(entry + 4, List({node}));
    Word(entry + 8, 1);
    const uint32_t shape = Block(36);
    Word(shape + 12, entry);
    Word(shape + 16, 1);
    const uint32_t record = Block(sizeof(NamedRecord));
    auto* named = vos::GuestToHost<NamedRecord>(record);
    named->name = machine.String("probe");
    named->model = LiveHandle(machine, shape);
    g_named_value_table->named = NamedRecordList{};
    AppendRecord(machine, g_named_value_table->named, record);
  }
  // A node of `kind` (3 a transform, 4 a group) with `a` as its child or children list, `b` and `count` after it.
  uint32_t Node(uint32_t kind, uint32_t a, uint32_t b, uint32_t count) {
    const uint32_t node = Block(16);
    Word(node, kind);
    Word(node + 4, a);
    Word(node + 8, b);
    Word(node + 12, count);
    return node;
  }
  // A list of words.
  uint32_t List(std::initializer_list<uint32_t> words) {
    const uint32_t list = Block(uint32_t(4 * words.size()));
    uint32_t at = list;
    for (uint32_t word : words) {
      Word(at, word);
      at += 4;
    }
    return list;
  }
  std::vector<std::string> Check() {
    CheckMessages().clear();
    auto* reporter = machine.New<LoadErrorReporter>();
    reporter->routine = vos::GuestAddressOf<&CollectCheckMessage>();
    CheckRecordValues(ctx, reporter);
    return CheckMessages();
  }
};

std::vector<uint32_t> Stages(uint32_t from, uint32_t to) {
  std::vector<uint32_t> ids;
  for (uint32_t id = from; id <= to; ++id) ids.push_back(id);
  return ids;
}

// Each stage reads the id record of its number: one beyond the last stage is read by none, a second of one stage is
// never read, and a stage without one has nothing to fight. Each is named when the file loads; a file with exactly
// the twenty stages loads in silence.
TEST_F(RecordChecksTest, IdRecordsAreCheckedAgainstTheTwentyStages) {
  auto with = [](std::vector<uint32_t> ids, std::vector<uint32_t> more) {
    ids.insert(ids.end(), more.begin(), more.end());
    return ids;
  };
  struct Case {
    const char* what;
    std::vector<uint32_t> ids;
    std::vector<std::string> messages;
  } cases[] = {
      {"every stage", Stages(0, 19), {}},
      {"every stage, out of order", with(Stages(10, 19), Stages(0, 9)), {}},
      {"one past the last stage", with(Stages(0, 19), {20}),
       {"id record 20 is not a stage from 0 to 19; no stage reads it"}},
      {"the last stage missing", Stages(0, 18), {"no id record for stage(s) 19; they have no script"}},
      {"the first stage missing, a wrapped id", with(Stages(1, 19), {0xFFFFFFFFu}),
       {"id record 4294967295 is not a stage from 0 to 19; no stage reads it",
        "no id record for stage(s) 0; they have no script"}},
      {"three missing", with({0}, Stages(2, 17)), {"no id record for stage(s) 1, 18, 19; they have no script"}},
      {"a stage twice", with(Stages(0, 19), {3}), {"id record 3 is given twice; stage 3 reads only the first"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetIds(c.ids);
    EXPECT_EQ(Check(), c.messages);
  }
}

// A style's colour has four parts, alpha the last: each out of 0 to 1 is named with the record, the shape and the
// style, and reads as 0; the other parts keep their values.
TEST_F(RecordChecksTest, EachPartOfAStyleColourIsCheckedAlphaToo) {
  SetIds(Stages(0, 19));
  for (int bad = 0; bad < 4; ++bad) {
    SCOPED_TRACE(bad);
    float rgba[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    rgba[bad] = 2.0f;
    const uint32_t style = SetProbeWithStyle(rgba);
    EXPECT_EQ(Check(), std::vector<std::string>{"named record 'probe' (its model), shape 'probe', style 'tint': rgba[" +
                                                std::to_string(bad) + "] (2) is not a colour from 0 to 1; 0 is used"});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FloatAt(style + 4 + 4 * uint32_t(i)), i == bad ? 0.0f : rgba[i]) << i;
  }
  const float intact[4] = {0.0f, 0.5f, 1.0f, 1.0f};
  SetProbeWithStyle(intact);
  EXPECT_EQ(Check(), std::vector<std::string>{});
}

// A damaged file can make a node its own child (a reference names any node of its type), directly, through
// another node, or many times over in a group. Built as it stands, such a shape repeats round the loop until the
// builder's depth runs out, or without end in sight for the group: the reference back is named once and dropped,
// and the rest of the shape is checked and kept.
TEST_F(RecordChecksTest, AReferenceLeadingBackRoundALoopIsNamedAndDropped) {
  SetIds(Stages(0, 19));
  struct Case {
    const char* what;
    // Makes the transform lead back to itself; returns the references that close the loop.
    std::vector<uint32_t> (*link)(RecordChecksTest& t, uint32_t transform);
  } cases[] = {
      {"its own child",
       [](RecordChecksTest&, uint32_t transform) {
         Word(transform + 4, transform);
         return std::vector<uint32_t>{transform + 4};
       }},
      {"through a second transform",
       [](RecordChecksTest& t, uint32_t transform) {
         const uint32_t second = t.Node(3, transform, 0, 0);
         Word(transform + 4, second);
         return std::vector<uint32_t>{second + 4};
       }},
      {"a group listing itself forty times",
       [](RecordChecksTest& t, uint32_t transform) {
         const uint32_t children = t.Block(4 * 40);
         const uint32_t group = t.Node(4, children, 40, 0);
         std::vector<uint32_t> back;
         for (uint32_t i = 0; i < 40; ++i) {
           Word(children + 4 * i, group);
           back.push_back(children + 4 * i);
         }
         Word(transform + 4, group);
         return back;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t step = Block(20);
    Word(step, 0);
    Float(step + 4, 1e20f);  // x: out of range
    const uint32_t transform = Node(3, 0, List({step}), 1);
    const std::vector<uint32_t> back = c.link(*this, transform);
    SetProbe(transform);
    EXPECT_EQ(Check(), (std::vector<std::string>{
                           "named record 'probe' (its model), shape 'probe', transform step 0: x (1e+20) is not a "
                           "number from -10000 to 10000; 0 is used",
                           "named record 'probe' (its model), shape 'probe': a node leads back to a node that holds "
                           "it; the reference is dropped"}));
    EXPECT_EQ(FloatAt(step + 4), 0.0f);
    for (uint32_t at : back) EXPECT_EQ(vos::LoadBE<uint32_t>(vos::GuestToHost(at)), 0u) << at;
  }
}

// The check goes 32 nodes deep. A node first reached at the bottom, with a loop below it, is looked into again
// when a second way reaches it nearer the root, where the builder would go round that loop.
TEST_F(RecordChecksTest, ALoopBelowTheDepthLimitOnOneWayInIsFoundOnAShorterOne) {
  SetIds(Stages(0, 19));
  const uint32_t looped = Node(3, 0, 0, 0);
  const uint32_t below = Node(3, looped, 0, 0);
  Word(looped + 4, below);
  uint32_t chain = looped;
  for (int i = 0; i < 31; ++i) chain = Node(3, chain, 0, 0);
  SetProbe(Node(4, List({chain, looped}), 2, 0));
  EXPECT_EQ(Check(), std::vector<std::string>{"named record 'probe' (its model), shape 'probe': a node leads back to "
                                              "a node that holds it; the reference is dropped"});
  EXPECT_EQ(vos::LoadBE<uint32_t>(vos::GuestToHost(below + 4)), 0u);
}

// A node two parents share is no loop: both references stay, and what it holds is named once.
TEST_F(RecordChecksTest, ANodeSharedByTwoParentsIsKeptAndNamedOnce) {
  SetIds(Stages(0, 19));
  const uint32_t step = Block(20);
  Float(step + 4, -2e4f);
  const uint32_t shared = Node(3, 0, List({step}), 1);
  const uint32_t left = Node(3, shared, 0, 0), right = Node(3, shared, 0, 0);
  SetProbe(Node(4, List({left, right}), 2, 0));
  EXPECT_EQ(Check(), std::vector<std::string>{"named record 'probe' (its model), shape 'probe', transform step 0: x "
                                              "(-20000) is not a number from -10000 to 10000; 0 is used"});
  EXPECT_EQ(vos::LoadBE<uint32_t>(vos::GuestToHost(left + 4)), shared);
  EXPECT_EQ(vos::LoadBE<uint32_t>(vos::GuestToHost(right + 4)), shared);
}

}  // namespace
}  // namespace ozu::test
