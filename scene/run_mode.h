// The run mode: whether the player reads (normal, the rest of the page at
// once), or the story runs past (Ctrl held, skip mode), and whether the
// script has disabled skipping. Every change of the mode goes through the
// words below, so that skipping disabled by the script outlasts every page,
// line and click until the script enables it again. Main thread only.
#pragma once
#include <cstdint>

enum : std::int32_t {
  RUN_NOSKIP = 0,     // skipping disabled
  RUN_NORMAL = 1,
  RUN_PAGE = 2,       // the rest of the page at once
  RUN_SKIPHELD = 4,   // skipping while Ctrl is held
  RUN_SKIP = 8,       // skip mode on
};

// --- what the mode says
// Ctrl held or skip mode: timed waits and transitions end at once, clicks
// act only on choices and buttons.
bool IsSkipping();
// The script has not disabled skipping.
bool SkipAllowed();
// The player reads the text (not skipping): voices play, page ends wait.
bool PlayerReads();
// The player reads at the text's own pace: one character at a time, and a
// `pause` waits for its click.
bool PlayerReadsAtPace();
// The player reads each line as it comes: not skipping, at a text speed
// that stops at a line's end (below 4). Voices play, a line end and a full
// page wait for the click.
bool PlayerReadsEachLine(std::int32_t textSpeed);

// --- changes
// The writers that take the mode back to normal differ only in the modes
// they end (x: that mode becomes RUN_NORMAL; -: it stays):
//
//   writer                   NOSKIP  PAGE  SKIPHELD  SKIP
//   ResetRunMode               x      x       x       x
//   SetSkipEnabled(true)       x*     x       x*      x
//   EndFastRun                 -      x       x       x
//   EndFastRunKeepingCtrl      -      x       -       x
//   StopSkipping               -      -       x       x
//   EndPageAtOnce              -      x       -       -
//   ReleaseHeldSkip            -      -       x       -
//   EndSkipMode                -      -       -       x
//
// * while Ctrl is held, these become (or stay) SKIPHELD instead.
//
// Normal reading, as a start and the return to the title leave it.
void ResetRunMode();
// `skipenable` and `skipdisable`.
void SetSkipEnabled(bool on);
// The rest of the page at once (a click while the text comes, or the
// text speed that shows a page whole); nothing while skipping is disabled.
void ShowRestOfPage();
// The page shown at once has come to its end: reading goes on at pace.
void EndPageAtOnce();
// A line, a page or a wait is over: back to normal reading, keeping
// skipping disabled.
void EndFastRun();
// As EndFastRun, but Ctrl still held keeps skipping.
void EndFastRunKeepingCtrl();
// Ctrl pressed: skipping while it is held, unless disabled. True when it
// began.
bool HoldSkip();
// Ctrl released: the held skip ends.
void ReleaseHeldSkip();
// Skip mode switched on (the caller has checked SkipAllowed).
void StartSkipMode();
// Skip mode switched off; true when it was on.
bool EndSkipMode();
// Any skipping stops (unread text, a hidden window): normal reading.
void StopSkipping();
