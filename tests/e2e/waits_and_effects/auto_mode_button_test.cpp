// Auto mode and the pointer over the message window's buttons, in the
// staged sample game. The click on AUTO that turns auto mode on leaves the
// pointer on AUTO; the story must read on by itself from there, within the
// line's auto-mode time once its voice has ended. A pointer the player then
// rests on another button holds auto mode (its automatic click never works
// a button), and leaving the button lets the story go on again.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tests/e2e/play_driver.h"

namespace {

using kvtest::Picture;
using kvtest::Rect;

constexpr pl::Point kTitleStart{262 + 60, 264 + 20};
// The message window's text rows.
constexpr Rect kTextRows{40, 470, 940, 110};
// The story's first line, 「こんばんは！　ｋｉｖｚｏのサンプルゲームへようこそ。」,
// holds 27 characters: at the factory settings (50 ms a character, one
// second more a line) auto mode reads on 2.35 s after it began. Once its
// voice has ended, the next line is due within that.
constexpr std::uint32_t kAutoTimeMs = 27 * 50 + 1000;

struct AutoModeButton : kvtest::PlayDriver {
  std::uint32_t Now() { return fake.manualClock().TickMs(); }
  bool VoiceSilent() { return ChannelName(2).empty(); }
};

TEST_F(AutoModeButton, TheClickOnAutoDoesNotHoldItButAPointerRestingOnAnotherButtonDoes) {
  DoSettled("the title", [this] { return kvtest::TitleWaits(Engine()) && !ScreenOpen(); },
            [this] { Click(kTitleStart); }, 30, 60000);
  // The first line waits: auto mode on by a click on AUTO, the pointer
  // left where it clicked.
  auto page = std::make_shared<std::string>();
  auto rows = std::make_shared<Picture>();
  auto at = std::make_shared<pl::Point>();
  DoSettled("the first line waits", [this, at] { return ClickWait() && !Page().empty() && WindowButton("automode", at.get()); },
            [this, page, rows, at] {
              *page = Page();
              *rows = Presented();
              Click(*at);
            },
            20);
  // From the click's release: the voice's end, then the next line.
  std::uint32_t clickedAt = 0, silentAt = 0, nextAt = 0;
  std::string nextPage;
  int rowsChanged = -1;
  Do("the click is over", [this] { return releaseAt < 0; }, [&] { clickedAt = Now(); });
  Do("the voice has ended", [this] { return VoiceSilent(); }, [&] { silentAt = Now(); });
  Do("the next line, or ten seconds of nothing",
     [&, page] { return Page() != *page || Now() - silentAt > 10000; },
     [&, rows] {
       nextAt = Now();
       nextPage = Page();
       rowsChanged = Presented().Differs(*rows, kTextRows);
     });
  // The pointer rests on another button (the backlog's): auto mode holds
  // for as long as it stays, and goes on once it has left.
  auto log = std::make_shared<pl::Point>();
  auto heldPage = std::make_shared<std::string>();
  std::uint32_t restedAt = 0, leftAt = 0, afterLeaving = 0;
  std::string pageWhileResting;
  bool autoOnWhileResting = false;
  Do("the pointer onto LOG", [this, log] { return ClickWait() && WindowButton("calllog", log.get()); },
     [&, log, heldPage] {
       Move(*log);
       *heldPage = Page();
       restedAt = Now();
     });
  Do("six seconds on LOG", [&] { return Now() - restedAt >= 6000; },
     [&] {
       pageWhileResting = Page();
       autoOnWhileResting = Engine()->Settings().m_bAutoMode == 1;
       Move(kTextArea);
       leftAt = Now();
     });
  Do("the story goes on", [&, heldPage] { return Page() != *heldPage || Now() - leftAt > 10000; },
     [&] { afterLeaving = Now(); });
  Play();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(AllStepsDone()) << failedStep;

  // The click on AUTO: the next line came within the line's auto time of
  // the voice's end, and the player sees it in the text rows.
  EXPECT_GE(silentAt, clickedAt);
  EXPECT_NE(nextPage, *page) << "auto mode stood still while the pointer stayed on AUTO";
  EXPECT_LE(nextAt - silentAt, kAutoTimeMs);
  EXPECT_GT(rowsChanged, 100);
  // Resting on LOG held it, with auto mode still on; leaving let it go on.
  EXPECT_TRUE(autoOnWhileResting);
  EXPECT_EQ(pageWhileResting, *heldPage);
  EXPECT_LE(afterLeaving - leftAt, kAutoTimeMs);
}

}  // namespace
