// A run the player quits with the backlog view open leaves the next run of
// the program in the same process as the first: the view opens and closes
// on the wheel and the right click, and the menu's title item asks its
// question (the story in tests/e2e/pages/long_speech.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/pages/long_speech.h"

namespace {

using kvtest::LongSpeech;
using kvtest::Picture;
using kvtest::Rect;

TEST_F(LongSpeech, QuittingWithTheBacklogOpenLeavesTheNextRunAsTheFirst) {
  Start({"[ソラ]「いちばん。」", "[ミナ]「にばん。」", ""});
  Picture log[2];
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the first run" : "the second run");
    steps.clear();
    ClickOn("past ソラ's line", WaitOn("いちばん"));
    Do("open the backlog", WaitOn("にばん"), [this] {
      Move(kRest);
      fake.InjectWheel(1);
    });
    Look("the backlog", [this] { return State() == PND_BACKLOG; }, &log[run]);
    // The first run is quit with the view open.
    if (run == 1) {
      Do("close it", [] { return true; }, [this] { RightClick(kRest); });
      DoSettled("the page again", WaitOn("にばん"), [this] { fake.InjectMenuChoice(IDM_TITLE); }, 20);
      Do("the title question", [this] { return QuestionOpen(); });
      AnswerYes("the title question's yes");
    }
    Play();
    ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
    EXPECT_EQ(exitCode, 0);
  }
  // The history window with both lines, the same in both runs.
  const Rect lines{40, 60, 850, 530};
  int ink = 0;
  for (int y = lines.y; y < lines.y + lines.h; ++y)
    for (int x = lines.x; x < lines.x + lines.w; ++x) ink += White(log[0].At(x, y)) ? 1 : 0;
  ASSERT_GT(ink, 200) << "the first run's backlog shows no lines";
  EXPECT_EQ(Differ(log[1], log[0], kvtest::kWholeScreen), 0) << "the second run's backlog is not as the first's";
}

}  // namespace
