/*
 * Runs the input and the reads of an online leaderboard screen. Opening it, switching the page or
 * scrolling past the held rows ends in RequestRows, which posts read tasks to a worker; each
 * task's OnResults copies the service's rows into the shared globals. One in-flight flag allows a
 * single read at a time, and a request made meanwhile becomes a pending flag that ProcessRefresh
 * turns into a read later. Every path that ends a read must clear the in-flight flag, or Update
 * accepts nothing but leaving. The friends page needs two tasks in order, first the ids, then
 * their scores.
 */
#include "front_end/score_view.h"

#include <algorithm>
#include <cstring>

#include "cue/cue_playback.h"
#include "front_end/results_screen.h"
#include "sound/common/guest_virtual.h"
#include "state/online_players.h"
#include "vos/kernel/xam_user.h"
#include "vos/memory/guest_heap.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

// The integers use the big-endian wrapper because they lie in guest memory; the one-byte flags
// need none, having no byte order.
VOS_GUEST_GLOBAL(ScoreRowWindow, g_score_rows);
VOS_GUEST_GLOBAL(be<int32_t>, g_score_visible_rows);
VOS_GUEST_GLOBAL(be<int32_t>, g_score_cursor);
VOS_GUEST_GLOBAL(be<int32_t>, g_score_first_rank);
VOS_GUEST_GLOBAL(be<int32_t>, g_score_total_rows);
VOS_GUEST_GLOBAL(be<int32_t>, g_score_page);
VOS_GUEST_GLOBAL(be<int32_t>, g_score_board);
VOS_GUEST_GLOBAL(uint8_t, g_score_from_mode_select);
VOS_GUEST_GLOBAL(uint8_t, g_score_read_around);
VOS_GUEST_GLOBAL(uint8_t, g_score_read_in_flight);
VOS_GUEST_GLOBAL(uint8_t, g_score_refresh_pending);
VOS_GUEST_GLOBAL(uint8_t, g_score_no_rows);
VOS_GUEST_GLOBAL(ScoreFriendRows, g_score_friend_rows);
VOS_GUEST_GLOBAL(be<int32_t>, g_score_friend_row_count);
VOS_GUEST_GLOBAL(ScorePlayerIds, g_score_player_ids);
VOS_GUEST_GLOBAL(be<int32_t>, g_score_player_id_count);
VOS_GUEST_GLOBAL(be<float>, g_score_loading_phase);

VOS_GUEST_TEXT(kScoreViewRankTaskLabel, "ScoreViewRankTask");
VOS_GUEST_TEXT(kScoreViewAroundTaskLabel, "ScoreViewAroundTask");
VOS_GUEST_TEXT(kScoreViewFriendsTaskLabel, "ScoreViewFriendsTask");
VOS_GUEST_TEXT(kScoreViewFriendScoresTaskLabel, "ScoreViewFriendScoresTask");

// Declared ahead because the Construct functions store the tables' guest addresses, while the
// tables themselves are defined at the end, after the OnResults functions they list.
extern vos::GuestVTable kScoreViewRankTaskVTable;
extern vos::GuestVTable kScoreViewAroundTaskVTable;
extern vos::GuestVTable kScoreViewFriendsTaskVTable;
extern vos::GuestVTable kScoreViewFriendScoresTaskVTable;

