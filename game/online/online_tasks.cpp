/*
 * Runs online requests as tasks in two independent queues, one task at a time in each. A posted
 * task waits in its worker's pending list until Pump makes it current and calls Step; Update then
 * polls it and calls Step again after each finished request, until one of them returns 0 and the
 * task is completed and deleted. A Step that would block can be handed to the worker's own thread,
 * which reports back through the task's state. A further thread closes handles. The static
 * initializer has to build the queues before a post, and StartOnlineWorkers has to run before the
 * threads or the closer are used.
 */
#include "online/online_tasks.h"

#include <mutex>
#include <vector>

#include "sound/common/guest_virtual.h"
#include "state/online_players.h"
#include "vos/crt/startup.h"
#include "vos/kernel/system_library.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace k = vos::kernel;

VOS_GUEST_GLOBAL(TaskWorker, g_task_worker_a);
VOS_GUEST_GLOBAL(TaskWorker, g_task_worker_b);
VOS_GUEST_GLOBAL(HandleCloser, g_handle_closer);

// ---- Lists ----

void TaskListNode::InitHead(TaskListNode* head) {
  uint32_t self = vos::HostToGuest(head);
  // An owner of 0 marks the head. Reading the first or last node of an empty list gives the head
  // itself, so the pops return 0 without a separate check.
  head->owner = 0u;
  head->next = self;
  head->prev = self;
}

// Needs a linked or self-linked node. On a self-linked one the writes change nothing, so unlinking
// twice has no effect.
void TaskListNode::Unlink(TaskListNode* node) {
  uint32_t self = vos::HostToGuest(node);
  vos::GuestToHost<TaskListNode>(node->next)->prev = uint32_t(node->prev);
  vos::GuestToHost<TaskListNode>(node->prev)->next = uint32_t(node->next);
  node->next = self;
  node->prev = self;
}

void TaskList::PushBack(TaskListNode* head, TaskListNode* node) {
  // A node already in a list is moved, not linked twice. This comes before reading head->prev,
  // which changes if the node was the last one.
  TaskListNode::Unlink(node);
  uint32_t self = vos::HostToGuest(node);
  uint32_t last = head->prev;
  node->next = vos::HostToGuest(head);
  node->prev = last;
  vos::GuestToHost<TaskListNode>(last)->next = self;
  head->prev = self;
}

uint32_t TaskList::PopFront(TaskListNode* head) {
  TaskListNode* node = vos::GuestToHost<TaskListNode>(head->next);
  uint32_t owner = node->owner;
  if (owner != 0) TaskListNode::Unlink(node);
  return owner;
}

uint32_t TaskList::PopBack(TaskListNode* head) {
  TaskListNode* node = vos::GuestToHost<TaskListNode>(head->prev);
  uint32_t owner = node->owner;
  if (owner != 0) TaskListNode::Unlink(node);
  return owner;
}

namespace {
struct SaveTask {
  uint32_t task;  // guest address
  SaveKind kind;
};
// Held for each access to g_save_tasks and for reading the tasks it names.
std::mutex g_saves_lock;
// A task is deleted only once it is out of here, so its record may be read under the lock.
std::vector<SaveTask> g_save_tasks;
}  // namespace

void CountAsSave(OnlineTask* task, SaveKind kind) {
  std::lock_guard guard(g_saves_lock);
  // The entry stays until DeleteTask removes it. Counting a task twice lists its kind twice.
  g_save_tasks.push_back({vos::HostToGuest(task), kind});
}

std::vector<SaveKind> SavesNotBegun() {
  std::lock_guard guard(g_saves_lock);
  std::vector<SaveKind> kinds;
  for (const SaveTask& save : g_save_tasks)
    if (!k::RequestBegun(&vos::GuestToHost<OnlineTask>(save.task)->overlapped)) kinds.push_back(save.kind);
  return kinds;
}

void DeleteTask(vos::PPCContext& ctx, uint32_t task) {
  {
    // The entry goes before the task's memory does, so SavesNotBegun cannot reach a deleted
    // record. The lock is released before the destructor runs, because std::mutex is not recursive
    // and a destructor that came back here would deadlock.
    std::lock_guard guard(g_saves_lock);
    std::erase_if(g_save_tasks, [task](const SaveTask& save) { return save.task == task; });
  }
  // Flag 1 makes the destructor free the memory as well.
  CallVirtual<uint32_t>(ctx, task, TaskSlot::kDeletingDestructor, 1u);
}

// Works from the newest task to the oldest. Complete is not called, so the tasks' result hooks do
// not hear of it.
void TaskList::DeleteAll(vos::PPCContext& ctx, TaskListNode* head) {
  while (uint32_t task = PopBack(head)) DeleteTask(ctx, task);
}

// ---- The task base ----

