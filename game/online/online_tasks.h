// The online task system: every request the game makes of the console's online and profile services is a task (a
// guest object with a small step machine) posted to one of two workers. The main thread pumps both workers once a
// frame; a step that must block is handed to the worker's own thread, a step that starts an asynchronous request
// is polled through the task's overlapped record. A third thread closes console handles off the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vos/base/byte_order.h"
#include "vos/kernel/async_requests.h"
#include "vos/kernel/critical_section.h"
#include "vos/memory/guest_global.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

using vos::be;
using OverlappedRecord = vos::kernel::XOverlapped;

constexpr uint32_t kRequestPending = 997;
constexpr uint32_t kRequestIncomplete = 996;
constexpr uint32_t kNoHandle = 0xFFFFFFFF;

// Task states: who has the task and how the worker thread's step ended.
constexpr int32_t kTaskIdle = 0;
constexpr int32_t kTaskOnWorker = 1;
constexpr int32_t kTaskWorkerSucceeded = 2;
constexpr int32_t kTaskWorkerFailed = 3;

// Slots of a task's table of virtual operations.
enum class TaskSlot : uint32_t {
  kDeletingDestructor = 0,  // (flags): bit 0 frees the memory
  kStep = 1,                // () -> true: poll me; false: finished
  kUpdate = 2,              // () -> true: still busy
  kComplete = 3,            // () just before deletion, main thread
  kOnError = 4,             // (code) the extended error of a failed request
  kHook5 = 5,               // result hooks of the read tasks
  kHook6 = 6,
  kHook7 = 7,
};

// A node of an intrusive circular list; a head's owner is 0, so the owner of head.next is 0 exactly when the list is
// empty. A node in no list points at itself.
struct TaskListNode {
  /* 0x00 */ be<uint32_t> owner;
  /* 0x04 */ be<uint32_t> next;
  /* 0x08 */ be<uint32_t> prev;

  static void InitHead(TaskListNode* head);
  static void Unlink(TaskListNode* node);
};
static_assert(sizeof(TaskListNode) == 12);

struct TaskList {
  static void PushBack(TaskListNode* head, TaskListNode* node);
  // The owner of the first (last) node, unlinked; 0 when the list is empty.
  static uint32_t PopFront(TaskListNode* head);
  static uint32_t PopBack(TaskListNode* head);
  // Deletes every task still listed through its deleting destructor.
  static void DeleteAll(vos::PPCContext& ctx, TaskListNode* head);
};

struct TaskWorker;

struct OnlineTask {
  /* 0x00 */ be<uint32_t> vtable;
  /* 0x04 */ be<int32_t> state;  // kTaskIdle.., written by the worker thread too
  /* 0x08 */ OverlappedRecord overlapped;
  /* 0x24 */ be<int32_t> step;
  /* 0x28 */ uint8_t ignore_error;
  /* 0x29 */ uint8_t pad_29[3];
  /* 0x2C */ be<uint32_t> kind_label;  // a text naming the task kind; stored, never read by the game
  /* 0x30 */ TaskListNode node;
  /* 0x3C */ be<uint32_t> owner;  // the worker it was posted to

  // The base constructor: the given table and label, everything else zero, the node self-linked.
  static void Construct(OnlineTask* self, uint32_t vtable, uint32_t kind_label);
  // ~OnlineTask: the base table back and the node out of any list.
  static void Destruct(OnlineTask* self);
  static uint32_t DeletingDestructor(OnlineTask* self, uint32_t flags);
  static uint8_t Step(OnlineTask* self);
  static uint8_t Update(vos::PPCContext& ctx, OnlineTask* self);
  static void Complete(OnlineTask* self);
  static void OnError(OnlineTask* self, int32_t code);
  // Hands the task's next step to its worker's thread; false (and the task idle again) when the slot is taken.
  static uint8_t RunOnWorkerThread(OnlineTask* self);
};
static_assert(offsetof(OnlineTask, state) == 4);
static_assert(offsetof(OnlineTask, overlapped) == 8);
static_assert(offsetof(OnlineTask, step) == 36);
static_assert(offsetof(OnlineTask, ignore_error) == 40);
static_assert(offsetof(OnlineTask, kind_label) == 44);
static_assert(offsetof(OnlineTask, node) == 48);
static_assert(offsetof(OnlineTask, owner) == 60);
static_assert(sizeof(OnlineTask) == 64);

