// The ending list opened while a voice speaks, over a story of the test's
// own in the staged sample game: Mina stands with her mouth at rest, her
// voice starts (her mouth moves with it) and the list opens at once. The
// list stops the voice; once it is closed the voice channel is idle and
// Mina's mouth is at rest again, as it was before the voice: it does not go
// on moving with no voice.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/play_driver.h"

namespace {

using kvtest::Picture;

// Where the pointer rests: on no row of the list.
constexpr pl::Point kRest{1000, 590};

struct EndingListVoice : kvtest::PlayDriver {
  void WriteStory() {
    const std::string story =
        "::START\r\n\r\nvar(%shown)\r\nvar(%back)\r\nspr(3)\r\nbgon(\"bg01\",0,0)\r\n"
        "chon(1,\"T1mina\",CENTER,80,0,0)\r\n%shown=1\r\nwait(3000)\r\ncvon(\"mwd001\")\r\nwait(300)\r\nfloat(6)\r\n"
        "%back=1\r\nvar(%idle)\r\n^wh(%idle==0)\r\nwait(1000)\r\n^endw\r\n::END\r\n";
    ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", story));
  }
};

TEST_F(EndingListVoice, TheVoiceStopsAndTheMouthRestsAfterTheList) {
  WriteStory();
  Picture before;
  std::string voiceInList, voiceAfter;
  int unlikeBefore = 0;
  Do("the story", [this] { return Engine() && !ScreenOpen() && Var("shown") == 1; }, [this] { Move(kRest); }, 60000);
  DoSettled("the story at rest", [this] { return !ScreenOpen() && Var("shown") == 1; }, [&] { before = Presented(); },
            30);
  Do("the list",
     [this] {
       return ScreenOpen() && fake.pumps % 8 == 0 && ShowsBitmap(Presented(), "endm_bk.bmp", {600, 500, 400, 90}) > 0.9;
     },
     [&] {
       voiceInList = ChannelName(2);
       RightClick();
     });
  DoSettled("back in the story", [this] { return !ScreenOpen() && Var("back") == 1; },
            [&] { voiceAfter = ChannelName(2); }, 60);
  // A second of frames after the list: the picture stays the story's at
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
  EXPECT_EQ(voiceInList.rfind("mwd001", 0), 0u) << "the voice did not speak when the list opened: " << voiceInList;
  EXPECT_EQ(voiceAfter, "") << "the voice went on after the list";
  EXPECT_EQ(unlikeBefore, 0) << "the mouth went on moving after the list";
}

}  // namespace
