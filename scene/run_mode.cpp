#include "scene/run_mode.h"

#include "scene/pending.h"

namespace {
std::int32_t& Mode() { return Scene().m_nRunMode; }
bool& SkipKeyHeld() { return Scene().m_bSkipKeyHeld; }
}  // namespace

bool IsSkipping() { return Mode() == RUN_SKIPHELD || Mode() == RUN_SKIP; }
bool SkipAllowed() { return Mode() != RUN_NOSKIP; }
bool PlayerReads() { return Mode() == RUN_NOSKIP || Mode() == RUN_NORMAL || Mode() == RUN_PAGE; }
bool PlayerReadsAtPace() { return Mode() == RUN_NOSKIP || Mode() == RUN_NORMAL; }
bool PlayerReadsEachLine(std::int32_t textSpeed) { return PlayerReads() && textSpeed < 4; }

void ResetRunMode() { Mode() = RUN_NORMAL; }

// Ctrl held across the script's disabled stretch skips again as soon as
// the script allows it, and a held skip the script allowed all along goes
// on: the player never let go.
void SetSkipEnabled(bool on) {
  if (!on) {
    Mode() = RUN_NOSKIP;
    return;
  }
  const bool heldSkip = Mode() == RUN_NOSKIP || Mode() == RUN_SKIPHELD;
  Mode() = SkipKeyHeld() && heldSkip ? RUN_SKIPHELD : RUN_NORMAL;
}

void ShowRestOfPage() {
  if (SkipAllowed()) Mode() = RUN_PAGE;
}

void EndPageAtOnce() {
  if (Mode() == RUN_PAGE) Mode() = RUN_NORMAL;
}

void EndFastRun() {
  if (SkipAllowed()) Mode() = RUN_NORMAL;
}

void EndFastRunKeepingCtrl() {
  if (SkipAllowed() && Mode() != RUN_SKIPHELD) Mode() = RUN_NORMAL;
}

bool HoldSkip() {
  SkipKeyHeld() = true;
  if (!SkipAllowed()) return false;
  Mode() = RUN_SKIPHELD;
  return true;
}

void ReleaseHeldSkip() {
  SkipKeyHeld() = false;
  if (Mode() == RUN_SKIPHELD) Mode() = RUN_NORMAL;
}

void StartSkipMode() {
  if (SkipAllowed()) Mode() = RUN_SKIP;
}

bool EndSkipMode() {
  if (Mode() != RUN_SKIP) return false;
  Mode() = RUN_NORMAL;
  return true;
}

void StopSkipping() {
  if (IsSkipping()) Mode() = RUN_NORMAL;
}