extern vos::GuestVTable kOnlineTaskVTable;

struct TaskWorker {
  /* 0x00 */ be<uint32_t> current;  // main thread only
  /* 0x04 */ TaskListNode pending;  // main thread only
  /* 0x10 */ vos::kernel::CriticalSection lock;  // guards handoff
  /* 0x2C */ be<uint32_t> wake_event;  // kNoHandle until started
  /* 0x30 */ be<uint32_t> handoff;

  static void Construct(TaskWorker* self);
  // ~TaskWorker: the waiting tasks are deleted unrun (the current one is left alone).
  static void Destruct(vos::PPCContext& ctx, TaskWorker* self);
  static uint8_t Start(TaskWorker* self);
  static void ThreadEntry(vos::PPCContext& ctx, TaskWorker* self);
  static void ThreadMain(vos::PPCContext& ctx, TaskWorker* self);
  static void PostA(OnlineTask* task);
  static void PostB(OnlineTask* task);
  static void PumpCompletions(vos::PPCContext& ctx);
  static void Pump(vos::PPCContext& ctx, TaskWorker* self);
  static void FinishCurrent(vos::PPCContext& ctx, TaskWorker* self);
  static uint8_t Submit(TaskWorker* self, OnlineTask* task);
  static uint8_t IsIdle(TaskWorker* self);
};
static_assert(offsetof(TaskWorker, pending) == 4);
static_assert(offsetof(TaskWorker, lock) == 16);
static_assert(offsetof(TaskWorker, wake_event) == 44);
static_assert(offsetof(TaskWorker, handoff) == 48);
static_assert(sizeof(TaskWorker) == 52);

// Sessions, statistics writes and leaderboard reads.
extern vos::GuestGlobal<TaskWorker> g_task_worker_a;
// Profile reads and writes and achievement tasks.
extern vos::GuestGlobal<TaskWorker> g_task_worker_b;

uint8_t AreTaskWorkersIdle();
// Worker B (profiles and achievements) has no task running or waiting.
uint8_t IsWorkerBIdle();
void DestroyTaskWorkerA(vos::PPCContext& ctx);
void DestroyTaskWorkerB(vos::PPCContext& ctx);

// A stack of console handles waiting to be closed by the closer's thread.
struct HandleCloseNode {
  /* 0x00 */ be<uint32_t> next;
  /* 0x04 */ be<uint32_t> handle;
};
static_assert(sizeof(HandleCloseNode) == 8);

struct HandleCloser {
  /* 0x00 */ be<uint32_t> head;
  /* 0x04 */ be<uint32_t> wake_event;
  /* 0x08 */ vos::kernel::CriticalSection lock;

  static void Post(uint32_t handle);
  static void ThreadMain(vos::PPCContext& ctx);
};
static_assert(sizeof(HandleCloser) == 36);
extern vos::GuestGlobal<HandleCloser> g_handle_closer;

// Start-up: the handle closer's thread, then the two task workers' threads.
void StartOnlineWorkers();

// Deletes a task through its table (main thread).
void DeleteTask(vos::PPCContext& ctx, uint32_t task);

// What a task that saves saves, as the close names it.
enum class SaveKind : uint8_t { kScore, kOptionsSlot, kAwards };
// A task just posted that saves is counted until it is deleted, so that a close that cannot wait for it can say
// what is lost.
void CountAsSave(OnlineTask* task, SaveKind kind);
// What those posted and not yet deleted save, for each whose request has not begun; any thread. Once it has begun,
// the files it writes say what became of the save (made, cut off, held back, or kept in memory), so it is not
// named again as lost.
std::vector<SaveKind> SavesNotBegun();

}  // namespace ozu
