// Pages the sample game's window meets where its own story does not go
// (the story and the window's reading in tests/e2e/pages/long_speech.h):
// - a speech longer than the rows left waits for a click mid-line; the
//   rest comes on a page of its own, under the plate of the line's own
//   speaker (the plate of a page known to be that speaker's);
// - that wait keeps its page through hiding and showing the window,
//   through the backlog view and the settings screen;
// - a page that opens without a name has no plate over its top row, before
//   and after a redraw, and a speaker after it starts a page of its own;
// - a choice list that does not fit the rows left starts a page of its own
//   inside the window, and its choices can be taken;
// - the line before a choice is in the read colour on the second pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/pages/long_speech.h"

namespace {

using kvtest::LongSpeech;
using kvtest::Picture;
using kvtest::Rect;

TEST_F(LongSpeech, TheRestComesUnderTheSpeakersPlateAndTheWaitKeepsItsPage) {
  Start(Speeches());
  Picture sora, first, hiddenAndShown, afterLog, afterSettings, rest, mina, firstRest;
  std::vector<Rect> cursors;
  Look("ソラ's line", WaitOn("みじかい"), &sora);
  ClickOn("past ソラ's line", WaitOn("みじかい"));
  Look("the full page under ソラ and ミナ", [this] { return MidLineWait(); }, &first, &cursors);
  Do("hide the window", [] { return true; }, [this] { RightClick(kRest); });
  DoSettled("hidden", [this] { return State() == PND_PROMPT_PAGE; }, [this] { RightClick(kRest); }, 20);
  Look("shown again", [this] { return MidLineWait(); }, &hiddenAndShown);
  Do("open the backlog", [] { return true; }, [this] { fake.InjectWheel(1); });
  DoSettled("the backlog", [this] { return State() == PND_BACKLOG; }, [this] { RightClick(kRest); }, 20);
  Look("the backlog closed", [this] { return MidLineWait(); }, &afterLog);
  auto config = std::make_shared<pl::Point>();
  DoSettled("open the settings", [this, config] { return MidLineWait() && WindowButton("config", config.get()); },
            [this, config] { Click(*config); });
  DoSettled("the settings", [this] { return ScreenOpen(); }, [this] { RightClick(kRest); }, 30);
  Look("the settings closed", [this] { return MidLineWait(); }, &afterSettings);
  ClickOn("on to the rest", [this] { return MidLineWait(); });
  Look("the rest of ミナ's line", WaitOn("ミナのつづき"), &rest);
  ClickOn("on to ミナ's page", WaitOn("ミナのつづき"));
  Look("ミナ's own page", WaitOn("ミナだけ"), &mina);
  ClickOn("on to the long first speech", WaitOn("ミナだけ"));
  ClickOn("the long first speech, full", [this] { return MidLineWait(); });
  Look("the rest of the long first speech", WaitOn("ながいつづき"), &firstRest);
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";

  // The full page: ソラ's line in row 1, ミナ's from row 3 to the last.
  for (int r = 0; r < kRows; ++r) {
    const bool wanted = r == 1 || r == 3 || r == 4;
    EXPECT_EQ(RowInk(first, r, RowFrom(r)) > 100, wanted) << "row " << r << " of the full page";
  }
  EXPECT_EQ(Differ(first, hiddenAndShown, kWindowArea, cursors), 0)
      << "hiding and showing the window at the full page changed it";
  EXPECT_EQ(Differ(first, afterLog, kWindowArea, cursors), 0) << "the backlog view changed the full page";
  EXPECT_EQ(Differ(first, afterSettings, kWindowArea, cursors), 0) << "the settings screen changed the full page";
  // The rest: alone in row 1, under ミナ's plate.
  ASSERT_GT(Differ(sora, mina, kPlate), 50) << "the plates of ソラ and ミナ are not told apart";
  for (const auto& [what, pic] : {std::pair<const char*, const Picture*>{"after ソラ", &rest}, {"as the page's first", &firstRest}}) {
    SCOPED_TRACE(what);
    EXPECT_EQ(Differ(*pic, mina, kPlate), 0) << "the plate over the rest of ミナ's speech is not ミナ's";
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(RowInk(*pic, r, RowFrom(r)) > 100, r == 1) << "row " << r << " of the rest";
  }
}

TEST_F(LongSpeech, APageWithoutANameHasNoPlate) {
  Start({"はじめは語り。", "[ミナ]「そのあとミナ。」", "", "[ミナ]「ミナだけのページ。」", ""});
  Picture narration, shownAgain, after, mina;
  std::vector<Rect> cursors;
  Look("the narration", WaitOn("はじめは語り"), &narration, &cursors);
  Do("hide the window", [] { return true; }, [this] { RightClick(kRest); });
  DoSettled("hidden", [this] { return State() == PND_PROMPT_PAGE; }, [this] { RightClick(kRest); }, 20);
  Look("shown again", WaitOn("はじめは語り"), &shownAgain);
  ClickOn("on to ミナ", WaitOn("はじめは語り"));
  Look("ミナ after the narration", WaitOn("そのあとミナ"), &after);
  ClickOn("on to ミナ's page", WaitOn("そのあとミナ"));
  Look("ミナ's own page", WaitOn("ミナだけ"), &mina);
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  // Over the window the scene is black: no plate stands there.
  const Rect abovePlate{kPlate.x, kPlate.y, kPlate.w, kWinY - kPlate.y};
  EXPECT_EQ(narration.Lit(abovePlate, 1), 0) << "a plate stands over a page without a name";
  // The narration in the top row, under where the plate would stand too.
  EXPECT_GT(RowInk(narration, 0, kRowX), 100);
  EXPECT_EQ(Differ(narration, shownAgain, kWindowArea, cursors), 0) << "the page without a name changed on a redraw";
  // The speaker after it: a page of its own with ミナ's plate.
  EXPECT_EQ(RowInk(after, 0, RowFrom(0)), 0) << "the narration is still beside ミナ's plate";
  EXPECT_GT(RowInk(after, 1, kRowX), 100);
  EXPECT_EQ(Differ(after, mina, kPlate), 0) << "the plate over ミナ's line is not ミナ's";
}

TEST_F(LongSpeech, AChoiceListThatDoesNotFitStartsAPageOfItsOwn) {
  Start({"[ソラ]「" + Long(5) + "」", "/いちばん/にばん//", "%pick=%reg", "[ミナ]「えらんだ。」", ""});
  Picture choosing;
  ClickOn("past the speech", WaitOn("あいう"));
  Look("the choices", [this] { return Choosing(); }, &choosing);
  Choose("the second choice", 1);
  std::int32_t pick = -1;
  Do("the line after the choice", WaitOn("えらんだ"), [this, &pick] { pick = Var("pick"); });
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  // The two choices in rows 1 and 2 of a page of their own, nothing of the
  // speech left, nothing below the window.
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(RowInk(choosing, r, RowFrom(r)) > 50, r == 1 || r == 2) << "row " << r;
  EXPECT_EQ(choosing.Lit({0, kWinY + 170, kvtest::kScreenW, kvtest::kScreenH - kWinY - 170}, 1), 0)
      << "something lies below the window";
  EXPECT_EQ(pick, 1) << "the second choice was not taken";
}

// The line before a choice, on the second pass, is in the read colour as
// any other line, also when the window is drawn again at the choice (as
// an animated scene draws it on every tick); on the first pass it is not.
TEST_F(LongSpeech, TheLineBeforeAChoiceIsReadOnTheSecondPass) {
  Start({"%round=0", "^wh(%round<2)", "[ソラ]「まえのぎょう。」", "/いく/いかない//", "%round=%round+1", "^endw",
         "[ミナ]「おわり。」", ""},
        true);
  Picture pass[2];
  for (int i = 0; i < 2; ++i) {
    ClickOn("past the line before the choice", WaitOn("まえのぎょう"));
    Look("the choice", [this] { return Choosing(); }, &pass[i]);
    Do("hide the window", [] { return true; }, [this] { RightClick(kRest); });
    DoSettled("hidden", [this] { return Choosing(); }, [this] { RightClick(kRest); }, 20);
    Look("the choice, shown again", [this] { return Choosing(); }, &pass[i]);
    Choose("the first choice", 0);
  }
  Do("the end", WaitOn("おわり"));
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  EXPECT_GT(RowInk(pass[0], 1, kRowX), 100) << "the line is not shown on the first pass";
  EXPECT_EQ(ReadInk(pass[0], 1, kRowX), 0) << "the line is in the read colour on its first pass";
  EXPECT_GT(ReadInk(pass[1], 1, kRowX), 100) << "the line is not in the read colour on its second pass";
}

}  // namespace
