// The variable and system commands, run as script lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/command_table.h"
#include "engine/global_file.h"
#include "engine/save_file.h"
#include "engine/script_engine.h"
#include "engine/script_loader.h"
#include "engine/variable_commands.h"
#include "framework/globals.h"
#include "platform/backend.h"
#include "platform/fake/fake_backend.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "tests/engine/file_writes.h"
#include "tests/engine/fake_scene.h"
#include "tests/engine/script_test_util.h"
#include "tests/support/test_support.h"

using kvtest::Sj;

namespace {

// Fixture shared by every test here. Members are built in declaration order, so `scene` exists
// before `eng` takes its address. `eng` is destroyed first. State in `eng` lasts for a whole test
// across `Lines` calls.
class CommandsTest : public testing::Test {
 protected:
  // The program folder must point at the temporary directory before `EnsureSaveFolder` runs, so
  // that the "K:" save folder is made inside it. `Reset` then clears the engine before each test.
  void SetUp() override {
    pl::SetProgramFolder(dir.path());
    ASSERT_TRUE(savefile::EnsureSaveFolder("K:"));
    eng.Reset();
  }
  // The program folder is cleared so that it does not outlast this test's temporary directory.
  void TearDown() override { pl::SetProgramFolder(""); }

  // Runs each line in turn as the current line of the root frame.
  void Lines(std::initializer_list<std::string> lines) {
    // Only the lines are replaced on each call. Variables in `m_Root.m_Vars` stay, so a queue
    // declared in one call can be read in the next.
    eng.m_Lines.Clear();
    int n = 1;
    for (const std::string& l : lines) eng.m_Lines.AddText(std::to_string(n++), Sj(l));
    eng.m_Root.m_pLines = &eng.m_Lines;
    // Line index 0 is the first added line, key "1". The loop then calls `ExecuteLine` once per
    // given line, so each call must run exactly one line.
    eng.m_Root.SetLine(0);
    for (std::size_t i = 0; i < lines.size(); ++i) eng.ExecuteLine();
  }
  // The register is the head of the root's variable list; the tests also expect its name to be
  // "reg".
  const ValueNode& Reg() { return *eng.m_Root.m_Vars.Head(); }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    // Box texts are converted from CP932 so that expectations can be written as UTF-8 literals.
    for (const auto& b : fake.boxes) out.push_back(pl::Cp932ToUtf8(b.text));
    return out;
  }

  pl::FakeBackend fake;
  kvtest::TempDir dir;
  kvtest::FakeScene scene;
  CScriptEngine eng{&scene};
};

// The queue gives 5, 6, 7 in the order they were added. The stack gives 2, then 1, then its first
// value "x", and the register takes each popped value's type.
TEST_F(CommandsTest, QueuesAndStacks) {
  Lines({"que(\"q\",5)", "enque(\"q\",6,7)", "deque(\"q\")"});
  EXPECT_EQ(Reg().type, VT_INT);
  EXPECT_EQ(Reg().nValue, 5);
  Lines({"deque(\"q\")"});
  EXPECT_EQ(Reg().nValue, 6);
  Lines({"deque(\"q\")"});
  EXPECT_EQ(Reg().nValue, 7);
  EXPECT_EQ(Reg().name, "reg");
  Lines({"stack(\"s\",\"x\")", "push(\"s\",1,2)", "pop(\"s\")"});
  EXPECT_EQ(Reg().nValue, 2);
  Lines({"pop(\"s\")", "pop(\"s\")"});
  EXPECT_EQ(Reg().type, VT_TEXT);
  EXPECT_EQ(Reg().text, "x");
  EXPECT_TRUE(fake.boxes.empty());

  // Faults: an empty container, a variable of another kind, a missing one,
  // a second declaration, a declaration without a first value.
  Lines({"pop(\"s\")", "var(%n)", "push(\"n\",1)", "deque(\"none\")", "que(\"q\",1)", "pool(\"p\")"});
  EXPECT_EQ(Reg().text, "x");  // unchanged
  // Six lines give four boxes. `var(%n)` is a valid declaration, and `pool("p")` adds neither a
  // variable nor a box. `push` to the integer `n` is reported as an undeclared stack, and `n`
  // keeps its type.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"スタック変数 s は空です。", "スタック変数 n が宣言されていません。",
                                                  "キュー変数 none が宣言されていません。",
                                                  "キュー変数 q が再宣言されました。"}));
  EXPECT_EQ(eng.m_Root.m_Vars.Find("p"), nullptr);
  EXPECT_EQ(eng.m_Root.m_Vars.Find("n")->type, VT_INT);
}

