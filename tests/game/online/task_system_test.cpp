// The task system: one task at a time per worker in posting order, a task that ends in its first step letting the
// next start in the same pump, the end states of a task (request done, failed, failed but ignored, worker step
// true or false, still pending), the hand-off refused, the two workers side by side, pending tasks deleted at exit
// and the handle closer.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "online_fixture.h"
#include "sound/common/guest_virtual.h"
#include "vos/kernel/system_library.h"
#include "vos/kernel/xthread.h"
#include "vos/memory/guest_heap.h"

namespace ozu::test {
namespace {

// A task whose steps follow a script, and which notes what the framework does to it.
enum Script : int32_t {
  kEndAtOnce,         // step 0 returns false
  kOneRequest,        // step 0 starts a request; step 1 ends
  kWorkerStep,        // step 0 hands off; step 1 on the worker returns `worker_result`; step 2 ends
  kIgnoredRequest,    // step 0 starts a request with ignore_error; step 1 ends
  kBlockedWorker,     // like kWorkerStep, but the worker's step waits for Release()
};

struct TestTask {
  /* 0x00 */ OnlineTask base;
  /* 0x40 */ be<int32_t> script;
  /* 0x44 */ be<int32_t> id;
  /* 0x48 */ be<uint32_t> worker_result;
  /* 0x4C */ be<uint32_t> forced_error;  // the request's completion fails with it when not 0
};

std::mutex g_log_lock;
std::vector<std::string> g_log;
std::thread::id g_main_thread;
std::atomic<bool> g_step_off_main{false};
std::mutex g_gate_lock;
std::condition_variable g_gate_cv;
bool g_gate_open = false;

void Note(const TestTask* t, const std::string& what) {
  std::lock_guard guard(g_log_lock);
  g_log.push_back(std::to_string(int32_t(t->id)) + ":" + what);
}
std::vector<std::string> Log() {
  std::lock_guard guard(g_log_lock);
  return g_log;
}

void Release() {
  std::lock_guard guard(g_gate_lock);
  g_gate_open = true;
  g_gate_cv.notify_all();
}

void StartRequest(TestTask* t) {
  uint32_t error = t->forced_error;
  if (error) AsyncRequests::Get().FailNextCompletion(error);
  EXPECT_EQ(AsyncRequests::Get().Start(&t->base.overlapped, nullptr), kRequestPending);
}

uint8_t TestStep(TestTask* t) {
  int32_t step = t->base.step;
  bool on_main = std::this_thread::get_id() == g_main_thread;
  Note(t, "step" + std::to_string(step) + (on_main ? "" : "@worker"));
  switch (int32_t(t->script)) {
    case kEndAtOnce:
      return 0;
    case kOneRequest:
    case kIgnoredRequest:
      if (step == 0) {
        StartRequest(t);
        if (t->script == kIgnoredRequest) t->base.ignore_error = 1;
        t->base.step = 1;
        return 1;
      }
      return 0;
    default:
      if (step == 0) {
        t->base.step = 1;
        return OnlineTask::RunOnWorkerThread(&t->base);
      }
      if (step == 1) {
        if (!on_main) g_step_off_main = true;
        if (t->script == kBlockedWorker) {
          std::unique_lock lock(g_gate_lock);
          g_gate_cv.wait(lock, [] { return g_gate_open; });
        }
        t->base.step = 2;
        return uint8_t(uint32_t(t->worker_result));
      }
      return 0;
  }
}
void TestComplete(TestTask* t) { Note(t, "complete"); }
void TestOnError(TestTask* t, int32_t code) { Note(t, "error " + std::to_string(code)); }
uint32_t TestDelete(TestTask* t, uint32_t flags) {
  Note(t, "delete");
  return OnlineTask::DeletingDestructor(&t->base, flags);
}

}  // namespace

VOS_GUEST_FUNCTION(TestStep);
VOS_GUEST_FUNCTION(TestComplete);
VOS_GUEST_FUNCTION(TestOnError);
VOS_GUEST_FUNCTION(TestDelete);
VOS_GUEST_VTABLE(kTestTaskVTable, &vos::GuestEntry<&TestDelete>, &vos::GuestEntry<&TestStep>,
                 &vos::GuestEntry<&OnlineTask::Update>, &vos::GuestEntry<&TestComplete>,
                 &vos::GuestEntry<&TestOnError>);

namespace {

class TaskSystemTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    std::lock_guard guard(g_log_lock);
    g_log.clear();
    g_main_thread = std::this_thread::get_id();
    g_gate_open = false;
  }
  OnlineTask* Make(int32_t id, Script script, uint32_t worker_result = 1, uint32_t forced_error = 0) {
    auto* t = vos::GuestToHost<TestTask>(vos::GuestNew(sizeof(TestTask)));
    OnlineTask::Construct(&t->base, kTestTaskVTable.guest(), 0);
    t->script = script;
    t->id = id;
    t->worker_result = worker_result;
    t->forced_error = forced_error;
    return &t->base;
  }
  // Pumps until the worker is idle again.
  void RunOut(TaskWorker* worker) {
    for (int i = 0; i < 100000 && !TaskWorker::IsIdle(worker); ++i) {
      Frame();
      if (i > 50) vos::kernel::Sleep(1);
    }
    ASSERT_TRUE(TaskWorker::IsIdle(worker));
  }
};