namespace {

// Buttons of the score view's update beyond the framework's named ones.
constexpr uint32_t kLeaveButtons = kMenuButtonBack;
// Tested against the held buttons, not the pressed ones: holding any of these turns X from a page
// switch into a jump to the last window.
constexpr uint32_t kShoulderOrTrigger =
    kMenuButtonLeftShoulder | kMenuButtonRightShoulder | kMenuButtonLeftTrigger | kMenuButtonRightTrigger;
// These move the whole window and leave the cursor index alone, unlike the up and down buttons,
// which move the window only from its first or last row.
constexpr uint32_t kWindowUpButtons = kMenuButtonLeftShoulder | kMenuButtonLeftTrigger | kMenuButtonRightStickUp;
constexpr uint32_t kWindowDownButtons =
    kMenuButtonRightShoulder | kMenuButtonRightTrigger | kMenuButtonRightStickDown;

// The menu system takes its handlers as guest addresses, so native functions are converted before
// they are handed over.
template <auto Fn>
uint32_t Address() {
  return vos::GuestAddressOf<Fn>();
}

// The first view of a statistics result, or null when there is none.
const StatsViewRecord* FirstView(uint32_t results) {
  // The address is used without a test for 0, so callers check it first.
  const auto* r = vos::GuestToHost<StatsResultsRecord>(results);
  if (r->view_count == 0u || !r->views) return nullptr;
  return vos::GuestToHost<StatsViewRecord>(r->views);
}

// The offset is added to the guest address before the conversion to a host pointer. There is no
// range check: callers keep i below the view's row count.
const StatsRowRecord* ViewRow(const StatsViewRecord* view, int32_t i) {
  return vos::GuestToHost<StatsRowRecord>(view->rows + uint32_t(i) * uint32_t(sizeof(StatsRowRecord)));
}

// The row is cleared first, so the byte after a copied name is already zero. A 16-byte name
// without a terminator gives n = 16, of which 15 bytes are copied.
void CopyRow(LeaderboardRow* out, const StatsRowRecord* row) {
  *out = LeaderboardRow{};
  out->player_id = uint64_t(row->player_id);
  out->score = int64_t(row->rating);
  out->rank = int32_t(uint32_t(row->rank));
  // The service's name field may fill all 16 bytes: keep 15 and a terminator.
  const size_t n = strnlen(row->name, sizeof(row->name));
  std::memcpy(out->name, row->name, std::min<size_t>(n, sizeof(out->name) - 1));
}

// Row contents stay in memory; a visible count of 0 is what takes them off the window. The read
// flags and the no-rows state are not touched, so callers handle those themselves.
void ClearWindowCounts() {
  *g_score_first_rank = 0;
  *g_score_total_rows = 0;
  *g_score_cursor = 0;
  *g_score_visible_rows = 0;
  *g_score_friend_row_count = 0;
}

// Posts a task whose memory could be had; false when there was none.
template <typename Task, typename... Args>
bool PostNew(Args... args) {
  // The task is built in place in guest heap memory and posted through its innermost base. On
  // failure nothing was queued, so no OnResults will come and the caller has to settle the read
  // flags.
  const uint32_t memory = vos::GuestNew(sizeof(Task));
  if (!memory) return false;
  TaskWorker::PostA(&Task::Construct(vos::GuestToHost<Task>(memory), args...)->base.base);
  return true;
}

// Nothing will finish a read whose last task could not be made: end it as a read without results.
void AbandonRead() {
  *g_score_read_in_flight = 0;
  *g_score_no_rows = kScoreReadFailed;
}

// A read that brought no results at all: unlike a board without rows, this is worth saying.
void FailRead() {
  *g_score_no_rows = kScoreReadFailed;
  *g_score_read_in_flight = 0;
}

}  // namespace

// ---- Opening, paging, scrolling ----

void ScoreViewScreen::Open(int32_t board, uint32_t back_handler, uint8_t from_mode_select) {
  LogScreen("score view");
  MenuSystem::GoToScreen(0, back_handler, Address<&ScoreViewScreen::Draw>(), 0, Address<&ScoreViewScreen::Update>(),
                         0);
  MenuSystem::SetPromptFiller(Address<&ScoreViewScreen::BuildLegend>());
  // The in-flight flag is deliberately not reset here. A read from an earlier visit may still be
  // running; its rows land in these globals first, and RequestRows then only marks a refresh,
  // which replaces them afterwards.
  ClearWindowCounts();
  *g_score_from_mode_select = from_mode_select;
  *g_score_board = board;
  *g_score_page = kScorePageFriends;
  *g_score_read_around = 0;
  // A failed read of an earlier visit must not keep this one from reading once the player is online.
  *g_score_no_rows = 0;
  // Offline, the view opens empty with the no-rows state at 0. That combination lets the last
  // branch of Update open it again once the user is online.
  if (OnlineServices::IsMenuUserOnline()) RequestRows();
}

int32_t ScoreViewScreen::ViewId() {
  switch (int32_t(*g_score_board)) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 3;
    case 5: return 5;
    // A board outside 0..5 reads view 1 instead of failing.
    default: return 1;
  }
}

