// A screen of the staged sample game that fails after it has drawn: the
// gallery's second tab has a list that is broken (a few bytes, too short
// for its counts). A story of the test's own shows a scene and opens the
// gallery from it; the gallery's first page is shown, the second tab is
// chosen, the list cannot be read, the box tells so and the screen ends.
// The window then shows the story's scene again exactly as it was
// presented before the screen opened, not the screen's last frame. The
// story holds a result of its own in "reg" before it opens the screen (as
// the title does with the index of the button that opened it): a failed
// replay gallery gives the cancel result, -1, so that the story does not
// take the old number for a chosen scene; the CG gallery leaves "reg" alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/text.h"
#include "tests/e2e/play_driver.h"

namespace {

using kvtest::Picture;

// Where the pointer rests while a picture is taken: on no control of the
// title or of the galleries.
constexpr pl::Point kRest{1000, 20};
// The galleries' second tab, at its centre.
constexpr pl::Point kSecondTab{94, 164 + 44};
// Right of the galleries' thumbnail panel: their page background only.
constexpr kvtest::Rect kAlbumFree{840, 100, 170, 340};

struct FailCase {
  const char* name;
  int screen;              // the float command's screen number
  const char* list;        // the second tab's list, written broken
  const char* background;  // the page background of the first tab
  const char* box;         // what the failure tells (UTF-8)
  int regAfter;            // "reg" after the screen, 3 before it
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

struct FailedScreen : kvtest::PlayDriver, ::testing::WithParamInterface<FailCase> {
  // The story: a scene, a while to look at it, "reg" set to 3, then the
  // screen, what "reg" holds after it, then nothing more.
  void WriteStory(int screen) {
    const std::string story = "::START\r\n\r\nvar(%shown)\r\nvar(%back)\r\nvar(%after)\r\nspr(3)\r\nbgon(\"bg01\",0,0)\r\n%shown=1\r\nwait(4000)\r\n%reg=3\r\nfloat(" +
                              std::to_string(screen) + ")\r\n%after=%reg\r\n%back=1\r\nvar(%idle)\r\n^wh(%idle==0)\r\nwait(1000)\r\n^endw\r\n::END\r\n";
    ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", story));
  }
  bool StoryShown() { return Engine() && !ScreenOpen() && Var("shown") == 1; }
};

TEST_P(FailedScreen, TheStoryIsPresentedAgain) {
  const FailCase& c = GetParam();
  ASSERT_TRUE(kvtest::WriteFile(folder / c.list, "bad"));
  Picture before, onScreen, after;
  std::int32_t regAfter = -999;
  WriteStory(c.screen);
  Do("the story", [this] { return StoryShown(); }, [this] { Move(kRest); }, 60000);
  DoSettled("the story at rest", [this] { return StoryShown(); }, [&] { before = Presented(); }, 30);
  Do("the screen's first page",
     [&] {
       if (!ScreenOpen() || fake.pumps % 8 != 0) return false;
       onScreen = Presented();
       return ShowsBitmap(onScreen, c.background, kAlbumFree) > 0.95;
     });
  Pause(30);
  Do("the second tab", [] { return true; }, [this] { Click(kSecondTab); });
  Do("the screen ended", [this] { return !ScreenOpen(); }, [this] { Move(kRest); }, 3000);
  DoSettled("the story again", [this] { return !ScreenOpen() && Var("back") == 1; },
            [&] {
              after = Presented();
              regAfter = Var("after");
            },
            60, 3000);
  Play();
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  bool told = false;
  for (const pl::RecordedBox& b : fake.boxes) told = told || kvtest::Utf8(b.text) == c.box;
  EXPECT_TRUE(told) << kvtest::Texts(fake.boxes);
  ASSERT_FALSE(before.Empty());
  ASSERT_FALSE(after.Empty());
  // The screen was on the window; then the story's scene is, as before.
  EXPECT_GT(onScreen.Differs(before, kvtest::kWholeScreen), 1000);
  EXPECT_EQ(after.Differs(before, kvtest::kWholeScreen), 0) << "the screen's last frame stayed on the window";
  EXPECT_EQ(regAfter, c.regAfter);
}

// The first tab's list itself is broken: the screen fails before it shows
// anything, and the story goes on with the screen's result all the same.
TEST_P(FailedScreen, AFailureBeforeTheFirstPageGivesTheSameResult) {
  const FailCase& c = GetParam();
  std::string first = c.list;
  first.replace(first.find("01"), 2, "00");
  ASSERT_TRUE(kvtest::WriteFile(folder / first, "bad"));
  std::int32_t regAfter = -999;
  WriteStory(c.screen);
  Do("the story", [this] { return StoryShown(); }, [this] { Move(kRest); }, 60000);
  Do("the story after the screen", [this] { return !ScreenOpen() && Var("back") == 1; },
     [&] { regAfter = Var("after"); }, 60000);
  Play();
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  std::string box = c.box;
  box.replace(box.find("01"), 2, "00");
  bool told = false;
  for (const pl::RecordedBox& b : fake.boxes) told = told || kvtest::Utf8(b.text) == box;
  EXPECT_TRUE(told) << kvtest::Texts(fake.boxes);
  EXPECT_EQ(regAfter, c.regAfter);
}

// The replay gallery opened from the middle of a page, failing on its
// second tab: the story goes on from its page as it stood. The next line
// comes in the row under the first (which stays as it was drawn), the page
// text holds both lines and the backlog still holds what was read.
struct FailedGalleryMidPage : kvtest::PlayDriver {};

TEST_F(FailedGalleryMidPage, TheStoryGoesOnFromItsPage) {
  ASSERT_TRUE(kvtest::WriteFile(folder / "hmlist01.dat", "bad"));
  const std::string story =
      "::START\r\n\r\nvar(%after)\r\nvar(%back)\r\nmode(1)\r\nreadal(0)\r\nfnt(24,0xFFFFFF,0,0)\r\n"
      "wnd(1)\r\nwnd(0,2,12,420)\r\nwnd(0,1,1000,170)\r\nwnd(0,4,36,40,8,1,5,34)\r\n"
      "spr(3)\r\nbgon(\"bg01\",0,0)\r\nud(0)\r\nwndon(0)\r\n最初の行です。\r\n%reg=3\r\nfloat(4)\r\n"
      "%after=%reg\r\n%back=1\r\n次の行です。\r\nvar(%idle)\r\n^wh(%idle==0)\r\nwait(1000)\r\n^endw\r\n::END\r\n";
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", pl::Utf8ToCp932(story)));
  // The first text row: the window's place plus its text origin.
  constexpr kvtest::Rect kFirstRow{12 + 36, 420 + 40, 600, 26};
  Picture first, after;
  std::string pageAfter;
  std::size_t backlogBefore = 0, backlogAfter = 0;
  Do("the first line", [this] { return ClickWait() && PageHas("最初の行"); }, [this] { Move(kRest); }, 60000);
  DoSettled("the first line at rest", [this] { return ClickWait(); },
            [&] {
              first = Presented();
              backlogBefore = Engine()->Text().Backlog().Size();
              Click(kTextArea);
            },
            30);
  Do("the gallery's first page",
     [&] { return ScreenOpen() && fake.pumps % 8 == 0 && ShowsBitmap(Presented(), "hm_bk0.bmp", kAlbumFree) > 0.95; });
  Pause(30);
  Do("the second tab", [] { return true; }, [this] { Click(kSecondTab); });
  Do("the gallery ended", [this] { return !ScreenOpen(); }, [this] { Move(kRest); }, 3000);
  DoSettled("the next line", [this] { return ClickWait() && Var("back") == 1 && PageHas("次の行"); },
            [&] {
              after = Presented();
              pageAfter = Page();
              backlogAfter = Engine()->Text().Backlog().Size();
            },
            30, 6000);
  Play();
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  ASSERT_FALSE(first.Empty());
  ASSERT_FALSE(after.Empty());
  EXPECT_GT(first.Differs(after, kvtest::kWholeScreen), 0) << "the next line was not drawn";
  EXPECT_EQ(after.Differs(first, kFirstRow), 0) << "the first row was drawn over";
  EXPECT_NE(pageAfter.find("最初の行"), std::string::npos) << pageAfter;
  // Both lines are in the backlog: the first was there before the gallery.
  EXPECT_GT(backlogBefore, 0u);
  EXPECT_GT(backlogAfter, backlogBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Gallery, FailedScreen,
    ::testing::Values(FailCase{"Pictures", 3, "cglist01.dat", "cgm_bk0.bmp",
                               "「 cglist01.dat 」cglist.datのファイルデータ取得に失敗しました。", 3},
                      FailCase{"Scenes", 4, "hmlist01.dat", "hm_bk0.bmp",
                               "「 hmlist01.dat 」hmlist.datのファイルデータ取得に失敗しました。", -1}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

}  // namespace
