// Ctrl held through the sample's chapter 3 movie, which the script shows
// with skipping disabled (`skipdisable` before it, `skipenable` after it).
// The player presses Ctrl at the line before the movie and never lets go:
// the story skips on to the movie, the movie plays through, and after it
// the story skips on again, past the lines that follow, without a click.
// Once Ctrl is let go, the story stops at its next wait.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "tests/e2e/chapter_start.h"
#include "tests/e2e/play_driver.h"

namespace {

struct SkipKeyOverMovie : kvtest::PlayDriver {};

TEST_F(SkipKeyOverMovie, CtrlHeldAcrossTheMovieSkipsOnAfterIt) {
  // Skipping passes unread lines too, as a player may set it.
  CSettings settings = FactorySettings();
  settings.m_bSkipReadOnly = 0;
  WriteSettings(settings);
  ASSERT_TRUE(kvtest::StartAtChapter(folder, "CH3"));
  ReadToPage("the line before the movie", "これを見せたかった");
  Do("Ctrl down", [this] { return ClickWait(); }, [this] { fake.InjectKey(pl::DIK_LCONTROL, true); });
  Do("the movie", [this] { return MovieShown(); }, {}, 6000);
  Do("the movie's end", [this] { return !MovieShown(); }, {}, 20000);
  // The page after the movie's two lines comes while Ctrl is still held,
  // with no click.
  Do("skipping past the lines after the movie", [this] { return PageHas("星占い"); }, {}, 3000);
  Do("Ctrl up", [] { return true; }, [this] { fake.InjectKey(pl::DIK_LCONTROL, false); });
  DoSettled("the story stops again", [this] { return ClickWait() || Choosing(); }, {}, 30, 6000);
  Play();
  fake.InjectKey(pl::DIK_LCONTROL, false);
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
}

}  // namespace