TEST_F(TaskSystemTest, ATaskEndingInItsFirstStepLetsTheNextStartInTheSamePump) {
  TaskWorker::PostA(Make(1, kEndAtOnce));
  TaskWorker::PostA(Make(2, kEndAtOnce));
  TaskWorker::PostA(Make(3, kOneRequest));
  TaskWorker::PostA(nullptr);  // a failed allocation: nothing queued
  TaskWorker::Pump(ctx(), g_task_worker_a.get());
  EXPECT_EQ(Log(), (std::vector<std::string>{"1:step0", "1:complete", "1:delete", "2:step0", "2:complete", "2:delete",
                                             "3:step0"}));
  EXPECT_EQ(WorkerTasks(g_task_worker_a.get()).size(), 1u);  // 3 waits for its request
  TaskWorker::Pump(ctx(), g_task_worker_a.get());
  EXPECT_EQ(Log().size(), 7u);  // still pending: no step
  AsyncRequests::Get().Tick();
  TaskWorker::Pump(ctx(), g_task_worker_a.get());
  EXPECT_EQ(Log().back(), "3:delete");
  EXPECT_TRUE(TaskWorker::IsIdle(g_task_worker_a.get()));
}

TEST_F(TaskSystemTest, EndStates) {
  struct Case {
    const char* name;
    Script script;
    uint32_t worker_result;
    uint32_t forced_error;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"request succeeds", kOneRequest, 1, 0, {"1:step0", "1:step1", "1:complete", "1:delete"}},
      {"request fails", kOneRequest, 1, 0x80070005, {"1:step0", "1:error -2147024891", "1:complete", "1:delete"}},
      {"failure ignored", kIgnoredRequest, 1, 0x80070005, {"1:step0", "1:step1", "1:complete", "1:delete"}},
      {"worker step true", kWorkerStep, 1, 0, {"1:step0", "1:step1@worker", "1:step2", "1:complete", "1:delete"}},
      {"worker step false", kWorkerStep, 0, 0, {"1:step0", "1:step1@worker", "1:complete", "1:delete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard guard(g_log_lock);
      g_log.clear();
    }
    OnlineTask* task = Make(1, c.script, c.worker_result, c.forced_error);
    TaskWorker::PostB(task);
    RunOut(g_task_worker_b.get());
    EXPECT_EQ(Log(), c.log);
  }
  EXPECT_TRUE(g_step_off_main);
}

TEST_F(TaskSystemTest, UpdateReadsTheStateAndThePendingStatus) {
  OnlineTask* task = Make(1, kOneRequest);
  task->state = kTaskOnWorker;
  EXPECT_EQ(OnlineTask::Update(ctx(), task), 1);  // the worker thread has it
  task->state = kTaskWorkerFailed;
  EXPECT_EQ(OnlineTask::Update(ctx(), task), 0);
  EXPECT_EQ(int32_t(task->state), kTaskIdle);
  task->overlapped.status = kRequestPending;
  EXPECT_EQ(OnlineTask::Update(ctx(), task), 1);
  EXPECT_TRUE(Log().empty());  // neither a step nor an error report
  DeleteTask(ctx(), vos::HostToGuest(task));
}

TEST_F(TaskSystemTest, ARefusedHandOffEndsTheTask) {
  TaskWorker* b = g_task_worker_b.get();
  b->handoff = 0x1234u;  // the slot is taken
  TaskWorker::PostB(Make(1, kWorkerStep));
  TaskWorker::Pump(ctx(), b);
  EXPECT_EQ(Log(), (std::vector<std::string>{"1:step0", "1:complete", "1:delete"}));
  b->handoff = 0u;
}

