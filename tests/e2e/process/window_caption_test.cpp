// The window keeps the game's one caption: what it shows after the script's
// `title`, `memo` and `backtitle`, and what the version box names as the
// game.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "platform/text.h"
#include "platform/window.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

// Small scripts without the sample. "<start>" stands for the caption the
// window had before the script named anything.
struct CaptionCase {
  const char* what;
  std::vector<std::string> lines;
  const char* window;   // the window's caption at the end
  const char* version;  // the game's name in the version box
};

const CaptionCase kCaptionCases[] = {
    {"memo without title", {"memo(\"第一話\")"}, "<start> － 第一話", "<start>"},
    {"title then memo", {"title(\"小さな試し\")", "memo(\"第一話\")"}, "小さな試し － 第一話", "小さな試し"},
    {"an empty memo after a chapter", {"title(\"小さな試し\")", "memo(\"第一話\")", "memo(\"\")"}, "小さな試し",
     "小さな試し"},
    {"title after memo", {"memo(\"第一話\")", "title(\"小さな試し\")"}, "小さな試し", "小さな試し"},
    {"backtitle from a chapter",
     {"title(\"小さな試し\")", "memo(\"第一話\")", "wait(100)", "backtitle()"},
     "小さな試し",
     "小さな試し"},
};

struct OneCaption : kvtest::Process, ::testing::WithParamInterface<CaptionCase> {
  CKivBase* Engine() { return globals.m_App.m_pKivBase; }
  std::string Caption() {
    pl::Window* w = GetMainWindowHandle();
    return w ? kvtest::Utf8(pl::GetWindowText(w)) : std::string();
  }
  std::int32_t Var(const char* name) {
    if (!Engine()) return -999;
    CScriptEngine& s = Engine()->Script();
    ValueNode* v = s.FindVariable(s.m_Root, name);
    return v ? v->nValue : -999;
  }
};

TEST_P(OneCaption, EveryPlaceShowsTheGamesCaption) {
  const CaptionCase& c = GetParam();
  // The title marks that it runs; the script's lines come after a wait, so
  // that the caption before them is seen.
  ASSERT_TRUE(kvtest::WriteFile(folder / "txt/TITLE.TXT",
                                "::START\r\n\r\n%done=2\r\n^wh(1==1)\r\nwait(1000)\r\n^endw\r\n::END\r\n"));
  std::string script = "::START\r\n\r\nvar(%done)\r\nwait(300)\r\n";
  for (const std::string& l : c.lines) script += l + "\r\n";
  script += "%done=1\r\n^wh(1==1)\r\nwait(1000)\r\n^endw\r\n::END\r\n";
  startScript = pl::Utf8ToCp932(script);
  std::string atStart, atEnd, version;
  int doneAt = -1;
  onPump = [&](int count) {
    if (atStart.empty() && Engine() && Var("done") == 0) atStart = Caption();
    if (doneAt < 0 && Var("done") > 0) {
      doneAt = count;
    } else if (doneAt >= 0 && count == doneAt + 20) {
      atEnd = Caption();
      fake.InjectMenuChoice(IDM_VERSION);
    } else if (doneAt >= 0 && count == doneAt + 60) {
      for (const pl::DialogItem& item : fake.dialogs.empty() ? std::vector<pl::DialogItem>{} : fake.dialogs[0].itemsAtStart)
        if (item.id == 1011) version = kvtest::Utf8(item.text);
      QuitYes();
    } else if (count == 5000) {
      QuitYes();
    }
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  ASSERT_GE(doneAt, 0) << "the script did not run to its end";
  ASSERT_FALSE(atStart.empty());
  auto expand = [&](std::string s) {
    const std::string mark = "<start>";
    if (const std::size_t at = s.find(mark); at != std::string::npos) s.replace(at, mark.size(), atStart);
    return s;
  };
  EXPECT_EQ(atEnd, expand(c.window));
  EXPECT_EQ(version, expand(c.version));
}

INSTANTIATE_TEST_SUITE_P(Scripts, OneCaption, ::testing::ValuesIn(kCaptionCases),
                         [](const ::testing::TestParamInfo<CaptionCase>& i) { return kvtest::CaseName(i.param.what); });

}  // namespace
