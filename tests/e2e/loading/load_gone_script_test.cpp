// A saved game whose script the game no longer has, or whose script no
// longer has the saved label (a game updated after the save): the load is
// refused with its box before anything of the story is replaced, so the
// page and the picture stay as they were and the story goes on from where
// it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/save_slot.h"
#include "engine/scene_interface.h"
#include "platform/input.h"
#include "platform/text.h"
#include "scene/message_text.h"
#include "scene/pending.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Picture;
using kvtest::Texts;

constexpr int kWinX = 12, kWinY = 420;
constexpr pl::Point kQuickSave{kWinX + 800 + 24, kWinY + 6 + 12};
constexpr pl::Point kQuickLoad{kWinX + 860 + 24, kWinY + 6 + 12};
constexpr pl::Point kTextArea{300, 560};

struct LoadGoneScript : kvtest::SceneScript {
  void MakeButtons() {
    MakePicture("wqs.abm", "variant 32\nsize 48 72\nfill 1152 FFE0E0E0\nfill 1152 FFFFFFFF\nfill 1152 FFA0A0A0\n");
    MakePicture("wql.abm", "variant 32\nsize 48 72\nfill 1152 FF8080E0\nfill 1152 FFA0A0FF\nfill 1152 FF6060C0\n");
  }
  void Click(pl::Point at) {
    fake.InjectMouseMove(at);
    fake.InjectMouseButton(pl::MOUSE_LEFT, true, at);
    At(2, [this, at] {
      fake.InjectMouseButton(pl::MOUSE_LEFT, false, at);
      fake.InjectMouseMove(kTextArea);
    });
  }
  bool InClickWait() const {
    const std::uint32_t s = Scene().m_nPendingState;
    return (s == PND_PROMPT_PAGE || s == PND_FPROMPT) && Scene().m_Ops[0].code == 0;
  }
  bool OnPage(const char* utf8) {
    return Engine()->Text().PageText().find(pl::Utf8ToCp932(utf8)) != std::string::npos;
  }
};

TEST_F(LoadGoneScript, ALoadWhoseScriptOrLabelIsGoneLeavesTheStoryAsItWas) {
  struct Case {
    const char* what;
    const char* other;  // OTHER.TXT when the load is asked for; none when null
    const char* box;
  };
  // The save stands in OTHER's section CH2; the update renames it.
  const Case cases[] = {
      {"the script is gone", nullptr, "[ロード] ロードできませんでした。"},
      {"the label is renamed",
       "::START\r\n\r\n^go(OTHER.CHAPTER2)\r\n::CHAPTER2\r\nfill(200,0,0)\r\nud(0)\r\ncls(0)\r\n"
       "保存する頁です。\r\n\r\n^go(START.BACK)\r\n::END\r\n",
       "[ロード] 「 CH2 」ラベルは存在しません。\n「 OTHER 」ファイルのセーブはロードできませんでした。"},
  };
  MakeScenePictures();
  MakeButtons();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.boxes.clear();
    std::remove((folder / "save/file101.dat").c_str());
    // The saved page is in OTHER on red; the story then goes back to START,
    // on blue, where the load is asked for after OTHER has gone.
    const std::string windows =
        "saveenable()\r\nloadenable()\r\nmode(1)\r\nreadal(0)\r\nfnt(24,0xFFFFFF,0,0)\r\n"
        "wnd(1)\r\nwnd(0,2,12,420)\r\nwnd(0,1,1000,170)\r\nwnd(0,4,36,40,8,1,5,34)\r\n"
        "wnd(0,9,\"wqs\",\"quicksave\",800,6)\r\nwnd(0,9,\"wql\",\"quickload\",860,6)\r\n";
    startScript = pl::Utf8ToCp932("::START\r\n\r\nvar(%after)\r\n" + windows +
                                  "^go(OTHER)\r\n::BACK\r\nfill(0,0,200)\r\nud(0)\r\ncls(0)\r\n今の頁です。\r\n\r\n%after=1\r\n"
                                  "wait(100000)\r\n::END\r\n");
    ASSERT_TRUE(kvtest::WriteFile(folder / "txt/OTHER.TXT",
                                  pl::Utf8ToCp932("::START\r\n\r\n^go(OTHER.CH2)\r\n::CH2\r\nfill(200,0,0)\r\nud(0)\r\n"
                                                  "cls(0)\r\n保存する頁です。\r\n\r\n^go(START.BACK)\r\n::END\r\n")));
    enum { kToSaved, kSaving, kToCurrent, kLoading, kAfterBox, kReadOn, kDone } phase = kToSaved;
    int at = 0;
    Picture before, afterBox;
    std::string pageBefore, pageAfterBox;
    std::int32_t after = -1;
    bool quitting = false;
    auto settled = [&](int count, bool ready) {
      if (!ready) {
        at = 0;
        return false;
      }
      if (at == 0) at = count;
      return count - at >= 12;
    };
    onPump = [&](int count) {
      if (quitting) return;
      switch (phase) {
        case kToSaved:
          if (!settled(count, InClickWait() && OnPage("保存する頁"))) return;
          Click(kQuickSave);
          phase = kSaving;
          at = count + 30;
          return;
        case kSaving:
          if (count < at || !InClickWait()) return;
          Click(kTextArea);
          phase = kToCurrent;
          at = 0;
          return;
        case kToCurrent:
          if (!settled(count, InClickWait() && OnPage("今の頁"))) return;
          std::remove((folder / "txt/OTHER.TXT").c_str());
          if (c.other) {
            ASSERT_TRUE(kvtest::WriteFile(folder / "txt/OTHER.TXT", pl::Utf8ToCp932(c.other)));
          }
          before = Presented();
          pageBefore = Engine()->Text().PageText();
          fake.QueueBoxAnswer(pl::IDOK);
          Click(kQuickLoad);
          phase = kLoading;
          at = count + 60;
          return;
        case kLoading:
          if (count < at) return;
          afterBox = Presented();
          pageAfterBox = Engine()->Text().PageText();
          Click(kTextArea);
          phase = kReadOn;
          at = count + 60;
          return;
        case kReadOn:
          if (count < at && Var("after") != 1) return;
          after = Var("after");
          phase = kDone;
          quitting = true;
          QuitYes();
          return;
        default:
          return;
      }
    };
    Run();
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(phase, kDone) << Texts(fake.boxes);
    std::vector<std::string> boxes;
    for (const pl::RecordedBox& b : OtherBoxes()) {
      if (kvtest::Utf8(b.text) != "ロードします。よろしいですか？") boxes.push_back("[" + kvtest::Utf8(b.caption) + "] " + kvtest::Utf8(b.text));
    }
    ASSERT_EQ(boxes.size(), 1u) << Texts(fake.boxes);
    EXPECT_EQ(boxes[0], c.box);
    ASSERT_FALSE(before.Empty());
    ASSERT_FALSE(afterBox.Empty());
    EXPECT_EQ(before.Rgb(512, 100), 0x0000C8u) << "the current scene is on blue";
    EXPECT_EQ(afterBox.Rgb(512, 100), 0x0000C8u) << "the refused load left the picture as it was";
    EXPECT_TRUE(afterBox.px == before.px) << "the whole picture is as before";
    EXPECT_EQ(pageAfterBox, pageBefore) << "the page is as before";
    EXPECT_EQ(after, 1) << "a click read on from the current page";
  }
}

}  // namespace