TEST_F(TaskSystemTest, EachWorkerRunsItsTasksInOrderWhileTheOtherGoesOn) {
  TaskWorker::PostA(Make(1, kBlockedWorker));
  TaskWorker::PostA(Make(2, kWorkerStep));
  TaskWorker::PostA(Make(3, kOneRequest));
  for (int i = 0; i < 3; ++i) TaskWorker::PostB(Make(10 + i, i == 1 ? kWorkerStep : kOneRequest));
  // Worker A's first task is stuck on its thread; worker B finishes all of its own meanwhile.
  RunOut(g_task_worker_b.get());
  std::vector<std::string> log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "12:delete"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "2:step0"), 0);
  EXPECT_EQ(WorkerTasks(g_task_worker_a.get()).size(), 3u);
  Release();
  RunOut(g_task_worker_a.get());
  // Strictly one after another per worker, in posting order.
  log = Log();
  for (const auto& ids : {std::vector<int>{1, 2, 3}, std::vector<int>{10, 11, 12}}) {
    ptrdiff_t last_delete = -1;
    for (int id : ids) {
      auto first = std::find(log.begin(), log.end(), std::to_string(id) + ":step0");
      auto gone = std::find(log.begin(), log.end(), std::to_string(id) + ":delete");
      ASSERT_NE(first, log.end());
      ASSERT_NE(gone, log.end());
      EXPECT_GT(first - log.begin(), last_delete);
      last_delete = gone - log.begin();
    }
  }
}

TEST_F(TaskSystemTest, AtExitWaitingTasksAreDeletedUnrun) {
  TaskWorker::PostA(Make(1, kOneRequest));
  TaskWorker::Pump(ctx(), g_task_worker_a.get());  // 1 is current, waiting for its request
  TaskWorker::PostA(Make(2, kOneRequest));
  TaskWorker::PostA(Make(3, kEndAtOnce));
  DestroyTaskWorkerA(ctx());
  EXPECT_EQ(Log(), (std::vector<std::string>{"1:step0", "3:delete", "2:delete"}));
  // The current task is left alone; put the worker back together for the fixture's end, which waits for it.
  // Its thread still waits on the same wake event.
  uint32_t current = g_task_worker_a->current, wake = g_task_worker_a->wake_event;
  TaskWorker::Construct(g_task_worker_a.get());
  g_task_worker_a->current = current;
  g_task_worker_a->wake_event = wake;
  AsyncRequests::Get().Tick();
  RunOut(g_task_worker_a.get());
}

TEST_F(TaskSystemTest, TheHandleCloserClosesEachHandleOnce) {
  HandleCloser::Post(kNoHandle);  // nothing to close
  std::vector<uint32_t> events;
  for (int i = 0; i < 5; ++i) events.push_back(vos::kernel::CreateEventWrapper(0, 0, 0, 0));
  for (uint32_t e : events) HandleCloser::Post(e);
  auto open = [&] {
    int n = 0;
    for (uint32_t e : events) n += vos::kernel::LookupHandle(e) ? 1 : 0;
    return n;
  };
  for (int i = 0; i < 10000 && open() != 0; ++i) vos::kernel::Sleep(1);
  EXPECT_EQ(open(), 0);
  // Closed once: a second close of each fails.
  for (uint32_t e : events) EXPECT_FALSE(vos::kernel::CloseHandle(e));
  EXPECT_EQ(g_handle_closer->head, 0u);
}

// The workers' threads and the handle closer read whichever guest memory, heap and kernel are active: none of them
// may run on past its test, when another fixture's machine is made active under it.
TEST(OnlineFixtureTest, NoGuestThreadOfAnOnlineTestRunsOnAfterIt) {
  struct OneTest : OnlineTest {
    using OnlineTest::SetUp;
    using OnlineTest::TearDown;
    void TestBody() override {}
  };
  const int32_t before = vos::kernel::LiveGuestThreadCount();
  OneTest test;
  test.SetUp();
  EXPECT_EQ(vos::kernel::LiveGuestThreadCount(), before + 3) << "the two task workers and the handle closer";
  test.TearDown();
  EXPECT_EQ(vos::kernel::LiveGuestThreadCount(), before) << "a thread of the test's machine still runs";
}

}  // namespace
}  // namespace ozu::test
