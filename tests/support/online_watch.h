// What the online task workers hold: the kind of every task (the running one first, then the waiting ones in
// order), read from the tasks' kind labels, and the tasks themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "online/achievement_tasks.h"
#include "online/online_tasks.h"
#include "online/profile_tasks.h"
#include "online/session_tasks.h"
#include "vos/memory/guest_memory.h"

namespace ozu::test {

// A waiting task as the posting call that made it: the call's name and its first three arguments.
struct PostedCall {
  const char* name;
  int64_t a;
  int64_t b;
  int64_t c;
};

inline std::vector<uint32_t> WorkerTasks(TaskWorker* worker) {
  std::vector<uint32_t> tasks;
  if (worker->current) tasks.push_back(worker->current);
  uint32_t head = vos::HostToGuest(&worker->pending);
  for (uint32_t node = worker->pending.next; node != head; node = vos::GuestToHost<TaskListNode>(node)->next)
    tasks.push_back(vos::GuestToHost<TaskListNode>(node)->owner);
  return tasks;
}

inline std::string TaskKind(uint32_t task) {
  return vos::GuestToHost<const char>(vos::GuestToHost<OnlineTask>(task)->kind_label);
}

inline std::vector<std::string> WorkerTaskKinds(TaskWorker* worker) {
  std::vector<std::string> kinds;
  for (uint32_t task : WorkerTasks(worker)) kinds.push_back(TaskKind(task));
  return kinds;
}

template <typename T>
T* TaskAs(uint32_t task) {
  return vos::GuestToHost<T>(task);
}

// The tasks waiting on both workers as the posting calls that made them, for tests written against those calls:
// "SessionStartTask::Post" (first candidate, online), "SessionWriteStatsTask::Post" (0, value),
// "SessionEndTask::Post", "RequestProfileRead" / "RequestProfileWrite" (player),
// "AchievementTask::Post" (player, mask).
inline std::vector<PostedCall> OnlinePosts(const std::string& name) {
  std::vector<PostedCall> calls;
  for (TaskWorker* worker : {g_task_worker_a.get(), g_task_worker_b.get()}) {
    for (uint32_t task : WorkerTasks(worker)) {
      std::string kind = TaskKind(task);
      if (name == "SessionStartTask::Post" && kind == "SessionStartTask")
        calls.push_back({"SessionStartTask::Post", TaskAs<SessionStartTask>(task)->candidates[0],
                         TaskAs<SessionStartTask>(task)->online, 0});
      else if (name == "SessionWriteStatsTask::Post" && kind == "SessionWriteStatsTask")
        calls.push_back({"SessionWriteStatsTask::Post", 0, TaskAs<SessionWriteStatsTask>(task)->property.value, 0});
      else if (name == "SessionEndTask::Post" && kind == "SessionEndTask")
        calls.push_back({"SessionEndTask::Post", 0, 0, 0});
      else if (name == "RequestProfileRead" && kind == "ProfileReadTask")
        calls.push_back({"RequestProfileRead", TaskAs<ProfileReadTask>(task)->player, 0, 0});
      else if (name == "RequestProfileWrite" && kind == "ProfileWriteTask")
        calls.push_back({"RequestProfileWrite", TaskAs<ProfileWriteTask>(task)->player, 0, 0});
      else if (name == "AchievementTask::Post" && kind == "AchievementAwardTask")
        calls.push_back({"AchievementTask::Post", TaskAs<AchievementAwardTask>(task)->player,
                         int64_t(uint32_t(TaskAs<AchievementAwardTask>(task)->requested)), 0});
    }
  }
  return calls;
}

// Drops the waiting tasks of both workers unrun (nothing pumps them in these tests).
inline void ClearOnlinePosts(vos::PPCContext& ctx) {
  TaskList::DeleteAll(ctx, &g_task_worker_a->pending);
  TaskList::DeleteAll(ctx, &g_task_worker_b->pending);
}

}  // namespace ozu::test