void OnlineTask::Construct(OnlineTask* self, uint32_t vtable, uint32_t kind_label) {
  self->vtable = vtable;
  self->state = kTaskIdle;
  self->step = 0;
  self->ignore_error = 0;
  self->kind_label = kind_label;
  // The node carries the task's address for the pops, and links to itself because PushBack unlinks
  // a node before it inserts it.
  self->node.owner = vos::HostToGuest(self);
  self->node.next = vos::HostToGuest(&self->node);
  self->node.prev = vos::HostToGuest(&self->node);
  // Set when the task is posted; RunOnWorkerThread needs it to find the thread.
  self->owner = 0u;
  self->overlapped = OverlappedRecord{};
}

void OnlineTask::Destruct(OnlineTask* self) {
  // Back to the base table, as in a C++ destructor, so a virtual call from here on does not reach
  // a derived part that is already torn down.
  self->vtable = kOnlineTaskVTable.guest();
  TaskListNode::Unlink(&self->node);
}

uint32_t OnlineTask::DeletingDestructor(OnlineTask* self, uint32_t flags) {
  Destruct(self);
  if (flags & 1u) vos::GuestDelete(vos::HostToGuest(self));
  return vos::HostToGuest(self);
}

// The default ends a task at once: 0 from Step means there is nothing left to wait for.
uint8_t OnlineTask::Step(OnlineTask*) { return 0; }
void OnlineTask::Complete(OnlineTask*) {}
void OnlineTask::OnError(OnlineTask*, int32_t) {}

// Returns 1 while the task needs more time and 0 when Pump should finish it.
uint8_t OnlineTask::Update(vos::PPCContext& ctx, OnlineTask* self) {
  switch (vos::AtomicLoad(self->state)) {
    case kTaskOnWorker:
      return 1;
    case kTaskWorkerFailed:
      // Takes the worker's answer once; the state is idle again before the task goes on.
      vos::AtomicStore(self->state, kTaskIdle);
      return 0;  // the worker's step ended the task; no error report
    case kTaskWorkerSucceeded:
      vos::AtomicStore(self->state, kTaskIdle);
      // The step on the worker may have started an overlapped request, so success goes on to the
      // check below and does not end the task.
      break;
    default:
      break;
  }
  if (vos::AtomicLoad(self->overlapped.status) == kRequestPending) return 1;
  uint32_t error = k::GetOverlappedErrorWrapper(&self->overlapped);
  uint32_t task = vos::HostToGuest(self);
  if (error == 0 || self->ignore_error) {
    // The permission covers one finished request and is used up even if that request succeeded.
    self->ignore_error = 0;
    return CallVirtual<uint8_t>(ctx, task, TaskSlot::kStep);
  }
  // Complete still follows an error, because the 0 returned here sends Pump to FinishCurrent.
  CallVirtual(ctx, task, TaskSlot::kOnError, int32_t(error));
  return 0;
}

uint8_t OnlineTask::RunOnWorkerThread(OnlineTask* self) {
  // Set before the handoff: the thread may finish and store its result before Submit returns, and
  // a later store would overwrite that result.
  vos::AtomicStore(self->state, kTaskOnWorker);
  uint8_t taken = TaskWorker::Submit(vos::GuestToHost<TaskWorker>(self->owner), self);
  if (!taken) vos::AtomicStore(self->state, kTaskIdle);
  return taken;
}

// ---- Workers ----

void TaskWorker::Construct(TaskWorker* self) {
  self->current = 0u;
  TaskListNode::InitHead(&self->pending);
  k::RtlInitializeCriticalSection(&self->lock);
  // Start creates the event; until then Submit has nothing to wake the thread with.
  self->wake_event = kNoHandle;
  self->handoff = 0u;
}

void TaskWorker::Destruct(vos::PPCContext& ctx, TaskWorker* self) {
  TaskList::DeleteAll(ctx, &self->pending);
  TaskListNode::Unlink(&self->pending);
}

void DestroyTaskWorkerA(vos::PPCContext& ctx) { TaskWorker::Destruct(ctx, g_task_worker_a.get()); }
void DestroyTaskWorkerB(vos::PPCContext& ctx) { TaskWorker::Destruct(ctx, g_task_worker_b.get()); }

namespace {
void ConstructTaskWorkers() {
  TaskWorker::Construct(g_task_worker_a.get());
  vos::crt::Atexit(vos::GuestAddressOf<&DestroyTaskWorkerA>());
  TaskWorker::Construct(g_task_worker_b.get());
  vos::crt::Atexit(vos::GuestAddressOf<&DestroyTaskWorkerB>());
}
}  // namespace

