// When the main loop has its next piece of work: it sleeps on the
// platform's event wait until then instead of waking every millisecond.
#pragma once
#include <cstdint>

// The render tick's period: the frame step draws the scene's ticks (fades,
// animations, the click-wait cursor) at most this often.
inline constexpr std::uint32_t kRenderTickMs = 33;

// How long the loop may wait for an event before its next pass, in ms, at
// `now`, with the last render tick at `lastRenderTick`: 1 (the loop's own
// pace) while anything moves or the next frame step only turns its toggle;
// otherwise until the first of the timed wait's end, auto mode's deadline
// and the next render tick that has something to draw, at most
// kLongestWaitMs. Events and posted messages (a sound's end, a cursor
// move of the glide) end the wait sooner.
std::uint32_t MsUntilNextWork(std::uint32_t now, std::uint32_t lastRenderTick);

// A quit signal posts nothing: the loop looks at least this often.
inline constexpr std::uint32_t kLongestWaitMs = 250;
