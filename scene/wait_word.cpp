/*
 * Keeps the script's one wait value in the scene state's pending field and gives each reader and
 * writer of it a named function. Every reader compares that value for equality, except WaitToSave,
 * which tests only the backlog bit. Ends that check the value first leave any other wait, or the
 * backlog view laid over one, in force. ClearWait and EndTimedWait write zero whatever is in
 * force.
 */
#include "scene/wait_word.h"

#include "scene/pending.h"

namespace {
std::uint32_t& Word() { return Scene().m_nPendingState; }
}  // namespace

std::uint32_t CurrentWait() { return Word(); }
bool NothingPending() { return Word() == 0; }
bool AtClickWait() { return Word() == PND_PROMPT_PAGE || Word() == PND_FPROMPT; }
bool AtClickWaitOrChoice() { return AtClickWait() || Word() == PND_SLCT; }
bool AtChoice() { return Word() == PND_SLCT; }
bool BacklogOpen() { return Word() == PND_BACKLOG; }

// Example: with the backlog view open the value is 0x80000000, so the bit test returns
// backlogSaved; with PND_SLCT (0x20) in force it returns 0x20.
std::uint32_t WaitToSave(std::uint32_t backlogSaved) { return (Word() & PND_BACKLOG) ? backlogSaved : Word(); }

void BeginWait(std::uint32_t wait) { Word() = wait; }

void BeginWaitUnlessBacklog(std::uint32_t wait) {
  if (!BacklogOpen()) Word() = wait;
}

void BeginTimedWait(std::uint32_t start, std::uint32_t length) {
  SceneState& s = Scene();
  s.m_dwWaitStart = start;
  s.m_dwWaitLength = length;
  Word() = PND_TIMER;
}

std::uint32_t OpenBacklogWait() {
  const std::uint32_t saved = Word();
  Word() = PND_BACKLOG;
  return saved;
}

void LeaveBacklogWait(std::uint32_t saved) { Word() = saved; }

void RestoreSavedWait(std::uint32_t wait) { Word() = wait; }

void EndWait() {
  if (!BacklogOpen()) Word() = 0;
}

void EndTimedWait() {
  SceneState& s = Scene();
  s.m_dwWaitStart = s.m_dwWaitLength = 0;
  Word() = 0;
}

void EndOperationWait() { EndWait(); }

void EndPageClearWait() {
  if (Word() == PND_FPROMPT || Word() == PND_TYPING) Word() = 0;
}

void EndLineClickWait(bool revealGoesOn) { Word() = revealGoesOn ? PND_TYPING : 0u; }

void EndFadeWait() {
  if (Word() == PND_FADE) Word() = 0;
}

void EndMovieWait() {
  if (Word() == PND_MOVIE) Word() = 0;
}

void ClearWait() { Word() = 0; }