uint8_t TaskWorker::Start(TaskWorker* self) {
  self->wake_event = k::CreateEventWrapper(0, 0, 0, 0);
  uint32_t thread = k::CreateThreadWrapper(0, 0, vos::GuestAddressOf<&TaskWorker::ThreadEntry>(),
                                           vos::HostToGuest(self), 0, nullptr);
  if (thread) k::CloseHandleWrapper(thread);  // the thread runs on; its handle is not kept
  return 1;
}

void TaskWorker::ThreadEntry(vos::PPCContext& ctx, TaskWorker* self) { ThreadMain(ctx, self); }

void TaskWorker::ThreadMain(vos::PPCContext& ctx, TaskWorker* self) {
  for (;;) {
    k::WaitForObjectWrapper(self->wake_event, k::kWaitInfinite, 0);
    for (;;) {
      k::RtlEnterCriticalSection(&self->lock);
      // Emptying the slot under the lock lets Submit accept another task while this one runs. The
      // step itself runs outside the lock, so the main thread does not wait for it.
      uint32_t task = self->handoff;
      self->handoff = 0u;
      k::RtlLeaveCriticalSection(&self->lock);
      if (task == 0) break;
      uint8_t went_on = CallVirtual<uint8_t>(ctx, task, TaskSlot::kStep);
      // Last: the main thread leaves the task alone until it sees this.
      vos::AtomicStore(vos::GuestToHost<OnlineTask>(task)->state, went_on ? kTaskWorkerSucceeded : kTaskWorkerFailed);
    }
  }
}

uint8_t TaskWorker::Submit(TaskWorker* self, OnlineTask* task) {
  k::RtlEnterCriticalSection(&self->lock);
  uint8_t taken = 0;
  // There is a single slot and no queue behind it. If a task still waits there, the caller gets 0
  // and its task goes back to idle.
  if (self->handoff == 0u) {
    self->handoff = vos::HostToGuest(task);
    k::SetEventWrapper(self->wake_event);
    taken = 1;
  }
  k::RtlLeaveCriticalSection(&self->lock);
  return taken;
}

namespace {
void Post(TaskWorker* worker, OnlineTask* task) {
  if (!task) return;
  // The list is changed without a lock, since the worker's lock guards only the handoff. Posting
  // and pumping therefore belong on the same thread.
  task->owner = vos::HostToGuest(worker);
  TaskList::PushBack(&worker->pending, &task->node);
}
}  // namespace

void TaskWorker::PostA(OnlineTask* task) { Post(g_task_worker_a.get(), task); }
void TaskWorker::PostB(OnlineTask* task) { Post(g_task_worker_b.get(), task); }

void TaskWorker::FinishCurrent(vos::PPCContext& ctx, TaskWorker* self) {
  uint32_t task = self->current;
  if (!task) return;
  // The task stays current through Complete and deletion, so IsIdle answers no until both are
  // done. A task posted from Complete joins the list, and the loop in Pump picks it up.
  CallVirtual(ctx, task, TaskSlot::kComplete);
  DeleteTask(ctx, task);
  self->current = 0u;
}

void TaskWorker::Pump(vos::PPCContext& ctx, TaskWorker* self) {
  for (;;) {
    if (self->current == 0u) {
      uint32_t task = TaskList::PopFront(&self->pending);
      self->current = task;
      if (!task) return;
      // A first step that returns 0 did its work at once or could not start; either way the task
      // is completed without a call to Update.
      if (!CallVirtual<uint8_t>(ctx, task, TaskSlot::kStep)) {
        FinishCurrent(ctx, self);
        continue;  // the next task starts in this same frame
      }
    }
    // Also reached right after a successful start, so a request that has already finished moves on
    // without waiting for the next pump.
    if (CallVirtual<uint8_t>(ctx, self->current, TaskSlot::kUpdate)) return;
    FinishCurrent(ctx, self);
  }
}

void TaskWorker::PumpCompletions(vos::PPCContext& ctx) {
  Pump(ctx, g_task_worker_a.get());
  Pump(ctx, g_task_worker_b.get());
}

uint8_t TaskWorker::IsIdle(TaskWorker* self) {
  // The handoff slot needs no check, because a task on the worker's thread is still current. An
  // owner of 0 on the first node means the list holds only its head.
  return self->current == 0u && vos::GuestToHost<TaskListNode>(self->pending.next)->owner == 0u ? 1 : 0;
}

uint8_t AreTaskWorkersIdle() {
  return TaskWorker::IsIdle(g_task_worker_a.get()) && TaskWorker::IsIdle(g_task_worker_b.get()) ? 1 : 0;
}

uint8_t IsWorkerBIdle() { return TaskWorker::IsIdle(g_task_worker_b.get()); }

// ---- The handle closer ----