void ScoreViewScreen::RequestRows() {
  // The early return also leaves g_score_read_around as it is, so a postponed read still centres
  // on the player if that was asked for.
  if (*g_score_read_in_flight) {
    *g_score_refresh_pending = 1;
    return;
  }
  *g_score_read_in_flight = 1;
  *g_score_no_rows = 0;
  *g_score_visible_rows = 0;
  *g_score_friend_row_count = 0;
  be<uint64_t> id{};
  // Without an id the friends page still loads. The value 0 is then compared with the rows' ids,
  // and when none matches the window starts at the top.
  if (vos::kernel::GetUserIdWrapper(uint32_t(GameFlow::GetMenuUser()), &id) != 0) id = 0ull;
  const uint32_t view = uint32_t(ViewId());
  switch (int32_t(*g_score_page)) {
    case kScorePageFriends:
      // Without the friends read the scores read would ask for the ids of an earlier one.
      if (!PostNew<ScoreViewFriendsTask>(GameFlow::GetMenuUser())) *g_score_player_id_count = 0;
      // Must be posted after the friends task, because it asks for the ids which that task stores.
      // Only this task clears the in-flight flag, so only its failure abandons the read.
      if (!PostNew<ScoreViewFriendScoresTask>(uint64_t(id), view)) AbandonRead();
      break;
    case kScorePageAround: {
      const OnlinePlayerRecord* record = OnlineServices::GetPlayerRecord(GameFlow::GetMenuUser());
      bool posted;
      // Centring happens only on the first read after a page switch. Later scrolls on this page
      // find the flag cleared and read by rank from where the window stands.
      if (record->signin_state == kSignedInOnline && *g_score_read_around)
        posted = PostNew<ScoreViewAroundTask>(view, uint64_t(record->player_id), uint32_t(kScorePageRows));
      else
        posted = PostNew<ScoreViewRankTask>(view, uint32_t(*g_score_first_rank + 1), uint32_t(kScorePageRows));
      if (!posted) AbandonRead();
      break;
    }
    default:
      if (!PostNew<ScoreViewRankTask>(view, uint32_t(*g_score_first_rank + 1), uint32_t(kScorePageRows)))
        AbandonRead();
      break;
  }
  *g_score_read_around = 0;
}

// Runs apart from the screen's Update, which returns early while a refresh is pending and so could
// never start it.
void LeaderboardScreen::ProcessRefresh() {
  if (!OnlineServices::IsMenuUserOnline()) {
    *g_score_refresh_pending = 0;
    // Going offline drops the postponed read; a pending flag left set would keep Update blocked.
    return;
  }
  // The flag is cleared here because RequestRows does not do it when it starts a read; otherwise
  // the same read would be repeated after each completion.
  if (*g_score_refresh_pending && !*g_score_read_in_flight) {
    *g_score_refresh_pending = 0;
    ScoreViewScreen::RequestRows();
  }
}

void ScoreViewScreen::NextPage() {
  ClearWindowCounts();
  *g_score_page = (*g_score_page + 1) % 3;
  if (*g_score_page == kScorePageAround) *g_score_read_around = 1;
  if (OnlineServices::IsMenuUserOnline()) RequestRows();
}

uint8_t ScoreViewScreen::Scroll(int32_t delta) {
  // The totals may be about to change, so no move is computed from them while a read is running or
  // waiting.
  if (*g_score_read_in_flight || *g_score_refresh_pending) return 0;
  // Start of the last window: 25 rows give 24 / 10 * 10 = 20, and 30 rows also give 20, not an
  // empty window at 30. With no rows the result is 0.
  const int32_t last = std::max((*g_score_total_rows - 1) / kScorePageRows * kScorePageRows, 0);
  const int32_t first = *g_score_first_rank;
  // The sum is 64 bits wide so that a large delta cannot overflow before it is limited. From 15, a
  // move of +10 wants 25 and stops at 20 when there are 25 rows.
  const int64_t wanted = int64_t(first) + delta;
  const int32_t moved = int32_t(std::min<int64_t>(std::max<int64_t>(wanted, 0), last));
  if (moved == first) return 0;
  *g_score_first_rank = moved;
  // The friends page already holds all its rows, so it only copies another part of them; the other
  // pages hold one window and must read again.
  if (*g_score_page == kScorePageFriends && *g_score_friend_row_count > 0)
    ShowFriendsWindow();
  else
    RequestRows();
  return 1;
}

