/*
 * Holds the scene's one global state and drives it each frame. The eight-place PendingOp table
 * keeps the main operation in place 0 and parallel operations in places 1 to 7. The reset routines
 * clear windows, waits and text through the host. RunWaitStates ends timed waits, clicks for auto
 * mode, clears a page at once while skipping, and runs a script line only when nothing is pending.
 * Every host call checks the pointer first, so with a null host only the state words change.
 */
#include "scene/pending.h"

#include "platform/time.h"

namespace {
SceneState g_Scene;
}

SceneState& Scene() { return g_Scene; }

void ResetSceneState() {
  IWaitHost* host = g_Scene.m_pHost;
  // The host pointer is saved and put back, so a reset leaves the scene attached to its host.
  g_Scene = SceneState{};
  g_Scene.m_pHost = host;
}

void ClearPendingOps() {
  for (PendingOp& op : g_Scene.m_Ops) {
    op.code = 0;
    for (int i = 0; i < 8; ++i) op.p[i] = 0;  // p9 and p10 keep their values
  }
}

void ClearPendingOpsAll() {
  for (PendingOp& op : g_Scene.m_Ops) op = PendingOp{};
}

void SetPendingOp(std::int32_t code, std::int32_t p1, std::int32_t p2, std::int32_t p3, std::int32_t p4,
                  std::int32_t p5, std::int32_t p6, std::int32_t p7, std::int32_t p8) {
  PendingOp& op = g_Scene.m_Ops[0];
  op.code = code;
  const std::int32_t ps[8] = {p1, p2, p3, p4, p5, p6, p7, p8};
  for (int i = 0; i < 8; ++i) op.p[i] = ps[i];
  op.p[8] = op.p[9] = 0;
  // The parallel places are freed by zeroing only their codes; their parameters stay as they were.
  for (int e = 1; e < 8; ++e) g_Scene.m_Ops[e].code = 0;
}

void AddPendingOp(std::int32_t code, std::int32_t p1, std::int32_t p2, std::int32_t p3, std::int32_t p4,
                  std::int32_t p5) {
  PendingOp* op = nullptr;
  // Codes below 68 overwrite the main operation in place 0. Other codes take the first free place
  // from 1 to 7, and the call is dropped when none is free.
  if (code < kFirstParallelOp) {
    op = &g_Scene.m_Ops[0];
  } else {
    for (int e = 1; e < 8 && !op; ++e) {
      if (g_Scene.m_Ops[e].code == 0) op = &g_Scene.m_Ops[e];
    }
    if (!op) return;  // all seven parallel places are busy
  }
  op->code = code;
  const std::int32_t ps[5] = {p1, p2, p3, p4, p5};
  for (int i = 0; i < 5; ++i) op->p[i] = ps[i];
  // Only p1 to p5 come from the caller; p6 to p10 are zeroed.
  for (int i = 5; i < 10; ++i) op->p[i] = 0;
}

void PopPendingOp() {
  // Code and p1..p8 move down a place; p9 and p10 stay where they are.
  for (int e = 0; e < 7; ++e) {
    g_Scene.m_Ops[e].code = g_Scene.m_Ops[e + 1].code;
    for (int i = 0; i < 8; ++i) g_Scene.m_Ops[e].p[i] = g_Scene.m_Ops[e + 1].p[i];
  }
  // After the shift the last place is freed, so the operation that was in place 1 is now the main
  // one.
  g_Scene.m_Ops[7].code = 0;
  for (int i = 0; i < 8; ++i) g_Scene.m_Ops[7].p[i] = 0;
}

void ResetAllWindows() {
  SceneState& s = g_Scene;
  ClearPendingOps();
  if (s.m_pHost) s.m_pHost->ResetWindows(false);
  ResetRunMode();
  ClearWait();
  s.m_nLastLineChars = 0;
  if (s.m_pHost) {
    s.m_pHost->ResetTextState();
    s.m_pHost->HideAllObjects();
    s.m_pHost->ResetScreens(true);
  }
  // The frame hook goes back to the wait driver after a full reset.
  s.m_pfnFrameHook = &RunWaitStates;
  if (s.m_pHost) s.m_pHost->ReopenSaveAndLoad();
}

void ResetCurrentWindow() {
  SceneState& s = g_Scene;
  ClearPendingOps();
  if (s.m_pHost) s.m_pHost->ResetWindows(true);
  ClearWait();
  if (s.m_pHost) {
    s.m_pHost->ResetTextState();
    s.m_pHost->ResetScreens(false);
    s.m_pHost->ReopenSaveAndLoad();
  }
}

