// The save panel's comment field on the screen the player sees, in the
// staged sample game: in every display mode and on desktops of two sizes the
// field covers the panel's comment box (394, 281, 236 x 20 of the picture)
// where the mode shows that box; after Tab has taken the keyboard from it, a
// click into it gives it the keyboard back, drawn with the focus frame, and
// what the player types goes in.
//
// The box's place on the screen is worked out here from the desktop alone:
// the window shows the picture as it is below its menu strip; the 1024-wide
// full screen switches the display to the first 1024-wide mode taller than
// 600 and centres the picture in it; the scaled full screen scales the
// picture into the largest box of its shape, centred on the desktop.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "screens/save_mode.h"
#include "tests/e2e/play_driver.h"

namespace {

constexpr pl::Point kTitleStart{262 + 60, 264 + 20};
constexpr pl::Point kSlot1{526 + 248, 54 + 24};
constexpr pl::Rect kCommentBox{394, 281, 394 + 236, 281 + 20};
constexpr std::uint32_t kFocusFrame = pl::ui::color::kFocus & 0xFFFFFFu;
constexpr std::uint32_t kFrame = pl::ui::color::kBorder & 0xFFFFFFu;
// Pumps a state is held before the screen is read: the window presents at
// most once in its minimum interval, and the screens' loops pass about a
// millisecond a pump.
constexpr int kSettle = 3 * static_cast<int>(pl::kMinPresentIntervalMs);

struct PlaceCase {
  const char* name;
  int mode;
  int desktopW, desktopH;
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

struct CommentFieldPlace : kvtest::PlayDriver, ::testing::WithParamInterface<PlaceCase> {
  // The picture's place in the client: its origin and its size there.
  int boxX = 0, boxY = 0, boxW = 1024, boxH = 600;
  void WorkOutPicturePlace(const PlaceCase& c) {
    if (c.mode == 1) {
      boxW = c.desktopW;
      boxH = c.desktopW * 600 / 1024;
      if (boxH >= c.desktopH) {
        boxW = c.desktopH * 1024 / 600;
        boxH = c.desktopH;
      }
      boxX = (c.desktopW - boxW) / 2;
      boxY = (c.desktopH - boxH) / 2;
    } else if (c.mode == 2) {
      // The fake display lists 1024 x 768 as its first 1024-wide mode.
      boxY = (768 - 600) / 2;
    }
  }
  pl::Point Client(pl::Point p) const { return {boxW * p.x / 1024 + boxX, boxH * p.y / 600 + boxY}; }
  pl::Rect ClientRect(pl::Rect r) const {
    const pl::Point a = Client({r.left, r.top}), b = Client({r.right, r.bottom});
    return pl::Rect{a.x, a.y, b.x, b.y};
  }

  CChildEditWnd* Field() { return Engine() ? Engine()->m_SaveMode.GetActiveCommentEdit() : nullptr; }
  bool FieldShown() {
    CChildEditWnd* f = Field();
    return f && Engine()->m_SaveMode.m_bCommentShown && pl::IsWindowVisible(f->Handle());
  }
  bool FieldHasKeys() {
    CChildEditWnd* f = Field();
    return f && f->HasFocus();
  }

  // The whole window as last shown, and the rows above its client.
  struct Shown {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0, top = 0;
    std::uint32_t At(int x, int y) const {
      y += top;
      if (x < 0 || y < 0 || x >= w || y >= h) return 0xDEADBEEF;
      return px[static_cast<std::size_t>(y) * w + x] & 0xFFFFFFu;
    }
    // Whether the colour lies on the client point or one pixel from it.
    bool Near(int x, int y, std::uint32_t colour) const {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (At(x + dx, y + dy) == colour) return true;
      return false;
    }
  };
  Shown TakeShown(int mode) {
    Shown s;
    s.px = fake.ShownWindow(&s.w, &s.h);
    s.top = mode == 0 ? fake.menuBarHeight : 0;
    return s;
  }

