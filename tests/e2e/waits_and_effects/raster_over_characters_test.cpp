// The `raster` effects over the sample's chapter 3 scene (the snowy hill,
// the mist, ミナ standing with her mouth at rest and ソラ), stopped without
// their calm-down: `raster(0)` reached while Ctrl is held. Some seconds
// after the stop the scene above the window is the scene as it was before
// the effect began, not the last rippled or banded frame: loosely while the
// snow and the mist move on, and all but exactly once they are stopped and
// the star is taken off, so that nothing but the effect moves the scene.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/input.h"
#include "tests/e2e/chapter_start.h"
#include "tests/e2e/play_driver.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Picture;

struct RasterCase {
  const char* what;
  const char* start;    // the command that starts the effect
  const char* prelude;  // what the scene loses first
  double alike;         // the least share of points alike after the stop
};
void PrintTo(const RasterCase& c, std::ostream* os) { *os << c.what; }

const RasterCase kCases[] = {
    // The snow and the mist move on meanwhile.
    {"ripple", "raster(1)", "", 0.95},
    {"wave bands", "raster(2)", "", 0.95},
    // The snow and the mist stopped and the star taken off: nothing moves
    // in the scene but the effect.
    {"ripple over the still scene", "raster(1)", "fall(0)\r\nfilter(0)\r\nchoff(3)\r\n", 0.995},
    {"wave bands over the still scene", "raster(2)", "fall(0)\r\nfilter(0)\r\nchoff(3)\r\n", 0.995},
};

// The scene above the message window.
constexpr kvtest::Rect kScene{0, 0, 1024, 400};

// The share (0..1) of the rectangle's sample points where two pictures
// show about the same colour.
double Alike(const Picture& a, const Picture& b, kvtest::Rect r) {
  int same = 0, all = 0;
  for (int y = r.y; y < r.y + r.h; y += 5)
    for (int x = r.x; x < r.x + r.w; x += 5, ++all) same += kvtest::NearColour(a.At(x, y), b.At(x, y), 10) ? 1 : 0;
  return all ? static_cast<double>(same) / all : 0;
}

struct RasterOverCharacters : kvtest::PlayDriver, ::testing::WithParamInterface<RasterCase> {};

TEST_P(RasterOverCharacters, TheSceneComesBackAfterAStopWhileSkipping) {
  const RasterCase& c = GetParam();
  // After ソラ's first line: the effect for a while, its stop, and a line
  // of the test's own (not read before, so the skip stops there).
  ASSERT_TRUE(kvtest::StartAtChapter(folder, "CH3"));
  ASSERT_TRUE(kvtest::ChapterWith(folder, "CH3", "冬の丘は、はじめてだな。",
                                  std::string("var(%ready)\r\nvar(%rasterOn)\r\nvar(%rasterOff)\r\n") + c.prelude +
                                      "wait(1500)\r\n%ready=1\r\nwait(500)\r\n%rasterOn=1\r\n" + c.start +
                                      "\r\nwait(3000)\r\nraster(0)\r\n%rasterOff=1\r\n[]丘の上で。\r\n"));
  Picture before, during, after;
  ReadToPage("ソラ's first line", "冬の丘は");
  ClickOn("at rest", [this] { return ClickWait(); }, 30);
  Do("the scene before the effect", [this] { return Var("ready") == 1; }, [&] { before = Presented(); });
  Do("the effect", [this] { return Var("rasterOn") == 1; });
  Do("the effect shows",
     [&] {
       if (fake.pumps % 4 != 0) return false;
       during = Presented();
       return Alike(during, before, kScene) < 0.95;
     },
     {}, 2500);
  Pause(60);
  Do("Ctrl down", [] { return true; }, [this] { fake.InjectKey(pl::DIK_LCONTROL, true); });
  Do("the stop", [this] { return Var("rasterOff") == 1; }, {}, 3000);
  Do("the test's line", [this] { return ClickWait() && PageHas("丘の上で"); },
     [this] { fake.InjectKey(pl::DIK_LCONTROL, false); }, 3000);
  Pause(135);
  Do("a while after", [] { return true; }, [&] { after = Presented(); });
  Play();
  fake.InjectKey(pl::DIK_LCONTROL, false);
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  ASSERT_FALSE(before.Empty());
  ASSERT_FALSE(during.Empty());
  ASSERT_FALSE(after.Empty());
  // The effect was seen moving the scene; after the stop it stands again.
  EXPECT_LT(Alike(during, before, kScene), 0.95) << "the effect did not show";
  EXPECT_GT(Alike(after, before, kScene), c.alike) << "the moved scene stayed after the stop";
}

INSTANTIATE_TEST_SUITE_P(Kinds, RasterOverCharacters, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return kvtest::CaseName(info.param.what); });

}  // namespace