namespace {

// The deadline after an automatic click: the next click wait is clicked at
// once. No line's deadline takes this value.
constexpr std::uint32_t kDeadlineDue = 0;

bool AutoDeadlinePassed(std::uint32_t now) {
  const std::uint32_t deadline = g_Scene.m_dwAutoDeadline;
  if (deadline == kDeadlineDue) return true;
  // A signed difference, so that a deadline still holds when the tick
  // counter wraps.
  return static_cast<std::int32_t>(now - deadline) >= 0;
}

}  // namespace

std::uint32_t MsToTimedWaitEnd(std::uint32_t now) {
  const SceneState& s = g_Scene;
  const std::uint32_t gone = now - s.m_dwWaitStart;
  // Unsigned subtraction counts the time elapsed across a tick wrap. For example, a start of 1000,
  // a length of 500 and now 1300 give 300 elapsed and 200 still to go.
  return gone >= s.m_dwWaitLength ? 0 : s.m_dwWaitLength - gone;
}

std::uint32_t MsToAutoDeadline(std::uint32_t now) {
  return AutoDeadlinePassed(now) ? 0 : g_Scene.m_dwAutoDeadline - now;
}

void RunWaitStates() {
  SceneState& s = g_Scene;
  std::uint32_t now = pl::TickMs();
  const bool skipping = IsSkipping();
  // 1. The timed wait.
  if (CurrentWait() == PND_TIMER) {
    // While skipping, the timed wait ends at once, whatever time is left.
    if (MsToTimedWaitEnd(now) == 0 || skipping) {
      EndTimedWait();
    } else {
      s.m_bStepReady = 0;
    }
  }
  // 2. Auto mode.
  if (s.m_Auto.enabled == 1 && AtClickWait() &&
      !(s.m_pHost && s.m_pHost->IsVoicePlaying()) && (s.m_Auto.advanceAtOnce == 1 || AutoDeadlinePassed(now))) {
    s.m_dwAutoDeadline = kDeadlineDue;
    // While skipping, no click is sent, but the deadline is still set to due.
    if (!skipping && s.m_pHost) s.m_pHost->OnLeftClick(0);
  }
  // 3. The skip's page clear, at once instead of animated.
  if (skipping && (s.m_Ops[0].code == OP_PAGE_CLEAR || s.m_Ops[0].code == OP_PAGE_CLEAR2)) {
    if (s.m_pHost) s.m_pHost->ClearCurrentWindowPage();
    PopPendingOp();
    if (s.m_pHost) s.m_pHost->ResetPageText();
    s.m_bStepReady = 0;
    EndPageClearWait();
  }
  // 4. A line, when nothing is pending.
  if (NothingPending()) {
    s.m_bStepReady = 1;
    if (s.m_pHost) s.m_pHost->ExecuteScriptLine();
  }
}

void TextFrameHook() {
  SceneState& s = g_Scene;
  // Runs only while a text reveal is the main operation.
  if (s.m_Ops[0].code != kTextRevealOp) return;
  if (AtClickWait() || BacklogOpen()) return;
  s.m_bStepReady = 1;
  if (s.m_pHost) s.m_pHost->ShowTextStep();
}

void ToggleSkipMode() {
  SceneState& s = g_Scene;
  // A true result means skipping was on and has now been turned off, so the toggle stops here.
  if (EndSkipMode()) return;
  if (!SkipAllowed()) return;
  if (AtChoice() || BacklogOpen()) return;
  if (AtClickWait() && s.m_pHost && s.m_pHost->AnyWindowHidden()) return;
  StartSkipMode();
  if (s.m_pHost) s.m_pHost->AdvanceAfterVoice();
}

void BeginPause() {
  if (PlayerReadsAtPace()) BeginWait(PND_PAUSE);
}

void SetAutoDeadline(std::uint32_t chars) {
  SceneState& s = g_Scene;
  std::uint32_t now = pl::TickMs();
  // For example, 50 ms per character times 20 characters plus 1 extra second gives 2000 ms. With
  // minSeconds at 3, the 3000 ms minimum wins.
  std::uint32_t reading = s.m_Auto.msPerChar * chars + 1000u * s.m_Auto.extraSeconds;
  std::uint32_t minimum = 1000u * s.m_Auto.minSeconds;
  s.m_dwAutoDeadline = minimum > reading ? now + minimum : now + reading;
  // A sum that wraps to exactly 0 would read as due, so it is moved to 1.
  if (s.m_dwAutoDeadline == kDeadlineDue) ++s.m_dwAutoDeadline;
  s.m_nLastLineChars = chars;
}