void ScoreViewScreen::ShowFriendsWindow() {
  // Both counts are limited before they size the copy. With 23 rows held and a start of 20, n is
  // 3; a start at the end gives an empty window.
  const int32_t held = std::clamp<int32_t>(*g_score_friend_row_count, 0, kScoreFriendRows);
  const int32_t first = std::clamp<int32_t>(*g_score_first_rank, 0, held);
  const int32_t n = std::clamp(held - first, 0, kScorePageRows);
  *g_score_visible_rows = n;
  std::memcpy(g_score_rows->data(), &(*g_score_friend_rows)[size_t(first)], size_t(n) * sizeof(LeaderboardRow));
}

void ScoreViewScreen::Update(vos::PPCContext& ctx, MenuInput* input) {
  const uint32_t pressed = input->pressed;
  // Leaving is tested before the read flags, so the player can get out while a read is still
  // running.
  if ((pressed & kLeaveButtons) || (*g_score_from_mode_select && (pressed & kMenuButtonY))) {
    PlaySoundCue(kMenuCueBack);
    if (uint32_t back = MenuSystem::GetBackHandler()) {
      // The handler is guest code and has the form of a menu item callback, so it gets an item in
      // guest memory; index -1 stands for no item.
      vos::GuestLocal<MenuItemRef> item(ctx);
      item->index = -1;
      item->label_id = 0;
      vos::CallGuest<void>(ctx, back, input, item.get());
    }
    return;
  }
  // Returning before the cursor is limited matters: a read sets the visible count to 0, and
  // limiting against that would move the cursor to the first row during every scroll.
  if (*g_score_read_in_flight || *g_score_refresh_pending) return;

  // A scroll can reach a shorter window. With the cursor on 9 and only 5 rows left, it comes down
  // to 4 here on the next update.
  const int32_t visible = *g_score_visible_rows;
  *g_score_cursor = std::clamp<int32_t>(*g_score_cursor, 0, std::max(visible - 1, 0));
  if (visible > 0) {
    if (pressed & kMenuButtonUp) {
      // From the first row the window moves up by ten and the cursor stays on row 0. The sound
      // plays only if the window really moved.
      if (*g_score_cursor < 1) {
        if (Scroll(-kScorePageRows)) PlaySoundCue(kMenuCueSelect);
      } else {
        PlaySoundCue(kMenuCueMove);
        *g_score_cursor = *g_score_cursor - 1;
      }
    }
    if (pressed & kMenuButtonDown) {
      if (*g_score_cursor < visible - 1) {
        PlaySoundCue(kMenuCueMove);
        *g_score_cursor = *g_score_cursor + 1;
      } else if (Scroll(kScorePageRows)) {
        PlaySoundCue(kMenuCueSelect);
      }
    }
    // With no menu user (-1) there is no player record to look up and nobody to show a card to.
    if ((pressed & kMenuButtonConfirm) && GameFlow::GetMenuUser() != -1) {
      PlaySoundCue(kMenuCueSelect);
      const int32_t user = GameFlow::GetMenuUser();
      const int32_t state = OnlineServices::GetPlayerRecord(user)->signin_state;
      const int32_t cursor = *g_score_cursor;
      if (state == kSignedInLocally || state == kSignedInOnline) {
        // The count is read again rather than taken from `visible`, since a scroll earlier in this
        // same update may have emptied or shortened the window.
        if (cursor >= 0 && cursor < *g_score_visible_rows)
          vos::kernel::ShowGamerCardUiWrapper(uint32_t(user), uint64_t((*g_score_rows)[size_t(cursor)].player_id));
      } else {
        vos::kernel::ShowSigninUiWrapper(1, 0);
      }
    }
  }

  // Moving the cursor and opening the card or sign-in prompt work without an online user; the
  // buttons below do not.
  if (!OnlineServices::IsMenuUserOnline()) return;
  // Has to come before the plain X test, which would switch the page instead. Scrolling by the
  // total always overshoots and is cut to the last window: from 0 with 47 rows, 47 becomes 40.
  if ((input->held & kShoulderOrTrigger) && (pressed & kMenuButtonX)) {
    if (Scroll(*g_score_total_rows)) PlaySoundCue(kMenuCueSelect);
  } else if (pressed & kMenuButtonX) {
    PlaySoundCue(kMenuCueSelect);
    NextPage();
  } else if (pressed & kWindowUpButtons) {
    if (Scroll(-kScorePageRows)) PlaySoundCue(kMenuCueSelect);
  } else if (pressed & kWindowDownButtons) {
    if (Scroll(kScorePageRows)) PlaySoundCue(kMenuCueSelect);
  } else if (OnlineServices::IsMenuUserOnline() && *g_score_total_rows == 0 && *g_score_visible_rows == 0 &&
             !*g_score_no_rows) {
    // Nothing read since the player came online.
    Open(*g_score_board, MenuSystem::GetBackHandler(), *g_score_from_mode_select);
  }
}