void HandleCloser::Post(uint32_t handle) {
  if (handle == kNoHandle) return;
  uint32_t address = vos::GuestNew(sizeof(HandleCloseNode));
  // Without memory for a node the handle is closed on the calling thread, which may wait but does
  // not leak it.
  if (!address) {
    k::CloseHandleWrapper(handle);
    return;
  }
  HandleCloser* closer = g_handle_closer.get();
  auto* node = vos::GuestToHost<HandleCloseNode>(address);
  node->handle = handle;
  k::RtlEnterCriticalSection(&closer->lock);
  // New nodes go in at the front, so handles are closed newest first. The closer's thread frees
  // the node.
  node->next = uint32_t(closer->head);
  closer->head = address;
  k::RtlLeaveCriticalSection(&closer->lock);
  k::SetEventWrapper(closer->wake_event);
}

void HandleCloser::ThreadMain(vos::PPCContext&) {
  HandleCloser* closer = g_handle_closer.get();
  for (;;) {
    k::WaitForObjectWrapper(closer->wake_event, k::kWaitInfinite, 0);
    // Several posts may set the event before the thread wakes, and an event does not count them,
    // so each wake empties the whole list.
    for (;;) {
      k::RtlEnterCriticalSection(&closer->lock);
      uint32_t address = closer->head;
      if (address) closer->head = uint32_t(vos::GuestToHost<HandleCloseNode>(address)->next);
      k::RtlLeaveCriticalSection(&closer->lock);
      if (!address) break;
      // Closing happens outside the lock, so a slow close does not hold up Post. The node is freed
      // afterwards because it holds the handle.
      k::CloseHandleWrapper(vos::GuestToHost<HandleCloseNode>(address)->handle);
      vos::GuestDelete(address);
    }
  }
}

void StartOnlineWorkers() {
  HandleCloser* closer = g_handle_closer.get();
  // The lock and the event must exist before the thread does, since it uses both as soon as it
  // runs.
  k::RtlInitializeCriticalSection(&closer->lock);
  closer->wake_event = k::CreateEventWrapper(0, 0, 0, 0);
  uint32_t thread = k::CreateThreadWrapper(0, 0, vos::GuestAddressOf<&HandleCloser::ThreadMain>(), 0, 0, nullptr);
  if (thread) k::CloseHandleWrapper(thread);
  TaskWorker::Start(g_task_worker_a.get());
  TaskWorker::Start(g_task_worker_b.get());
}

VOS_GUEST_FUNCTION(OnlineTask::DeletingDestructor);
VOS_GUEST_FUNCTION(OnlineTask::Step);
VOS_GUEST_FUNCTION(OnlineTask::Update);
VOS_GUEST_FUNCTION(OnlineTask::Complete);
VOS_GUEST_FUNCTION(OnlineTask::OnError);
VOS_GUEST_FUNCTION(OnlineTask::RunOnWorkerThread);
VOS_GUEST_FUNCTION(TaskListNode::Unlink);
VOS_GUEST_FUNCTION(TaskList::PushBack);
VOS_GUEST_FUNCTION(TaskList::PopFront);
VOS_GUEST_FUNCTION(TaskList::PopBack);
VOS_GUEST_FUNCTION(TaskList::DeleteAll);
VOS_GUEST_FUNCTION(TaskWorker::Start);
VOS_GUEST_FUNCTION(TaskWorker::ThreadEntry);
VOS_GUEST_FUNCTION(TaskWorker::ThreadMain);
VOS_GUEST_FUNCTION(TaskWorker::PostA);
VOS_GUEST_FUNCTION(TaskWorker::PostB);
VOS_GUEST_FUNCTION(TaskWorker::PumpCompletions);
VOS_GUEST_FUNCTION(TaskWorker::Pump);
VOS_GUEST_FUNCTION(TaskWorker::FinishCurrent);
VOS_GUEST_FUNCTION(TaskWorker::Submit);
VOS_GUEST_FUNCTION(TaskWorker::IsIdle);
VOS_GUEST_FUNCTION(AreTaskWorkersIdle);
VOS_GUEST_FUNCTION(DestroyTaskWorkerA);
VOS_GUEST_FUNCTION(DestroyTaskWorkerB);
VOS_GUEST_FUNCTION(ConstructTaskWorkers);
VOS_GUEST_FUNCTION_NAMED("OnlineServices::IsWorkerBIdle", IsWorkerBIdle);
VOS_GUEST_FUNCTION(HandleCloser::Post);
VOS_GUEST_FUNCTION(HandleCloser::ThreadMain);
VOS_GUEST_FUNCTION_NAMED("OnlineServices::StartWorkers", StartOnlineWorkers);
VOS_STATIC_INITIALIZER("14.online.workers", ConstructTaskWorkers);

VOS_GUEST_VTABLE(kOnlineTaskVTable, &vos::GuestEntry<&OnlineTask::DeletingDestructor>,
                 &vos::GuestEntry<&OnlineTask::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&OnlineTask::Complete>, &vos::GuestEntry<&OnlineTask::OnError>);

}  // namespace ozu
