// The pictures every game ships beside its scripts (the name window and the
// two cells), missing when the game starts: each box says which one is
// missing, and the game goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/e2e/process_fixture.h"

namespace {

using kvtest::Process;
using kvtest::Texts;
using kvtest::Utf8;

// The game starts with no "grp" folder and no graphics archive: none of the
// three pictures is there, and each missing one gets its own box, named.
TEST_F(Process, EachMissingFirstRunPictureIsNamedInItsBox) {
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/START.TXT", startScript));
  onPump = [this](int count) {
    if (count == 60) QuitYes();
  };
  exitCode = RunMain();
  EXPECT_EQ(exitCode, 0);
  const std::vector<pl::RecordedBox> boxes = OtherBoxes();
  const std::vector<std::string> want = {
      "「 namewnd1.abm 」名前ウインドウデータの読み込みに失敗しました。",
      "「 msgcell1.bmp 」セルＢＭＰデータの読み込みに失敗しました。",
      "「 namecell1.bmp 」セルＢＭＰデータの読み込みに失敗しました。",
  };
  ASSERT_EQ(boxes.size(), want.size()) << Texts(boxes);
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(Utf8(boxes[i].text), want[i]);
    EXPECT_EQ(Utf8(boxes[i].caption), "メッセージ");
  }
}

}  // namespace