// ---- Read tasks ----

ScoreViewRankTask* ScoreViewRankTask::Construct(ScoreViewRankTask* self, uint32_t view_id, uint32_t first_rank,
                                                uint32_t rows) {
  LeaderboardReadTaskA::Construct(&self->base, view_id, first_rank, rows);
  // Set after the base is constructed, so that whatever the base put in these two fields is
  // replaced and the calls reach this task's OnResults.
  self->base.base.vtable = kScoreViewRankTaskVTable.guest();
  self->base.base.kind_label = kScoreViewRankTaskLabel.guest();
  return self;
}

void ScoreViewRankTask::OnResults(ScoreViewRankTask*, uint32_t results) {
  const StatsViewRecord* view = results ? FirstView(results) : nullptr;
  if (!view) {
    // The failed state also stops the idle branch of Update from asking again every frame.
    FailRead();
    return;
  }
  // The window array has ten places, so more rows than that are ignored, while the total still
  // counts the whole board and sets the scroll range.
  const int32_t n = int32_t(std::min<uint32_t>(view->row_count, kScorePageRows));
  *g_score_total_rows = int32_t(uint32_t(view->total_rows));
  if (*g_score_total_rows == 0 || n == 0) {
    // An empty board: no rows of an earlier window may stay on show, and nothing asks for it again.
    *g_score_visible_rows = 0;
    *g_score_no_rows = kScoreNoRows;
  } else {
    *g_score_visible_rows = n;
    for (int32_t i = 0; i < n; ++i) CopyRow(&(*g_score_rows)[size_t(i)], ViewRow(view, i));
  }
  *g_score_read_in_flight = 0;
}

ScoreViewAroundTask* ScoreViewAroundTask::Construct(ScoreViewAroundTask* self, uint32_t view_id, uint64_t player_id,
                                                    uint32_t rows) {
  LeaderboardReadTaskB::Construct(&self->base, view_id, player_id, rows);
  self->base.base.vtable = kScoreViewAroundTaskVTable.guest();
  self->base.base.kind_label = kScoreViewAroundTaskLabel.guest();
  return self;
}

// When the player has no row, the in-flight flag is still set, so the RequestRows call below only
// marks a refresh. ProcessRefresh later starts it, and as the centring flag is cleared by then, it
// is a read by rank.
void ScoreViewAroundTask::OnResults(ScoreViewAroundTask* self, uint32_t results) {
  const StatsViewRecord* view = results ? FirstView(results) : nullptr;
  if (!view) {
    FailRead();
    return;
  }
  // The player has no row: the refresh after this read reads the board from the top.
  if (view->row_count == 0u) ScoreViewScreen::RequestRows();
  const int32_t n = int32_t(std::min<uint32_t>(view->row_count, kScorePageRows));
  const int32_t total = int32_t(uint32_t(view->total_rows));
  *g_score_total_rows = total;
  if (total > 0 && n > 0) {
    *g_score_visible_rows = n;
    for (int32_t i = 0; i < n; ++i) {
      CopyRow(&(*g_score_rows)[size_t(i)], ViewRow(view, i));
      // Puts the highlight on the player's own row; if no row matches, the cursor keeps its value.
      if ((*g_score_rows)[size_t(i)].player_id == uint64_t(self->base.pivot_player_id)) *g_score_cursor = i;
    }
    // The window start follows the first row's rank and need not be a multiple of ten: rank 38
    // gives 37, and a scroll down then reads from rank 48. A rank of 0 would give -1 and is raised
    // to 0.
    const int32_t first = int32_t((*g_score_rows)[0].rank) - 1;
    *g_score_first_rank = first < 0 ? 0 : std::min(first, total / kScorePageRows * kScorePageRows);
  } else {
    *g_score_visible_rows = 0;
    *g_score_no_rows = kScoreNoRows;
  }
  *g_score_read_in_flight = 0;
}