TEST_F(CommandsTest, Declarations) {
  // Digits belong to a name: a number value follows its name with a sign.
  Lines({"var(%i,!f,$t)", "var(%i)", "def名前\"値\"", "def数-7", "def名前-1", "var(#x)"});
  const ValueNode* i = eng.m_Root.m_Vars.Find("i");
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->type, VT_INT);
  EXPECT_EQ(eng.m_Root.m_Vars.Find("f")->type, VT_FLOAT);
  EXPECT_EQ(eng.m_Root.m_Vars.Find("t")->type, VT_TEXT);
  EXPECT_EQ(eng.m_Root.m_Vars.Find(Sj("名前"))->text, Sj("値"));
  ASSERT_NE(eng.m_Root.m_Vars.Find(Sj("数")), nullptr);
  EXPECT_EQ(eng.m_Root.m_Vars.Find(Sj("数"))->nValue, -7);
  // There are three boxes: the second `var(%i)`, the redefinition of `名前`, and the `#` sigil,
  // which is not a valid declaration sigil.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"変数 i が再宣言されました。",
                                                  "定数 名前 が再宣言されているか、同じ名前の変数が存在します。",
                                                  "変数#xの宣言に不正な識別子が使用されています。"}));
  // A second declaration is still appended; lookups keep the older node.
  std::size_t count = 0;
  for (const ValueNode* n = eng.m_Root.m_Vars.Head(); n; n = n->next) count += n->name == "i";
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(eng.m_Root.m_Vars.Find("i"), i);
}

TEST_F(CommandsTest, Debug) {
  Lines({"debug(\"hidden\")"});
  EXPECT_TRUE(fake.boxes.empty());  // dbg is 0
  // Seven lines give four boxes. The assignment and declaration lines show nothing, and each
  // `debug` shows one box, including the one for the undeclared `%gone`. An empty text shows as
  // two adjacent blanks.
  Lines({"%dbg=1", "var(%n,!f,$s)", "%n=3", "debug(%n)", "debug($s)", "debug(\"hi\")", "debug(%gone)"});
  ASSERT_EQ(fake.boxes.size(), 4u);
  EXPECT_EQ(fake.boxes[0].caption, Sj("debugコマンド実行"));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"整数変数 n の値は 3 です。", "文字列変数 s の値は  です。", "hi",
                                                  "変数 gone は宣言されていません。"}));
}

TEST_F(CommandsTest, Globals) {
  // Counts each rename of the global file's temporary file, that is, each completed write of it.
  kvtest::FileWrites globalSaves(kGlobalFileName);
  Lines({"global(%seen,5)"});
  EXPECT_EQ(Reg().nValue, -1);  // new
  EXPECT_EQ(globalSaves.Count(), 1);
  ASSERT_NE(eng.m_Globals.Find("seen"), nullptr);
  EXPECT_EQ(eng.m_Globals.Find("seen")->nValue, 5);
  Lines({"global(%seen,8)"});
  EXPECT_EQ(Reg().nValue, 5);  // the previous value
  EXPECT_EQ(eng.m_Globals.Find("seen")->nValue, 8);
  ValueList stored;
  ASSERT_EQ(LoadGlobalFile("K:", stored), 1);
  ASSERT_NE(stored.Find("seen"), nullptr);
  EXPECT_EQ(stored.Find("seen")->nValue, 8);
  // Only the writes of 5 and 8 reached the disk; the two reads with -1 left the count at 2.
  Lines({"global(%seen,-1)", "global(%other,-1)"});
  EXPECT_EQ(Reg().nValue, -1);
  EXPECT_EQ(eng.m_Globals.Find("other"), nullptr);  // -1 only reads
  EXPECT_EQ(globalSaves.Count(), 2);
  EXPECT_EQ(eng.m_Globals.Find("seen")->nValue, 8);

  // Declared again with another sigil: the type changes with the value.
  Lines({"global($seen,\"text\")"});
  // The register receives the old value with its old integer type, while the stored global takes
  // the new sigil's type.
  EXPECT_EQ(Reg().type, VT_INT);
  EXPECT_EQ(Reg().nValue, 8);
  EXPECT_EQ(eng.m_Globals.Find("seen")->type, VT_TEXT);
  EXPECT_EQ(eng.m_Globals.Find("seen")->text, "text");
  Lines({"global(%seen,-1)"});
  EXPECT_EQ(Reg().type, VT_TEXT);

  // The engine's own text, which holds a blank.
  DeclareGlobals(eng, "(%Mode01, 1)");
  ASSERT_NE(eng.m_Globals.Find("Mode01"), nullptr);
  EXPECT_EQ(eng.m_Globals.Find("Mode01")->nValue, 1);
  // There is one box for the bad sigil and one for the undeclared `$none`. `t` is still created,
  // with empty text.
  Lines({"global(#x)", "global($t,$none)"});
  EXPECT_EQ(fake.boxes.size(), 2u);
  EXPECT_EQ(eng.m_Globals.Find("t")->text, "");
}

