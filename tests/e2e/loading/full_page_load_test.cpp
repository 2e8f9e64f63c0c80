// Loading in the sample game's window, in a START of the test's own (the
// story and the window's reading in tests/e2e/pages/long_speech.h): a
// quick save taken at the full page of a speech too long for the rows left
// loads into the same wait, with the same window and backlog, and the rest
// of the line on the next click, as it came before the save; a voice given
// by `cvon` to a line of the saved page stays that line's in the backlog;
// auto mode gives the loaded rest of such a speech the reading time of the
// characters it shows, not of the whole speech the page keeps.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/pages/long_speech.h"

namespace {

using kvtest::LongSpeech;
using kvtest::Picture;
using kvtest::Rect;

TEST_F(LongSpeech, AQuickSaveAtTheFullPageLoadsIntoTheSameWait) {
  Start(Speeches());
  Picture first, rest, loaded, loadedRest, log, loadedLog;
  std::vector<Rect> cursors, restCursors;
  auto lookAtBacklog = [this](const std::string& what, Picture* out) {
    Do("open the backlog " + what, [this] { return MidLineWait(); }, [this] {
      Move(kRest);
      fake.InjectWheel(1);
    });
    Look("the backlog " + what, [this] { return State() == PND_BACKLOG; }, out);
    Do("close it", [] { return true; }, [this] { RightClick(kRest); });
  };
  ClickOn("past ソラ's line", WaitOn("みじかい"));
  Look("the full page", [this] { return MidLineWait(); }, &first, &cursors);
  lookAtBacklog("before the save", &log);
  auto at = std::make_shared<pl::Point>();
  DoSettled("quick save", [this, at] { return MidLineWait() && WindowButton("quicksave", at.get()); },
            [this, at] { Click(*at); });
  DoSettled("saved", [this] { return MidLineWait(); }, {}, 30);
  ClickOn("on to the rest", [this] { return MidLineWait(); });
  Look("the rest", WaitOn("ミナのつづき"), &rest, &restCursors);
  ClickOn("on to ミナ's page", WaitOn("ミナのつづき"));
  DoSettled("quick load", [this, at] { return ClickWait() && PageHas("ミナだけ") && WindowButton("quickload", at.get()); },
            [this, at] { Click(*at); });
  AnswerYes("the quick load's question");
  Look("the loaded full page", [this] { return MidLineWait(); }, &loaded);
  lookAtBacklog("after the load", &loadedLog);
  ClickOn("on to the rest after the load", [this] { return MidLineWait(); });
  Look("the rest after the load", WaitOn("ミナのつづき"), &loadedRest);
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  ASSERT_GT(RowInk(first, 4, kRowX), 100);
  EXPECT_EQ(Differ(loaded, first, kWindowArea, cursors), 0) << "the loaded wait is not the full page as it was";
  // The backlog holds the page's lines, the one being read whole.
  const Rect lines{40, 60, 850, 530};
  ASSERT_GT(log.Lit(lines), 100);
  EXPECT_EQ(Differ(loadedLog, log, lines), 0) << "the backlog after the load is not as before the save";
  ASSERT_GT(RowInk(rest, 1, kRowX), 100);
  EXPECT_EQ(Differ(loadedRest, rest, kWindowArea, restCursors), 0)
      << "the click after the load does not bring the rest of the line as before";
}

// A voice given by `cvon` to a line of the saved page is still that line's
// in the backlog after the load: the backlog page looks as it did before
// the save (the voiced lines in their own colour), and a click on the line
// plays its voice.
TEST_F(LongSpeech, ACvonVoiceOfTheLoadedPageStaysInTheBacklog) {
  Start({"cv(\"mwd\")", "cvon(\"sor001\")", "[ソラ]「ソラのこえ。」", "[ミナ]「\\C005ミナのこえ。」", "",
         "[ミナ]「つぎのページ。」", ""});
  Picture logBefore, logAfter;
  std::size_t heardBefore = 0;
  auto at = std::make_shared<pl::Point>();
  auto lookAtBacklog = [this](const std::string& what, Picture* out) {
    Do("open the backlog " + what, WaitOn("ミナのこえ"), [this] {
      Move(kRest);
      fake.InjectWheel(1);
    });
    Look("the backlog " + what, [this] { return State() == PND_BACKLOG; }, out);
  };
  ClickOn("past ソラ's line", WaitOn("ソラのこえ"));
  lookAtBacklog("before the save", &logBefore);
  Do("close it", [] { return true; }, [this] { RightClick(kRest); });
  DoSettled("quick save", [this, at] { return WaitOn("ミナのこえ")() && WindowButton("quicksave", at.get()); },
            [this, at] { Click(*at); });
  DoSettled("saved", WaitOn("ミナのこえ"), {}, 30);
  ClickOn("on to the next page", WaitOn("ミナのこえ"));
  DoSettled("quick load", [this, at] { return WaitOn("つぎのページ")() && WindowButton("quickload", at.get()); },
            [this, at] { Click(*at); });
  AnswerYes("the quick load's question");
  DoSettled("the loaded page", WaitOn("ミナのこえ"), {}, 30);
  lookAtBacklog("after the load", &logAfter);
  // ソラ's record: the first of the page, its name on the history window's
  // first text row and its text on the next.
  Do("click ソラ's line", [] { return true; }, [this, &heardBefore] {
    heardBefore = heard[2].size();
    Click({200, 76 + 40});
  });
  DoSettled("its voice", [this] { return State() == PND_BACKLOG; }, {}, 30);
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  const Rect lines{40, 60, 850, 530};
  int voiced = 0;
  for (int y = lines.y; y < lines.y + lines.h; ++y)
    for (int x = lines.x; x < lines.x + lines.w; ++x) voiced += kvtest::NearColour(logBefore.At(x, y), 0x00FF00, 40) ? 1 : 0;
  ASSERT_GT(voiced, 200) << "the backlog before the save shows no voiced line";
  EXPECT_EQ(Differ(logAfter, logBefore, lines), 0) << "the backlog after the load is not as before the save";
  bool played = false;
  for (std::size_t i = heardBefore; i < heard[2].size(); ++i) played = played || heard[2][i].find("sor001") != std::string::npos;
  EXPECT_TRUE(played) << "a click on ソラ's line after the load did not play its voice; heard: " << HeardList(2);
}

// The rest of a speech that ran past a full page, quick saved at its line
// end and loaded again: auto mode goes on after the reading time of the
// characters that page shows (the part shown on the page before is kept
// with it, but is not read again).
TEST_F(LongSpeech, AutoModeReadsALoadedRestOfASpeechForItsOwnCharacters) {
  // 「, 133 kana, then おわりながいつづき。」: 145 characters. The rows
  // under the name's row take 4 x 34 of them; the last 9 (りながいつづき。」)
  // are the rest on a page of its own.
  Start({"[ミナ]「" + Long(7) + "おわりながいつづき。」", "", "[ソラ]「つぎのページ。」", ""});
  constexpr std::uint32_t kRestChars = 145 - 4 * 34;
  // The factory auto-mode settings: 50 ms a character and one second more;
  // and a render tick of slack on the virtual clock.
  constexpr std::uint32_t kReadingMs = kRestChars * 50 + 1000, kTickMs = 40;
  auto now = [this] { return fake.manualClock().TickMs(); };
  // The load puts the page back at some pump while the question's key is
  // being released: each pump is watched for it.
  bool loading = false;
  std::uint32_t loadedAt = 0, wentOnAt = 0;
  auto drive = fake.onPump;
  fake.onPump = [&, drive](int count) {
    if (loading && loadedAt == 0 && PageHas("ながいつづき")) loadedAt = now();
    drive(count);
  };
  ClickOn("on to the rest", [this] { return MidLineWait(); });
  QuickSaveAt("the rest's line end", WaitOn("ながいつづき"));
  DoSettled("saved", WaitOn("ながいつづき"), {}, 30);
  ClickOn("on to the next page", WaitOn("ながいつづき"));
  QuickLoadAt("the next page", WaitOn("つぎのページ"), [&] { loading = true; });
  auto at = std::make_shared<pl::Point>();
  Do("AUTO on at the loaded page", [this, at] { return WaitOn("ながいつづき")() && WindowButton("automode", at.get()); },
     [this, at] { Click(*at); });
  Do("the click on AUTO is over", [this] { return releaseAt < 0; }, [this] { Move(kRest); });
  Do("auto mode goes on", [this] { return !WaitOn("ながいつづき")(); }, [&] { wentOnAt = now(); });
  Play();
  ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  ASSERT_GT(loadedAt, 0u);
  EXPECT_GE(wentOnAt - loadedAt, kReadingMs - kTickMs) << "the loaded page was read for less than its characters take";
  EXPECT_LE(wentOnAt - loadedAt, kReadingMs + 2 * kTickMs) << "the loaded page was read for more than its characters take";
}

}  // namespace
