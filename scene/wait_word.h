// The wait word: what the script waits for. One wait is in force at a time
// and the interpreter runs a line only while there is none. Every wait is
// begun and ended through the words below, each end saying what it ends, so
// that an end never takes away a wait that is not its own (above all the
// backlog view, which lies over the wait it saved). Main thread only.
#pragma once
#include <cstdint>

enum : std::uint32_t {
  PND_OPERATION = 0x1,        // a screen operation runs, or a sound effect the script waits for
  PND_TIMER = 0x2,            // `wait`
  PND_PAUSE = 0x4,            // `pause`: any click
  PND_PROMPT_PAGE = 0x8,      // a click wait inside a page
  PND_FPROMPT = 0x10,         // a click wait at a page's end
  PND_SLCT = 0x20,            // a choice list is shown
  PND_BUTTON = 0x40,          // the script's buttons
  PND_TYPING = 0x80,          // a text line is being revealed
  PND_MOVIE = 0x1000,         // a movie plays, or the return to the title is under way
  PND_FADE = 0x2000,          // a music or ambience fade-out
  PND_BACKLOG = 0x80000000u,  // the backlog view, laid over the wait it saved
};

// --- readers
// The wait in force, for the handlers that act by wait.
std::uint32_t CurrentWait();
// No wait: the script runs.
bool NothingPending();
// A click wait inside or at the end of a page.
bool AtClickWait();
// A click wait or a choice list: the waits the player reads a page in.
bool AtClickWaitOrChoice();
bool AtChoice();
bool BacklogOpen();
// The wait a saved game keeps: behind the backlog view, the one the view
// saved when it opened.
std::uint32_t WaitToSave(std::uint32_t backlogSaved);

// --- beginnings
// The script waits for `wait` from now on, whatever was in force.
void BeginWait(std::uint32_t wait);
// A reveal that reaches its click wait behind the open backlog view leaves
// the view in force (leaving it puts back the wait it saved).
void BeginWaitUnlessBacklog(std::uint32_t wait);
// `wait`: `length` ms from the tick `start`.
void BeginTimedWait(std::uint32_t start, std::uint32_t length);
// The backlog view opens over the wait in force, which is handed back to be
// put in force again when the view closes (LeaveBacklogWait).
std::uint32_t OpenBacklogWait();
void LeaveBacklogWait(std::uint32_t saved);
// A loaded game's wait comes back once its picture is in.
void RestoreSavedWait(std::uint32_t wait);

// --- ends
// The wait in force ends; the open backlog view stays.
void EndWait();
// The timed wait's time is up (or skipping passes it).
void EndTimedWait();
// A screen operation or a waited sound effect is over; the open backlog
// view stays.
void EndOperationWait();
// A page clear is over: it ends the page end's wait (or the reveal that
// ran into the page end while skipping); a wait that a later line began
// while the clear waited for its tick (a choice list, `wait`, `pause`, the
// script's buttons) is not the clear's to end.
void EndPageClearWait();
// A click inside the page: the reveal goes on with the rest of its line
// when `revealGoesOn`, else the script runs on.
void EndLineClickWait(bool revealGoesOn);
// Only the fade's own wait ends: a wait that began since (or the backlog
// view over it) is not the fade's to end.
void EndFadeWait();
// Only the movie's own wait ends.
void EndMovieWait();
// A reset: no wait at all, the backlog view's included.
void ClearWait();