ScoreViewFriendsTask* ScoreViewFriendsTask::Construct(ScoreViewFriendsTask* self, int32_t player) {
  LeaderboardReadTaskC::Construct(&self->base, player);
  self->base.base.vtable = kScoreViewFriendsTaskVTable.guest();
  self->base.base.kind_label = kScoreViewFriendsTaskLabel.guest();
  return self;
}

// Only fills the id list. It leaves the in-flight flag set, because the scores task queued behind
// it finishes the read.
void ScoreViewFriendsTask::OnResults(ScoreViewFriendsTask* self, uint32_t friends, uint32_t count) {
  // At most 100 friends, whatever the enumeration reports, and the player after them.
  const int32_t n = friends ? int32_t(std::min<uint32_t>(count, kMaxFriendsRead)) : 0;
  const auto* records = n ? vos::GuestToHost<FriendRecord>(friends) : nullptr;
  ScorePlayerIds& ids = *g_score_player_ids;
  for (int32_t i = 0; i < n; ++i) ids[size_t(i)] = uint64_t(records[i].player_id);
  *g_score_player_id_count = n;
  be<uint64_t> own{};
  // The player's id goes right after the last friend, in the place which the limit of 100 keeps
  // free. If the id cannot be had, the list holds just the friends.
  if (vos::kernel::GetUserIdWrapper(uint32_t(int32_t(self->base.player)), &own) == 0) {
    ids[size_t(n)] = uint64_t(own);
    *g_score_player_id_count = n + 1;
  }
}

ScoreViewFriendScoresTask* ScoreViewFriendScoresTask::Construct(ScoreViewFriendScoresTask* self, uint64_t own_id,
                                                                uint32_t view_id) {
  // The base takes a list of views; this one has a single entry, which is why OnResults looks at
  // the first view only.
  const be<uint32_t> views[1] = {view_id};
  LeaderboardListTask::Construct(&self->base, views, 1);
  self->base.base.vtable = kScoreViewFriendScoresTaskVTable.guest();
  self->base.base.kind_label = kScoreViewFriendScoresTaskLabel.guest();
  self->own_id = own_id;
  return self;
}

int32_t ScoreViewFriendScoresTask::GetPlayerIds(ScoreViewFriendScoresTask*, uint32_t ids, int32_t max) {
  // The ids are fetched here and not given to Construct, because they are not known yet when the
  // task is posted. The count respects the caller's buffer, the 101 stored places and a lower
  // limit of 0.
  const int32_t n = std::clamp<int32_t>(std::min<int32_t>(max, *g_score_player_id_count), 0, kScoreFriendRows);
  auto* out = vos::GuestToHost<be<uint64_t>>(ids);
  for (int32_t i = 0; i < n; ++i) out[i] = uint64_t((*g_score_player_ids)[size_t(i)]);
  return n;
}

// Rank 3 sorts before rank 5, and both before 0 or a negative rank. Two unranked rows compare
// equal, which keeps the order consistent for the sort.
int32_t CompareRowsByRank(const LeaderboardRow* a, const LeaderboardRow* b) {
  const int32_t ra = a->rank, rb = b->rank;
  const bool ka = ra > 0, kb = rb > 0;
  if (ka != kb) return ka ? -1 : 1;
  if (!ka) return 0;
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

void ScoreViewFriendScoresTask::OnResults(ScoreViewFriendScoresTask* self, uint32_t results) {
  const StatsViewRecord* view = results ? FirstView(results) : nullptr;
  if (!view) {
    FailRead();
    return;
  }
  // The page holds at most 101 rows whatever the view reports.
  const int32_t n = int32_t(std::min<uint32_t>(view->row_count, kScoreFriendRows));
  *g_score_total_rows = n;
  *g_score_friend_row_count = n;
  LeaderboardRow* rows = g_score_friend_rows->data();
  // All rows are copied and sorted before the window is chosen, since the player's position is
  // only known in the sorted list.
  for (int32_t i = 0; i < n; ++i) CopyRow(&rows[i], ViewRow(view, i));
  // A stable sort keeps unranked rows in the order in which the service delivered them.
  std::stable_sort(rows, rows + n,
                   [](const LeaderboardRow& x, const LeaderboardRow& y) { return CompareRowsByRank(&x, &y) < 0; });
  *g_score_first_rank = 0;
  *g_score_cursor = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (rows[i].player_id != uint64_t(self->own_id)) continue;
    // Aims to put five rows above the player, within the list. With 37 rows, index 20 gives start
    // 15 and cursor 5; index 35 would give 30, is cut to 27 and puts the cursor on 8; index 2
    // gives start 0 and cursor 2.
    const int32_t first = std::min(std::max(i - kScorePageRows / 2, 0), std::max(n - kScorePageRows, 0));
    *g_score_first_rank = first;
    *g_score_cursor = std::clamp(i - first, 0, kScorePageRows - 1);
    break;
  }
  // Fewer than ten rows fill only part of the window: 6 rows give a start of 0 and 6 visible.
  const int32_t visible = std::clamp(n - int32_t(*g_score_first_rank), 0, kScorePageRows);
  *g_score_visible_rows = visible;
  std::memcpy(g_score_rows->data(), &rows[int32_t(*g_score_first_rank)], size_t(visible) * sizeof(LeaderboardRow));
  // An empty page is settled too: without this the idle update would open the view and read again every frame.
  if (n == 0) *g_score_no_rows = kScoreNoRows;
  *g_score_read_in_flight = 0;
}

