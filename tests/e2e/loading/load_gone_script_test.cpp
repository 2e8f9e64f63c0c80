// A saved game whose script the game no longer has: the load is refused
// with its box before anything of the story is replaced, so the page and
// the picture stay as they were and the story goes on from where it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/save_slot.h"
#include "engine/scene_interface.h"
#include "platform/input.h"
#include "platform/text.h"
#include "scene/message_text.h"
#include "scene/pending.h"
#include "tests/e2e/play_driver.h"
#include "tests/e2e/sample_window.h"

namespace {

using kvtest::Picture;
using kvtest::Texts;

struct LoadGoneScript : kvtest::PlayDriver {
  LoadGoneScript() { stagedGame = false; }
  // The window's quick-save and quick-load buttons: three looks of 48 x 24.
  void MakeButtons() {
    const std::pair<const char*, const char*> buttons[] = {
        {"wqs.abm", "variant 32\nsize 48 72\nfill 1152 FFE0E0E0\nfill 1152 FFFFFFFF\nfill 1152 FFA0A0A0\n"},
        {"wql.abm", "variant 32\nsize 48 72\nfill 1152 FF8080E0\nfill 1152 FFA0A0FF\nfill 1152 FF6060C0\n"},
    };
    for (const auto& [name, recipe] : buttons) {
      const std::string out = folder / (std::string("grp/") + name);
      ASSERT_TRUE(kvtest::WriteFile(out + ".recipe", recipe));
      ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("abmpack") + " " + out + " " + out + ".recipe"), 0) << name;
      std::remove((out + ".recipe").c_str());
    }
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
    steps.clear();
    std::remove((folder / "save/file101.dat").c_str());
    // The saved page is in OTHER on red; the story then goes back to START,
    // on blue, where the load is asked for after OTHER has gone or changed.
    const std::string windows =
        "saveenable()\r\nloadenable()\r\nmode(1)\r\nreadal(0)\r\nfnt(24,0xFFFFFF,0,0)\r\n"
        "wnd(1)\r\n" +
        kvtest::SampleWindow::Place() + "wnd(0,4,36,40,8,1,5,34)\r\n"
        "wnd(0,9,\"wqs\",\"quicksave\",800,6)\r\nwnd(0,9,\"wql\",\"quickload\",860,6)\r\n";
    ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT",
                                  pl::Utf8ToCp932("::START\r\n\r\nvar(%after)\r\n" + windows +
                                                  "^go(OTHER)\r\n::BACK\r\nfill(0,0,200)\r\nud(0)\r\ncls(0)\r\n今の頁です。\r\n\r\n"
                                                  "%after=1\r\nwait(100000)\r\n::END\r\n")));
    ASSERT_TRUE(kvtest::WriteFile(folder / "txt/OTHER.TXT",
                                  pl::Utf8ToCp932("::START\r\n\r\n^go(OTHER.CH2)\r\n::CH2\r\nfill(200,0,0)\r\nud(0)\r\n"
                                                  "cls(0)\r\n保存する頁です。\r\n\r\n^go(START.BACK)\r\n::END\r\n")));
    Picture before, afterBox;
    std::string pageBefore, pageAfterBox;
    std::int32_t after = -1;
    int readOn = 0;
    QuickSaveAt("the saved page", WaitOn("保存する頁"));
    Pause(25);
    ClickOn("saved", [this] { return ClickWait(); }, 0);
    QuickLoadAt("the current page", WaitOn("今の頁"), [&] {
      std::remove((folder / "txt/OTHER.TXT").c_str());
      if (c.other) {
        ASSERT_TRUE(kvtest::WriteFile(folder / "txt/OTHER.TXT", pl::Utf8ToCp932(c.other)));
      }
      before = Presented();
      pageBefore = Engine()->Text().PageText();
    });
    // The load's box has come and gone.
    Pause(55);
    Do("after the box", [] { return true; }, [&] {
      afterBox = Presented();
      pageAfterBox = Engine()->Text().PageText();
      Click(kTextArea);
    });
    Do("read on", [&] { return Var("after") == 1 || ++readOn >= 60; }, [&] { after = Var("after"); });
    Play();
    EXPECT_EQ(exitCode, 0);
    ASSERT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"; " << Texts(fake.boxes);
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
