// A screen opened while a voice speaks, over a story of the test's own in
// the staged sample game: Mina stands with her mouth at rest, her voice
// starts (her mouth moves with it) and the screen opens at once. The ending
// list, the CG gallery, the music room and the settings screen each stop
// the voice; once the screen is closed (a right click) the voice channel is
// idle and the story's picture is back as it was before the voice, Mina's
// mouth at rest: it does not go on moving with no voice.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "tests/e2e/play_driver.h"

namespace {

using kvtest::Picture;

// Where the pointer rests: on no row of the list.
constexpr pl::Point kRest{1000, 590};

struct ScreenCase {
  const char* name;
  int screen;              // the float command's screen number
  const char* background;  // the screen's background picture
  kvtest::Rect free;       // where it shows
  double share;            // of the places sampled there, at least
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

struct ScreenOverVoice : kvtest::PlayDriver, ::testing::WithParamInterface<ScreenCase> {
  void WriteStory(int screen) {
    const std::string story =
        "::START\r\n\r\nvar(%shown)\r\nvar(%back)\r\nspr(3)\r\nbgon(\"bg01\",0,0)\r\n"
        "chon(1,\"T1mina\",CENTER,80,0,0)\r\n%shown=1\r\nwait(3000)\r\ncvon(\"mwd001\")\r\nwait(300)\r\nfloat(" +
        std::to_string(screen) + ")\r\n%back=1\r\nvar(%idle)\r\n^wh(%idle==0)\r\nwait(1000)\r\n^endw\r\n::END\r\n";
    ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", story));
  }
};

TEST_P(ScreenOverVoice, TheVoiceStopsAndTheMouthRestsAfterTheScreen) {
  const ScreenCase& c = GetParam();
  WriteStory(c.screen);
  Picture before;
  std::string voiceInList, voiceAfter;
  int unlikeBefore = 0;
  Do("the story", [this] { return Engine() && !ScreenOpen() && Var("shown") == 1; }, [this] { Move(kRest); }, 60000);
  DoSettled("the story at rest", [this] { return !ScreenOpen() && Var("shown") == 1; }, [&] { before = Presented(); },
            30);
  Do("the screen",
     [&] { return ScreenOpen() && fake.pumps % 8 == 0 && ShowsBitmap(Presented(), c.background, c.free) > c.share; },
     [&] {
       voiceInList = ChannelName(2);
       RightClick();
     });
  DoSettled("back in the story", [this] { return !ScreenOpen() && Var("back") == 1; },
            [&] { voiceAfter = ChannelName(2); }, 60);
  // A second of frames after the screen: the picture stays the story's at
  // rest.
  auto samples = std::make_shared<int>(0);
  Do("watch", [&, samples] {
    if (fake.pumps % 10 != 0) return false;
    const Picture now = Presented();
    unlikeBefore += now.Differs(before, kvtest::kWholeScreen) > 0 ? 1 : 0;
    return ++*samples == 100;
  });
  Play();
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  ASSERT_FALSE(before.Empty());
  EXPECT_EQ(voiceInList.rfind("mwd001", 0), 0u) << "the voice did not speak when the screen opened: " << voiceInList;
  EXPECT_EQ(voiceAfter, "") << "the voice went on after the screen";
  EXPECT_EQ(unlikeBefore, 0) << "the mouth went on moving after the screen, or its picture stayed";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenOverVoice,
    ::testing::Values(ScreenCase{"EndingList", 6, "endm_bk.bmp", {600, 500, 400, 90}, 0.9},
                      ScreenCase{"Pictures", 3, "cgm_bk0.bmp", {840, 100, 170, 340}, 0.9},
                      ScreenCase{"Music", 5, "bgmm_bk.bmp", kvtest::kWholeScreen, 0.5},
                      ScreenCase{"Settings", 9, "cfm_bk0.bmp", kvtest::kWholeScreen, 0.9}),
    [](const ::testing::TestParamInfo<ScreenCase>& i) { return std::string(i.param.name); });

}  // namespace
