// A screen of the staged sample game that fails after it has drawn: the
// gallery's second tab has a list that is broken (a few bytes, too short
// for its counts). A story of the test's own shows a scene and opens the
// gallery from it; the gallery's first page is shown, the second tab is
// chosen, the list cannot be read, the box tells so and the screen ends.
// The window then shows the story's scene again exactly as it was
// presented before the screen opened, not the screen's last frame.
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
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

struct FailedScreen : kvtest::PlayDriver, ::testing::WithParamInterface<FailCase> {
  // The story: a scene, a while to look at it, then the screen, then
  // nothing more.
  void WriteStory(int screen) {
    const std::string story = "::START\r\n\r\nvar(%shown)\r\nvar(%back)\r\nspr(3)\r\nbgon(\"bg01\",0,0)\r\n%shown=1\r\nwait(4000)\r\nfloat(" +
                              std::to_string(screen) + ")\r\n%back=1\r\nvar(%idle)\r\n^wh(%idle==0)\r\nwait(1000)\r\n^endw\r\n::END\r\n";
    ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", story));
  }
  bool StoryShown() { return Engine() && !ScreenOpen() && Var("shown") == 1; }
};

TEST_P(FailedScreen, TheStoryIsPresentedAgain) {
  const FailCase& c = GetParam();
  ASSERT_TRUE(kvtest::WriteFile(folder / c.list, "bad"));
  Picture before, onScreen, after;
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
  DoSettled("the story again", [this] { return !ScreenOpen() && Var("back") == 1; }, [&] { after = Presented(); }, 60,
            3000);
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
}

INSTANTIATE_TEST_SUITE_P(
    Gallery, FailedScreen,
    ::testing::Values(FailCase{"Pictures", 3, "cglist01.dat", "cgm_bk0.bmp",
                               "「 cglist01.dat 」cglist.datのファイルデータ取得に失敗しました。"},
                      FailCase{"Scenes", 4, "hmlist01.dat", "hm_bk0.bmp",
                               "「 hmlist01.dat 」hmlist.datのファイルデータ取得に失敗しました。"}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

}  // namespace
