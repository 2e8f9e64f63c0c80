#include "app/next_work.h"

#include <algorithm>

#include "graphics/draw_rect.h"
#include "scene/pending.h"
#include "scene/render_tick.h"
#include "scene/run_mode.h"
#include "scene/wait_word.h"
#include "sound/movie_player.h"
#include "sound/sound_request.h"
#include "sound/sound_system.h"

namespace {

constexpr std::uint32_t kPace = 1;

// Work the frame step does at every pass while it lasts.
bool SomethingMoves(const SceneState& s) {
  // A page shown at once, or skipping, runs on at the pace.
  if (s.m_pfnFrameHook != &RunWaitStates || !PlayerReadsAtPace()) return true;
  for (const PendingOp& op : s.m_Ops)
    if (op.code != 0) return true;
  if (AviDeviceId() != 0) return true;
  // Drawn but not yet presented (the scaled view presents at the step's end).
  if (const CDrawRect* acc = GetDrawRect(); acc && acc->m_bValid) return true;
  const CSoundSystem* snd = GetSoundSystem();
  return snd && snd->HasDeferredBoxes();
}

}  // namespace

// The one reader of the wait word here: which waits let the loop sleep.
std::uint32_t MsUntilNextWork(std::uint32_t now, std::uint32_t lastRenderTick) {
  const SceneState& s = Scene();
  if (s.m_bStepReady != 1 || SomethingMoves(s)) return kPace;
  std::uint32_t due = kLongestWaitMs;
  const std::uint32_t state = CurrentWait();
  switch (state) {
    case PND_TIMER:
      due = std::min(due, MsToTimedWaitEnd(now));
      break;
    case PND_PAUSE:
    case PND_PROMPT_PAGE:
    case PND_FPROMPT:
    case PND_SLCT:
    case PND_BUTTON:
    case PND_BACKLOG:
      break;
    default:
      // The script runs, the text comes, an operation, a movie or a fade
      // is waited for.
      return kPace;
  }
  const bool clickWait = AtClickWait();
  if (clickWait && s.m_Auto.enabled == 1) {
    // Auto mode waits for the voice to end by looking at every step.
    if (s.m_Auto.advanceAtOnce == 1 || (s.m_pHost && s.m_pHost->IsVoicePlaying())) return kPace;
    due = std::min(due, MsToAutoDeadline(now));
  }
  if (SceneMovesEachTick() || SoundFadesMoving() || (clickWait && ClickWaitCursorShown(state == PND_FPROMPT))) {
    const std::uint32_t gone = now - lastRenderTick;
    due = std::min(due, gone >= kRenderTickMs ? 0 : kRenderTickMs - gone);
  }
  return std::max(due, kPace);
}
