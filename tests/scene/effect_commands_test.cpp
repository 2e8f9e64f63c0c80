// The screen-effect commands driven through scripts: the operation each
// fills in the pending table with its parameters, the windows they hide
// or keep, the wait they start, the colour tone and the sprite-kind query.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/blit.h"
#include "scene/pending.h"
#include "tests/scene/effects_harness.h"

namespace {

using kvtest::EffectsTest;
using Strings = std::vector<std::string>;

// Each test rebuilds the scene with RunWith and drives commands through More. Op turns a
// pending-table entry into one vector, so a whole operation is checked with a single comparison.
class EffectCommandsTest : public EffectsTest {
 protected:
  // Sprite 1: a 200 x 50 picture at (300, 100) with the alignment.
  void Character(int align) {
    Solid(Sprite(1), "c", 200, 50, 0x00FF0000);
    Sprite(1).m_nX = 300;
    Sprite(1).m_nY = 100;
    // The alignment shifts where ef places the sprite. With this 200-wide picture, alignment 1
    // subtracts half the width (100) from a target x and alignment 2 subtracts the whole width
    // (200).
    Sprite(1).m_nAlign = static_cast<std::uint8_t>(align);
  }
  // Entry 0 is the main operation. Entries 1 and up hold the parallel moves that efex fills in.
  std::vector<std::int32_t> Op(int entry = 0) {
    const PendingOp& op = Scene().m_Ops[entry];
    std::vector<std::int32_t> v{op.code};
    v.insert(v.end(), op.p, op.p + 8);
    return v;
  }
};

// Worked rows: "ef(1,2,40,…)" with alignment 1 gives x 40 - 100 = -60, and with alignment 2 it
// gives 40 - 200 = -160. Kind 5 stores the sprite's place (300, 100) and the move to the target:
// 40 - 300 = -260 and 60 - 100 = -40. Kind 7 with alignment 1 gives 400 - 100 - 300 = 0.
TEST_F(EffectCommandsTest, EfFillsTheOperationOfEachKind) {
  Picture("n", 100, 40);
  const std::int32_t t = 100000;  // the clock when the command runs
  struct Case {
    const char* line;
    int align;
    std::vector<std::int32_t> op;  // code, p1 .. p8
  } cases[] = {
      {"ef(1,1,40,60,100,500)", 0, {39, 1, 40, 60, 100, 500, t, 0, 0}},
      {"ef(1,2,40,60,100,500)", 1, {40, 1, -60, 60, 100, 500, t, 0, 0}},
      {"ef(1,4,40,60,100,500)", 2, {42, 1, -160, 60, 100, 500, t, 0, 0}},
      {"ef(1,5,40,60,0,500)", 0, {43, 1, 300, 100, -260, -40, 500, t, 0}},
      {"ef(1,7,400,60,0,500)", 1, {45, 1, 300, 100, 0, -40, 500, t, 0}},
      {"ef(1,6,40,60,\"n\",500,20,30)", 0, {44, 1, 20, 30, 20, 30, 500, t, 0}},
      {"ef(1,8,40,60,\"n\",500,25)", 0, {46, 1, 40, 60, 25, 0, 500, t, 0}},
      {"ef(1,9,0,0,0,500,25)", 0, {47, 1, 300, 100, 25, 0, 500, t, 0}},
      {"ef(1,11)", 0, {48, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"ef(-1,12)", 0, {49, -1, 0, 0, 0, 0, 0, 0, 0}},
      {"ef(1,16)", 0, {50, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"ef(1,17)", 0, {51, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"ef(-1,18,10,20,330,400)", 0, {52, -1, 10, 20, 10, 400, t, 0, 0}},
      {"ef(1,19,10,20,100,400)", 0, {53, 1, 10, 20, 3, 400, t, 0, 0}},
      {"ef(-1,20)", 0, {54, -1, 0, 0, 0, 0, 0, 0, 0}},
      {"ef(1,28)", 0, {62, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"ef(-1,29,4,4,66,300)", 0, {63, -1, 4, 4, 2, 300, t, 0, 0}},
      // The spin's place is the sprite's own (at 300, 100) moved by a, b,
      // whatever its alignment.
      {"ef(1,30,40,60,0,700)", 1, {64, 1, 340, 160, 700, t, 700, 0, 0}},
      {"ef(1,30,40,60,0,0,1)", 2, {64, 1, 340, 160, 1000, t, 0, 0, 0}},
  };
  // RunWith({}) starts each case from an empty pending table, so entry 0 only holds this line's
  // operation.
  for (const Case& c : cases) {
    RunWith({});
    Character(c.align);
    More({c.line});
    EXPECT_EQ(Op(), c.op) << c.line;
    EXPECT_EQ(Scene().m_nPendingState, PND_OPERATION) << c.line;
    // Saving is switched off for as long as an operation is pending.
    EXPECT_EQ(eng.m_bSaveEnabled, 0) << c.line;
  }
  EXPECT_TRUE(TakeBoxes().empty());
}

// Kinds 1, 20 and 30 hide the window and ask for a layer rebuild. Kinds 11, 19 and 29 leave the
// window shown and request no rebuild.
TEST_F(EffectCommandsTest, EfTimeZeroRunsASecondAndTheWindowsFollowTheKind) {
  struct Case {
    const char* line;
    int windowState;
    int rebuild;
  } cases[] = {
      {"ef(1,1,0,0,10,0)", 2, 1}, {"ef(1,11,0,0,0,0)", 1, 0}, {"ef(-1,19,1,1,99,0)", 1, 0},
      {"ef(-1,29,1,1,99,0)", 1, 0}, {"ef(-1,20,0,0,0,0)", 2, 1}, {"ef(1,30,0,0,0,0)", 2, 1},
  };
  for (const Case& c : cases) {
    RunWith({});
    Character(0);
    Window().m_nState = 1;
    Presentation().m_bLayersNeedRebuild = 0;
    More({c.line});
    EXPECT_EQ(Window().m_nState, c.windowState) << c.line;
    EXPECT_EQ(Presentation().m_bLayersNeedRebuild, c.rebuild) << c.line;
  }
  // A time of 0 becomes 1000. For kind 5 the time sits in p[5], after the two place and two move
  // values.
  RunWith({});
  Character(0);
  More({"ef(1,5,0,0,0,0)"});
  EXPECT_EQ(Scene().m_Ops[0].p[5], 1000);
}

// The window is shown and saving is on beforehand, so the test can see that an unknown kind hides
// the window but neither blocks saving nor parks the script.
TEST_F(EffectCommandsTest, EfUnknownKindOrBadSpriteStartsNoWait) {
  RunWith({});
  Character(0);
  eng.m_bSaveEnabled = 1;
  Window().m_nState = 1;
  // An unknown kind only hides the windows: nothing would end a wait.
  More({"ef(1,10,0,0,0,0)"});
  EXPECT_EQ(Scene().m_Ops[0].code, 0);
  EXPECT_EQ(Window().m_nState, 2);
  EXPECT_EQ(Scene().m_nPendingState, 2u);  // the script ran on to its closing wait
  EXPECT_EQ(eng.m_bSaveEnabled, 1);
  // Three bad sprite numbers, each with a different kind: 9, -1 for kind 5, and 7. Each one gives
  // its own debug box, and none of them fills entry 0.
  More({"ef(9,1,0,0,10,0)", "ef(-1,5,0,0,0,0)", "ef(7,11)"});
  EXPECT_EQ(TakeBoxes(), Strings(3, "デバッグ:ef コマンドのスプライト指定が間違っています。"));
  EXPECT_EQ(Scene().m_Ops[0].code, 0);
}

// With m_nMode at 1, a pending operation leaves both switches as they were. The mode is set back
// to 0 at the end of the test.
TEST_F(EffectCommandsTest, TheSaveLockKeepsTheSaveSwitches) {
  RunWith({});
  Character(0);
  eng.m_nMode = 1;
  eng.m_bSaveEnabled = 1;
  eng.m_bLoadEnabled = 1;
  More({"ef(1,1,0,0,10,100)"});
  EXPECT_EQ(eng.m_bSaveEnabled, 1);
  EXPECT_EQ(eng.m_bLoadEnabled, 1);
  eng.m_nMode = 0;
}

// Sprite 1 has alignment 1, so efex(1,11,500,90) stores the target x as 500 - 100 = 400. The
// efex(2,13,…) move starts from sprite 2's place (10, 20).
TEST_F(EffectCommandsTest, EfexGroupsParallelMovesUnderOneMainOperation) {
  Picture("n", 100, 40);
  RunWith({});
  Character(1);
  Solid(Sprite(2), "d", 60, 60, 0x0000FF00);
  Sprite(2).m_nX = 10;
  Sprite(2).m_nY = 20;
  Window().m_nState = 1;
  More({"efex(1,11,500,90)", "efex(2,13,70,80)", "efex(3,12,0,0,\"n\",5,6)"});
  // The parallel entries carry no clock value. Only the main operation in entry 0 records the time
  // it started.
  EXPECT_EQ(Op(1), (std::vector<std::int32_t>{68, 1, 300, 100, 400, 90, 0, 0, 0}));
  EXPECT_EQ(Op(2), (std::vector<std::int32_t>{70, 2, 10, 20, 70, 80, 0, 0, 0}));
  // Kind 12 loads picture "n" onto sprite 3 and places it at (5, 6).
  EXPECT_EQ(Op(3), (std::vector<std::int32_t>{69, 3, 5, 6, 0, 0, 0, 0, 0}));
  EXPECT_STREQ(Sprite(3).m_szName, "n");
  // The parallel entries leave the script running and the window shown.
  EXPECT_EQ(Window().m_nState, 1);
  EXPECT_EQ(Scene().m_nPendingState, 2u);
  More({"efex(0,2,800)"});
  // The main entry holds the time 800 and the clock 100000. Writing it leaves entries 1 and 3 as
  // they were, and only now is the window hidden and the script left waiting.
  EXPECT_EQ(Op(0), (std::vector<std::int32_t>{66, 800, 100000, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Op(1)[0], 68);
  EXPECT_EQ(Op(3)[0], 69);
  EXPECT_EQ(Window().m_nState, 2);
  EXPECT_EQ(Scene().m_nPendingState, PND_OPERATION);
}

// The code mapping the table shows: 1 maps to 6; 10 and 13 drop by one (9, 12); 15 through 39 drop
// by two (13 to 37). Kinds 3, 14, 40 and -2 fall back to code 5 with time 0. ud(1,0) gets the
// default time of 1000.
TEST_F(EffectCommandsTest, UdChoosesTheTransitionAndItsTime) {
  struct Case {
    const char* line;
    std::int32_t code, time;
  } cases[] = {
      {"ud(1,700)", 6, 700},  {"ud(1,0)", 6, 1000}, {"ud(3,700)", 5, 0},   {"ud(14,700)", 5, 0},
      {"ud(10,8)", 9, 8},     {"ud(13,8)", 12, 8},  {"ud(15,4)", 13, 4},   {"ud(18,4)", 16, 4},
      {"ud(19,300)", 17, 300}, {"ud(39,300)", 37, 300}, {"ud(40,300)", 5, 0}, {"ud(-2,300)", 5, 0},
  };
  for (const Case& c : cases) {
    RunWith({});
    Window().m_nState = 1;
    More({c.line});
    // Every transition covers the whole 1024 x 600 screen from (0, 0), and its start is stamped
    // with the clock.
    EXPECT_EQ(Op(), (std::vector<std::int32_t>{c.code, 0, 0, 1024, 600, c.time, 100000, 0, 0})) << c.line;
    EXPECT_EQ(Window().m_nState, 2) << c.line;
    EXPECT_EQ(Scene().m_nPendingState, PND_OPERATION) << c.line;
  }
}

// A cut hides no window, unlike the other transitions, but the script still waits on it.
TEST_F(EffectCommandsTest, UdZeroCutsAndKeepsTheWindow) {
  RunWith({});
  Window().m_nState = 1;
  More({"ud(0)"});
  EXPECT_EQ(Op()[0], OP_CUT);
  EXPECT_EQ(Window().m_nState, 1);
  EXPECT_EQ(Scene().m_nPendingState, PND_OPERATION);
}

// The rule picture's name gets ".msk" added and is read from GRP. The 4 x 2 index picture is
// stretched to the full screen.
TEST_F(EffectCommandsTest, UdTwoLoadsTheRulePictureAndTakesTheThirdArgument) {
  const std::string recipe = dir / "rule.recipe";
  ASSERT_TRUE(kvtest::WriteFile(recipe, "variant 8\nsize 4 2\npalette 0 0 0 0\npalette 1 255 255 255\n"
                                        "pairs 0 1 0 1 1 0 1 0\n"));
  ASSERT_EQ(kvtest::RunCommand(kvtest::ToolPath("abmpack") + " " + dir / "GRP/wipe.msk" + " " + recipe), 0);
  RunWith({"ud(2,\"wipe\",400)"});
  EXPECT_EQ(Op()[0], OP_RULE);
  EXPECT_EQ(Op()[5], 400);
  EXPECT_STREQ(Presentation().m_RuleMask.m_szName, "wipe.msk");
  EXPECT_EQ(Presentation().m_RuleMask.m_nWidth, 1024);
  EXPECT_EQ(Presentation().m_RuleMask.m_nHeight, 600);
  // Stretched over the screen: the file's 4 x 2 indices (its rows stored
  // bottom-up) in quarters and halves.
  const std::vector<std::uint8_t>& plane = Presentation().m_RuleMask.m_Plane;
  ASSERT_EQ(plane.size(), 1024u * 600u);
  const int top[4] = {1, 0, 1, 0};
  for (int q = 0; q < 4; ++q) {
    // Each file column covers 256 pixels and each file row covers 300. Row 10 therefore shows the
    // file's top row (1, 0, 1, 0) and row 590 shows its bottom row (0, 1, 0, 1).
    EXPECT_EQ(plane[10 * 1024 + q * 256 + 100], top[q]) << q;
    EXPECT_EQ(plane[590 * 1024 + q * 256 + 100], 1 - top[q]) << q;
  }
  More({"ud(2,\"wipe\",0)"});
  EXPECT_EQ(Op()[5], 1000);
  // Without its picture the change still takes its time.
  More({"ud(2,\"none\",300)"});
  EXPECT_EQ(TakeBoxes(), Strings{"ファイルオープンエラー:不正なグラフィック指定：none.msk"});
  // A missing mask falls back to a dissolve that keeps the requested time of 300.
  EXPECT_EQ(Op()[0], OP_DISSOLVE);
  EXPECT_EQ(Op()[5], 300);
}

// bout(0) gets a time of 1, not the 1000 that ef and ud use for zero.
TEST_F(EffectCommandsTest, FadesTakeTheWindowsOffTheScreen) {
  struct Case {
    const char* line;
    std::int32_t code, time;
  } cases[] = {
      {"bout(300)", OP_BLACK_OUT, 300}, {"bin(200)", OP_BLACK_IN, 200}, {"wout(100)", OP_WHITE_OUT, 100},
      {"win(50)", OP_WHITE_IN, 50},     {"bout(0)", OP_BLACK_OUT, 1},
  };
  for (const Case& c : cases) {
    RunWith({});
    Window().m_nState = 1;
    // Layer 2 and layer 0 are filled with different colours, so the window's area can be told
    // apart from the rest of the page.
    ClearVirtualScreen(GetVirtualScreen(2), 0x00112233);
    ClearVirtualScreen(GetVirtualScreen(0), 0x00FFFFFF);
    More({c.line});
    EXPECT_EQ(Op(), (std::vector<std::int32_t>{c.code, c.time, 100000, 0, 0, 0, 0, 0, 0})) << c.line;
    EXPECT_EQ(Window().m_nState, 2) << c.line;
    // The window's place shows the scene again; the rest waits for the fade.
    EXPECT_EQ(At(0, 150, 450), At(2, 150, 450)) << c.line;
    EXPECT_EQ(At(0, 50, 50), 0xFFFFFFu) << c.line;
  }
}

// Only shown normal sprites take the tone. The system sprite (class 1) and the unnamed sprite 2
// keep the colour 0x806040.
TEST_F(EffectCommandsTest, MonoTonesShownNormalSpritesAndLaterLoads) {
  RunWith({});
  Solid(Sprite(0), "bg", 4, 4, 0x00806040);
  Solid(Sprite(1), "sys", 4, 4, 0x00806040, 1);
  Solid(Sprite(2), "hidden", 4, 4, 0x00806040);
  Sprite(2).m_szName[0] = '\0';
  std::vector<std::uint32_t> sepia(Sprite(0).m_Pixels), grey(Sprite(0).m_Pixels);
  ApplyTone(sepia.data(), sepia.size(), 2);
  ApplyTone(grey.data(), grey.size(), 0);
  ASSERT_NE(sepia, Sprite(0).m_Pixels);

  // mono(-1) stores tone 0 and leaves the pixels untouched, even though ApplyTone with 0 would
  // make them grey.
  More({"mono(-1)"});
  EXPECT_EQ(GetSpriteTone(), 0);
  EXPECT_EQ(Sprite(0).m_Pixels[0] & 0xFFFFFFu, 0x806040u);

  // mono(n) stores the tone n + 1, so mono(1) becomes tone 2, which is the sepia computed above.
  More({"mono(1)"});
  EXPECT_EQ(GetSpriteTone(), 2);
  EXPECT_EQ(Sprite(0).m_Pixels, sepia);
  EXPECT_EQ(Sprite(1).m_Pixels[0] & 0xFFFFFFu, 0x806040u);
  EXPECT_EQ(Sprite(2).m_Pixels[0] & 0xFFFFFFu, 0x806040u);

  // A sprite loaded while the tone is set comes up toned.
  Picture("g", 4, 4, 0xFF806040);
  More({"chon(3,\"g\",0,0,0,0)"});
  std::vector<std::uint32_t> loaded(16, 0xFF806040u);
  ApplyTone(loaded.data(), loaded.size(), 2);
  EXPECT_EQ(Sprite(3).m_Pixels, loaded);

  // Tones past the seven colours are grey.
  Solid(Sprite(0), "bg", 4, 4, 0x00806040);
  // mono(8) stores tone 9 and mono(30) stores tone 31. Both produce the same pixels as ApplyTone
  // with 0.
  More({"mono(8)"});
  EXPECT_EQ(GetSpriteTone(), 9);
  EXPECT_EQ(Sprite(0).m_Pixels, grey);
  Solid(Sprite(0), "bg", 4, 4, 0x00806040);
  More({"mono(30)"});
  EXPECT_EQ(GetSpriteTone(), 31);
  EXPECT_EQ(Sprite(0).m_Pixels, grey);
}

TEST_F(EffectCommandsTest, FillHidesTheBackgroundAndSetsTheColour) {
  Picture("bg", 8, 8);
  RunWith({"bgon(\"bg\",0,0)", "fill(0x1FF,0x22,0x133)"});
  EXPECT_EQ(Sprite(0).m_szName[0], '\0');
  // Only each argument's low byte is kept: 0x1FF becomes FF and 0x133 becomes 33, with red in the
  // high byte.
  EXPECT_EQ(Presentation().m_dwFillColor, 0xFF2233u);
}

// Sprites of kind 0 also lose their name, so they count as not shown. The table checks the answers
// for negative queries, for query 1 and for unmatched queries.
TEST_F(EffectCommandsTest, TheSpriteKindQuery) {
  RunWith({});
  struct Case {
    std::vector<std::int8_t> kinds;  // sprites 0.. (0: not shown)
    std::int32_t query;
    int expected;
  } cases[] = {
      {{24, 2, 0, 0}, -2, 1}, {{24, 1, 0, 0}, -2, 0}, {{0, 0, 1, 0}, -3, 1}, {{0, 0, 0, 3}, -4, 1},
      {{0, 8, 32, -8}, -1, 0}, {{24, 8, 3, 0}, -1, 1}, {{0, 2, 0, 0}, 1, 1}, {{0, 24, 0, 0}, 1, 0},
      {{0, 0, 0, 0}, -1, 0},  {{3, 0, 0, 0}, 9, 0},   {{0, 1, 0, 0}, -7, 0},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) {
      Solid(Sprite(i), "s", 2, 2, 0);
      Sprite(i).m_nKind = c.kinds[static_cast<std::size_t>(i)];
      if (c.kinds[static_cast<std::size_t>(i)] == 0) Sprite(i).m_szName[0] = '\0';
    }
    EXPECT_EQ(HasVisibleSpriteKind(c.query), c.expected) << c.query;
  }
  // Once the object tables are freed, every query answers 0.
  tables.FreeAll();
  EXPECT_EQ(HasVisibleSpriteKind(-1), 0);
}

TEST_F(EffectCommandsTest, ClsHomesTheWindowTextAndReadalSetsTheSwitch) {
  RunWith({"wnd(0,4,10,8,4,0,3,5)"});
  Window().m_nCursorX = 90;
  Window().m_nLine = 2;
  Window().m_nColumn = 3;
  More({"cls(0)", "readal(5)"});
  // cls puts the cursor back at the window's text origin (10, 8), which wnd set, and clears the
  // line and column.
  EXPECT_EQ(Window().m_nCursorX, 10);
  EXPECT_EQ(Window().m_nCursorY, 8);
  EXPECT_EQ(Window().m_nLine, 0);
  EXPECT_EQ(Window().m_nColumn, 0);
  EXPECT_EQ(text.m_Settings.readMarkDisplay, 1);
  // Any nonzero readal value stores 1 and 0 stores 0. cls(4) names a window that does not exist
  // and gets a debug box.
  More({"readal(0)", "cls(4)"});
  EXPECT_EQ(text.m_Settings.readMarkDisplay, 0);
  EXPECT_EQ(TakeBoxes(), Strings{"デバッグ:cls コマンドのウィンドウ番号指定が間違っています。"});
}

}  // namespace