TEST_F(CommandsTest, ValueCommands) {
  struct Case {
    const char* line;
    char type;
    std::int32_t value;
    const char* text;  // UTF-8, for text results
  } cases[] = {
      {"max(3,9,9)", '%', 1, nullptr},
      {"min(3,9,1)", '%', 2, nullptr},
      {"max()", '%', 0, nullptr},
      {"max(3,\"x\",7)", '%', 2, nullptr},
      {"num(\"－１２\")", '%', -12, nullptr},
      {"num(\"0x1F\")", '%', 31, nullptr},
      {"num(\"０ｘ１Ｆ\")", '%', 31, nullptr},
      {"num(5)", '%', 0, nullptr},
      {"str(-5)", '$', 0, "－５"},
      {"str(\"x\")", '$', 0, "０"},
  };
  for (const Case& c : cases) {
    // Boxes are cleared per case, so the check at the end of the loop judges each line alone.
    fake.boxes.clear();
    Lines({c.line});
    EXPECT_EQ(Reg().type, c.type) << c.line;
    if (c.type == '%') {
      EXPECT_EQ(Reg().nValue, c.value) << c.line;
    } else {
      EXPECT_EQ(pl::Cp932ToUtf8(Reg().text), c.text) << c.line;
    }
    EXPECT_TRUE(fake.boxes.empty()) << c.line;
  }
  // str of a float ends after its integer part.
  eng.m_Root.m_Vars.AddFloat("f", 2.5f);
  Lines({"str(!f)"});
  EXPECT_EQ(pl::Cp932ToUtf8(Reg().text), "２");
}

TEST_F(CommandsTest, Rand) {
  eng.SeedRandom(1);
  Lines({"rand(100)"});
  // The C runtime generator from seed 1: 41 first.
  EXPECT_EQ(Reg().nValue, 41);
  Lines({"rand(32768)"});
  EXPECT_EQ(Reg().nValue, 18467);
  // Two calls in the same millisecond differ: the generator is not seeded again.
  Lines({"rand(32768)"});
  EXPECT_EQ(Reg().nValue, 6334);
  EXPECT_TRUE(fake.boxes.empty());
  // Between them, `rand(0)` and `rand("x")` leave two boxes, and the first carries the
  // bad-argument text with the "デバッグ" caption.
  Lines({"rand(0)"});
  EXPECT_EQ(Reg().nValue, 0);
  Lines({"rand(\"x\")"});
  ASSERT_EQ(fake.boxes.size(), 2u);
  EXPECT_EQ(fake.boxes[0].text, Sj("randコマンドの引数が不正です。"));
  EXPECT_EQ(fake.boxes[0].caption, Sj("デバッグ"));
}