VOS_GUEST_FUNCTION(ScoreViewScreen::Open);
VOS_GUEST_FUNCTION(ScoreViewScreen::Update);
VOS_GUEST_FUNCTION(ScoreViewScreen::RequestRows);
VOS_GUEST_FUNCTION(ScoreViewScreen::NextPage);
VOS_GUEST_FUNCTION(ScoreViewScreen::Scroll);
VOS_GUEST_FUNCTION(ScoreViewScreen::ShowFriendsWindow);
VOS_GUEST_FUNCTION(ScoreViewScreen::ViewId);
VOS_GUEST_FUNCTION(LeaderboardScreen::ProcessRefresh);
VOS_GUEST_FUNCTION(ScoreViewRankTask::Construct);
VOS_GUEST_FUNCTION(ScoreViewRankTask::OnResults);
VOS_GUEST_FUNCTION(ScoreViewAroundTask::Construct);
VOS_GUEST_FUNCTION(ScoreViewAroundTask::OnResults);
VOS_GUEST_FUNCTION(ScoreViewFriendsTask::Construct);
VOS_GUEST_FUNCTION(ScoreViewFriendsTask::OnResults);
VOS_GUEST_FUNCTION(ScoreViewFriendScoresTask::Construct);
VOS_GUEST_FUNCTION(ScoreViewFriendScoresTask::GetPlayerIds);
VOS_GUEST_FUNCTION(ScoreViewFriendScoresTask::OnResults);
VOS_GUEST_FUNCTION(CompareRowsByRank);

// Slots are found by position, so their order has to match the base task's table; the last one is
// this task's own OnResults.
VOS_GUEST_VTABLE(kScoreViewRankTaskVTable, &vos::GuestEntry<&LeaderboardReadTaskA::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardReadTaskA::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardReadTaskA::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&ScoreViewRankTask::OnResults>);
VOS_GUEST_VTABLE(kScoreViewAroundTaskVTable, &vos::GuestEntry<&LeaderboardReadTaskB::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardReadTaskB::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardReadTaskB::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&ScoreViewAroundTask::OnResults>);
VOS_GUEST_VTABLE(kScoreViewFriendsTaskVTable, &vos::GuestEntry<&LeaderboardReadTaskC::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardReadTaskC::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardReadTaskC::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&ScoreViewFriendsTask::OnResults>);
// The list task's table is longer: GetPlayerIds comes before OnResults and the base's Finished
// after it, so the results slot is not where the other three tables have it.
VOS_GUEST_VTABLE(kScoreViewFriendScoresTaskVTable, &vos::GuestEntry<&LeaderboardListTask::DeletingDestructor>,
                 &vos::GuestEntry<&LeaderboardListTask::Step>, &vos::GuestEntry<&OnlineTask::Update>,
                 &vos::GuestEntry<&LeaderboardListTask::Complete>, &vos::GuestEntry<&OnlineTask::OnError>,
                 &vos::GuestEntry<&ScoreViewFriendScoresTask::GetPlayerIds>,
                 &vos::GuestEntry<&ScoreViewFriendScoresTask::OnResults>,
                 &vos::GuestEntry<&LeaderboardListTask::Finished>);

}  // namespace ozu
