// A jump or call into a script that the game does not have, or to a label
// that a script does not have: the author is told once, and the story goes
// on with the line after the jump or call. The story's own first script
// (START at the start, TITLE at a return) missing, or without its START
// label, is told once and the program ends rather than standing still.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Texts;

struct MissingScript : kvtest::SceneScript {};

TEST_F(MissingScript, AJumpOrCallToAScriptOrLabelThatIsNotThereIsToldOnceAndTheStoryGoesOn) {
  struct Case {
    const char* line;
    const char* box;
    const char* caption;
  };
  const char* noFile = "「 NOPE 」スクリプトファイルは存在しません。";
  // The script in force goes on: nothing is disabled.
  const char* noLabel = "「 MISSING 」ラベルは存在しません。\n「 OTHER 」ファイルへは移りません。";
  const Case cases[] = {
      {"^go(NOPE)", noFile, "エラー"},
      {"^go(NOPE.START)", noFile, "エラー"},
      {"^gsb(NOPE)", noFile, "エラー"},
      {"$to=\"NOPE.MID\"\r\n^go($to)", noFile, "エラー"},
      {"^go(OTHER.MISSING)", noLabel, "エラー"},
      {"^gsb(OTHER.MISSING)", noLabel, "エラー"},
      {"$to=\"OTHER.MISSING\"\r\n^go($to)", noLabel, "エラー"},
      {"^go(.MISSING)", "ラベル MISSING は存在しません。", "デバッグ"},
  };
  // OTHER has its START but not the label asked for; reaching it would set
  // %other.
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/OTHER.TXT", "::START\r\n\r\n%other=1\r\n^ret\r\n::END\r\n"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    startScript = Script({"var(%after,%before,%other)", "var($to)", "%before=1", c.line, "%after=1"});
    fake.boxes.clear();
    std::int32_t after = -1, before = -1, other = -1;
    bool quitting = false;
    onPump = [&](int count) {
      if (quitting) return;
      after = Var("after");
      before = Var("before");
      other = Var("other");
      if (after == 1 || count > 300) {
        quitting = true;
        QuitYes();
      }
    };
    Run();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(after, 1) << "the line after the jump ran";
    const auto boxes = OtherBoxes();
    ASSERT_EQ(boxes.size(), 1u) << Texts(fake.boxes);
    EXPECT_EQ(kvtest::Utf8(boxes[0].text), c.box);
    EXPECT_EQ(kvtest::Utf8(boxes[0].caption), c.caption);
  }
}

// A call that failed leaves no return behind: the `^ret` of the story's own
// call still goes back to its caller.
TEST_F(MissingScript, AFailedCallLeavesTheOuterCallsReturnAlone) {
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/OTHER.TXT", "::START\r\n\r\n%other=1\r\n^ret\r\n::END\r\n"));
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/SUB.TXT",
                                "::START\r\n\r\n^gsb(OTHER.MISSING)\r\n%inner=1\r\n^ret\r\n::END\r\n"));
  startScript = Script({"var(%after,%inner,%other)", "^gsb(SUB)", "%after=1"});
  std::int32_t after = -1, inner = -1;
  onPump = [&](int count) {
    after = Var("after");
    inner = Var("inner");
    if (count == 300) QuitYes();
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(after, 1) << "the ^ret of SUB went back to START";
  ASSERT_EQ(OtherBoxes().size(), 1u) << Texts(fake.boxes);
}

// A return into a script that has lost its label (a script edited while the
// story was in a call) runs the stand-in, an empty script; what it meets
// is told under the script's name without a line: its lines are no lines
// of the script's source.
TEST_F(MissingScript, AFaultOfTheStandInIsNotToldAtALineOfTheScript) {
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/CALLER.TXT", "::START\r\n^gsb(SUB)\r\n%after=1\r\n::END\r\n"));
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/SUB.TXT", "::START\r\n\r\nwait(1000)\r\n^ret\r\n::END\r\n"));
  startScript = Script({"var(%after)", "^go(CALLER)"});
  bool edited = false;
  int quitAt = -1;
  onPump = [&](int count) {
    if (!edited && Engine() && Engine()->Script().m_Root.m_strFile == "SUB") {
      edited = true;
      ASSERT_TRUE(kvtest::WriteFile(folder / "txt/CALLER.TXT", "::BEGIN\r\n\r\n%after=2\r\n::END\r\n"));
    }
    if (quitAt < 0 && OtherBoxes().size() >= 2) quitAt = count + 30;
    if (count == quitAt || count == 3000) QuitYes();
  };
  testing::internal::CaptureStderr();
  Run();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(edited);
  const auto boxes = OtherBoxes();
  ASSERT_EQ(boxes.size(), 2u) << Texts(fake.boxes);
  EXPECT_EQ(kvtest::Utf8(boxes[0].text), "「 START 」ラベルは存在しません。\n「 CALLER 」ファイルを無効化します。");
  EXPECT_EQ(err.find("CALLER:3:"), std::string::npos) << err;
  EXPECT_NE(err.find("CALLER: [デバッグ] スクリプト CALLER の最後の行を越えました。"), std::string::npos) << err;
}

TEST_F(MissingScript, WithoutTheStorysFirstScriptTheBoxIsShownAndTheProgramEnds) {
  struct Case {
    const char* what;
    const char* start;  // START.TXT
    const char* title;  // TITLE.TXT, none when null
    const char* box;
  };
  const Case cases[] = {
      {"START without its label", "::BEGIN\r\n\r\n%a=1\r\n::END\r\n", nullptr,
       "「 START 」ラベルは存在しません。\n「 START 」ファイルを無効化します。"},
      {"no TITLE at backtitle", "::START\r\n\r\nwait(100)\r\nbacktitle()\r\n::END\r\n", nullptr,
       "「 TITLE 」スクリプトファイルは存在しません。"},
      {"TITLE without its label", "::START\r\n\r\nwait(100)\r\nbacktitle()\r\n::END\r\n",
       "::TOP\r\n\r\nwait(100)\r\n::END\r\n", "「 START 」ラベルは存在しません。\n「 TITLE 」ファイルを無効化します。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((folder / "txt/TITLE.TXT").c_str());
    if (c.title) {
      ASSERT_TRUE(kvtest::WriteFile(folder / "txt/TITLE.TXT", c.title));
    }
    startScript = c.start;
    fake.boxes.clear();
    int endedBy = -1;
    onPump = [&](int count) {
      // Nobody asks the program to end: it ends by itself, or is told to
      // at last.
      if (count == 3000) {
        endedBy = count;
        QuitYes();
      }
    };
    Run();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(endedBy, -1) << "the program stood still until it was closed";
    const auto boxes = OtherBoxes();
    ASSERT_EQ(boxes.size(), 1u) << Texts(fake.boxes);
    EXPECT_EQ(kvtest::Utf8(boxes[0].text), c.box);
    EXPECT_EQ(kvtest::Utf8(boxes[0].caption), "エラー");
  }
}

}  // namespace