TEST_F(CommandsTest, ModeWaitsAndSwitches) {
  Lines({"saveenable", "loadenable"});
  EXPECT_EQ(eng.m_bSaveEnabled, 1);
  EXPECT_EQ(eng.m_bLoadEnabled, 1);
  Lines({"mode(2)", "savedisable", "loaddisable"});
  EXPECT_EQ(eng.m_nMode, 2);
  EXPECT_EQ(eng.m_bSaveEnabled, 1);  // only in mode 0
  EXPECT_EQ(eng.m_bLoadEnabled, 1);
  Lines({"mode(0)", "savedisable"});
  EXPECT_EQ(eng.m_bSaveEnabled, 0);

  Lines({"skipdisable"});
  EXPECT_FALSE(scene.skipEnabled);
  Lines({"pause"});
  EXPECT_EQ(scene.pauses, 1);  // whether it waits is the scene's rule
  // `BeginPause` set a pause wait; clearing `pending` lets the later waits be seen on their own.
  scene.pending = 0;
  Lines({"skipenable"});
  EXPECT_TRUE(scene.skipEnabled);

  // The manual clock makes the wait's start exactly 5000. A negative length is stored as 0.
  fake.manualClock().Set(5000);
  Lines({"wait(250)"});
  EXPECT_EQ(scene.pending, PND_TIMER);
  EXPECT_EQ(scene.waitStart, 5000u);
  EXPECT_EQ(scene.waitLength, 250u);
  scene.pending = 0;
  Lines({"wait(-5)"});
  EXPECT_EQ(scene.waitLength, 0u);

  scene.backlog = {"a"};
  scene.pageText = "b";
  // `clrbacklog` empties both the backlog and the current page text.
  Lines({"clrbacklog"});
  EXPECT_TRUE(scene.backlog.empty());
  EXPECT_TRUE(scene.pageText.empty());
}

TEST_F(CommandsTest, Font) {
  // The words the engine starts with, before any font was made: the font
  // is made and measured all the same.
  Lines({"fnt(20,16777215,0,0)"});
  EXPECT_EQ(scene.fontSizes, (std::vector<std::int32_t>{20}));
  // Equals the advance that `FakeScene` returns from `SetScreenFont`.
  EXPECT_EQ(eng.m_nLetterSpacing, 22);
  Lines({"fnt(20,16777215,0,0)"});
  EXPECT_EQ(scene.fontSizes.size(), 1u);  // nothing changed
  Lines({"fnt(24,255,0,0)"});
  EXPECT_EQ(scene.fontSizes, (std::vector<std::int32_t>{20, 24}));
  Lines({"fnt(24,255,258,0x123456)"});
  // 258 & 0xFF is 2, which lands in the top byte above the 24-bit colour, giving 0x02 << 24 |
  // 0x123456. The changed shadow also made a third font.
  EXPECT_EQ(eng.m_nShadow, 0x02123456);  // the offset masked to its byte
  EXPECT_EQ(scene.fontSizes.size(), 3u);
}

TEST_F(CommandsTest, CaptionAndExit) {
  pl::WindowDesc desc;
  pl::Window* w = pl::CreateWindow(desc, [](pl::Window* hw, std::uint32_t id, pl::WPARAM wp, pl::LPARAM lp) {
    return pl::DefWindowProc(hw, id, wp, lp);
  });
  ASSERT_NE(w, nullptr);
  // Registered as the main window so that `title` and `memo` write to its caption.
  SetMainWindowHandle(w);
  Lines({"title(\"ゲーム\")"});
  EXPECT_EQ(w->caption, Sj("ゲーム"));
  Lines({"memo(\"第一章\")"});
  // The chapter is joined to the title with " － ", and an empty `memo` drops it again.
  EXPECT_EQ(w->caption, Sj("ゲーム － 第一章"));
  Lines({"memo(\"\")"});
  EXPECT_EQ(w->caption, Sj("ゲーム"));
  // A title of 255 bytes is kept to its 63.
  Lines({"title(\"" + std::string(200, 'x') + "あ\")"});
  // Only the first 63 bytes are kept, all of them 'x', so the two-byte character never reaches the
  // caption.
  EXPECT_EQ(w->caption, std::string(63, 'x'));

  // The queue is emptied first so that only messages posted by `exit` are examined; the loop
  // drains every message in search of `WM_CLOSE`.
  pl::ClearMessageQueue();
  Lines({"exit"});
  pl::Message msg;
  bool closed = false;
  while (pl::PeekMessage(&msg)) closed |= msg.id == pl::WM_CLOSE;
  EXPECT_TRUE(closed);
  // The main handle is cleared before the window is freed, so that nothing later reaches the freed
  // window.
  SetMainWindowHandle(nullptr);
  pl::FreeWindow(w);
}

}  // namespace
