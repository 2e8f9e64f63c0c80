// A jump or call into a script that the game does not have: the author is
// told once, and the story goes on with the line after the jump or call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Texts;

struct MissingScript : kvtest::SceneScript {};

TEST_F(MissingScript, AJumpOrCallToAScriptThatIsNotThereIsToldOnceAndTheStoryGoesOn) {
  struct Case {
    const char* line;
  };
  const Case cases[] = {{"^go(NOPE)"}, {"^go(NOPE.START)"}, {"^gsb(NOPE)"}, {"$to=\"NOPE.MID\"\r\n^go($to)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    startScript = Script({"var(%after,%before)", "var($to)", "%before=1", c.line, "%after=1"});
    fake.boxes.clear();
    std::int32_t after = -1, before = -1;
    bool quitting = false;
    onPump = [&](int count) {
      if (quitting) return;
      after = Var("after");
      before = Var("before");
      if (after == 1 || count > 300) {
        quitting = true;
        QuitYes();
      }
    };
    Run();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1) << "the line after the jump ran";
    const auto boxes = OtherBoxes();
    ASSERT_EQ(boxes.size(), 1u) << Texts(fake.boxes);
    EXPECT_EQ(kvtest::Utf8(boxes[0].text), "「 NOPE 」スクリプトファイルは存在しません。");
    EXPECT_EQ(kvtest::Utf8(boxes[0].caption), "エラー");
  }
}

}  // namespace