  // The field's frame in `colour` along the four edges of the box, and its
  // face (white, past the text) inside the box's right end.
  void ExpectFieldOnBox(const Shown& s, std::uint32_t colour, const char* when) {
    const pl::Rect e = ClientRect(kCommentBox);
    const int midX = (e.left + e.right) / 2, midY = (e.top + e.bottom) / 2;
    EXPECT_TRUE(s.Near(midX, e.top, colour)) << when << ": top edge " << std::hex << s.At(midX, e.top);
    EXPECT_TRUE(s.Near(midX, e.bottom - 1, colour)) << when << ": bottom edge " << std::hex << s.At(midX, e.bottom - 1);
    EXPECT_TRUE(s.Near(e.left, midY, colour)) << when << ": left edge " << std::hex << s.At(e.left, midY);
    EXPECT_TRUE(s.Near(e.right - 1, midY, colour)) << when << ": right edge " << std::hex << s.At(e.right - 1, midY);
    EXPECT_EQ(s.At(e.right - 6, midY), 0xFFFFFFu) << when << ": the field's face inside the box";
  }
};

TEST_P(CommentFieldPlace, TheFieldCoversTheCommentBoxAndAClickGivesItTheKeys) {
  const PlaceCase& c = GetParam();
  fake.screenWidth = c.desktopW;
  fake.screenHeight = c.desktopH;
  WorkOutPicturePlace(c);
  WriteSettings(FactorySettings(), c.mode);

  Shown opened, afterTab, afterClick;
  std::string typed;
  DoSettled("the title", [this] { return kvtest::TitleWaits(Engine()) && !ScreenOpen(); },
            [this] { Click(Client(kTitleStart)); }, 30, 60000);
  DoSettled("the first page waits", [this] { return ClickWait() && !Page().empty(); }, [this] { Key(pl::DIK_Z); },
            20);
  DoSettled("the save screen", [this] { return ScreenOpen(); }, [this] { Click(Client(kSlot1)); }, 30);
  DoSettled("the comment field", [this] { return FieldShown() && FieldHasKeys(); },
            [&] {
              opened = TakeShown(c.mode);
              Key(pl::DIK_TAB);
            },
            kSettle);
  DoSettled("Tab took the keyboard from the field", [this] { return FieldShown() && !FieldHasKeys(); },
            [&] {
              afterTab = TakeShown(c.mode);
              const pl::Rect e = ClientRect(kCommentBox);
              Click(pl::Point{e.right - 8, (e.top + e.bottom) / 2});
            },
            kSettle);
  DoSettled("the click gave the field the keyboard", [this] { return FieldShown() && FieldHasKeys(); },
            [&] {
              afterClick = TakeShown(c.mode);
              fake.InjectText("x");
            },
            kSettle);
  DoSettled("typed", [this] { return FieldShown(); }, [&] { typed = Field()->GetText(); }, 20);
  Play();
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  ASSERT_FALSE(opened.px.empty());
  ExpectFieldOnBox(opened, kFocusFrame, "opened");
  if (afterTab.px.empty() || afterClick.px.empty()) return;
  ExpectFieldOnBox(afterTab, kFrame, "after Tab");
  ExpectFieldOnBox(afterClick, kFocusFrame, "after the click");
  // The click put the caret at the end of the offered title, past its last
  // character: what is typed follows it.
  const std::string offered = pl::Utf8ToCp932("第一章　夕暮れの丘");
  EXPECT_EQ(typed, offered + "x") << kvtest::Utf8(typed);
}

INSTANTIATE_TEST_SUITE_P(DisplayModes, CommentFieldPlace,
                         ::testing::Values(PlaceCase{"Window", 0, 1920, 1080},
                                           PlaceCase{"WideFullScreen", 2, 1920, 1080},
                                           PlaceCase{"ScaledOn1920x1080", 1, 1920, 1080},
                                           PlaceCase{"ScaledOn1024x768", 1, 1024, 768}),
                         [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });

}  // namespace
