// Loading a game dissolves into the loaded picture before the story goes
// on: a game saved at a choice comes back, after the dissolve, with the
// same choices waiting and taking a click; until the dissolve ends the
// story waits on it.
#include <gtest/gtest.h>

#include "engine/read_mark_file.h"
#include "engine/save_slot.h"
#include "engine/settings_record.h"
#include "app/slot_scene.h"
#include "graphics/virtual_screen.h"
#include "scene/presentation.h"
#include "scene/transition_stepper.h"
#include "tests/scene/scene_harness.h"

namespace {

using kvtest::Sj;

class LoadDissolveTest : public kvtest::SceneScriptTest {
 protected:
  // Screens are created before the presentation is reset and wired to the fixture's text, script
  // and settings. The transition stepper is reset last, so no state from an earlier test carries
  // over.
  void SetUp() override {
    SceneScriptTest::SetUp();
    ASSERT_TRUE(CreateVirtualScreens(nullptr));
    scene.text = &text;
    ResetPresentation();
    SetObjectTables(&tables);
    Presentation().m_pText = &text;
    Presentation().m_pScript = &eng;
    Presentation().m_pSettings = &settings;
    settings.m_nTextSpeed = 3;
    ResetTransitionStepper();
  }
  void TearDown() override {
    // Teardown runs in reverse: the presentation is dropped before the screens it draws on are
    // freed.
    ResetPresentation();
    FreeVirtualScreens();
    SceneScriptTest::TearDown();
  }
  // Ticks of the render tick until the dissolve has gone.
  int Dissolve() {
    // Each tick advances the manual clock by 33 ms, then steps the transition over screens 0, 1
    // and 3. The 100-tick cap ends the loop if the dissolve never finishes.
    int ticks = 0;
    while (Scene().m_Ops[0].code == OP_LOAD_DISSOLVE && ticks < 100) {
      fake.manualClock().Advance(33);
      TransitionStep(GetVirtualScreen(0)->m_Surface, GetVirtualScreen(1)->m_Surface, GetVirtualScreen(3)->m_Surface);
      ++ticks;
    }
    return ticks;
  }
  std::int32_t Reg() {
    const ValueNode* r = eng.Reg();
    // -999 marks that no register node exists.
    return r ? r->nValue : -999;
  }

  // Members are built in declaration order. text must precede slotScene, and slotScene and marks
  // must precede ctx, because each takes references to the earlier ones.
  CMessageText text{eng, tables};
  CSlotScene slotScene{tables, text};
  CReadMarks marks;
  CSettings settings;
  SaveGameContext ctx{eng, slotScene, marks, ""};
};

TEST_F(LoadDissolveTest, AGameSavedAtAChoiceComesBackWithItsChoices) {
  Run({"::START", "var(%a)", "wnd(1)", "wnd(0,1,600,150)", "wnd(0,2,100,400)", "wnd(0,4,10,8,4,0,3,20)", "%a=1",
       "/はい/いいえ/あとで//", "%a=2", "/ちがう//"});
  ASSERT_EQ(Scene().m_nPendingState, PND_SLCT);
  ASSERT_EQ(text.Choices().ChoiceCount(), 3);
  std::vector<ChoiceRecord> before;
  for (int i = 0; i < 3; ++i) before.push_back(text.Choices().Choice(i));
  TakeBoxes();
  // Boxes are cleared first, so the failure message counts only those raised by the save.
  ASSERT_EQ(SaveGame(ctx, 4, nullptr, 0, 0), 1) << TakeBoxes().size();

  // The story goes on to the next choice.
  ASSERT_TRUE(text.Choices().ApplyChoice(2));
  Continue();
  ASSERT_EQ(Scene().m_nPendingState, PND_SLCT);
  ASSERT_EQ(text.Choices().ChoiceCount(), 1);

  ASSERT_EQ(LoadGame(ctx, 4, 0), 1);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
  // The dissolve runs first, and the story waits on it.
  EXPECT_EQ(Scene().m_Ops[0].code, OP_LOAD_DISSOLVE);
  // p[4] holds the dissolve length and p[6] the wait to restore once it ends.
  EXPECT_EQ(Scene().m_Ops[0].p[4], kLoadDissolveMs);
  EXPECT_EQ(Scene().m_Ops[0].p[6], static_cast<std::int32_t>(PND_SLCT));
  EXPECT_EQ(Scene().m_nPendingState, PND_OPERATION);
  // While the dissolve runs the pending state is PND_OPERATION, so Continue runs no line and the
  // three restored choices stay.
  Continue();
  EXPECT_EQ(text.Choices().ChoiceCount(), 3) << "no line runs behind the dissolve";

  const int ticks = Dissolve();
  // The dissolve ends on the first tick at which the clock reaches its length, so the elapsed time
  // lies in [kLoadDissolveMs, kLoadDissolveMs + 33).
  EXPECT_GE(ticks * 33, kLoadDissolveMs);
  EXPECT_LT(ticks * 33, kLoadDissolveMs + 33);
  EXPECT_EQ(Scene().m_Ops[0].code, 0);
  ASSERT_EQ(Scene().m_nPendingState, PND_SLCT);
  ASSERT_EQ(text.Choices().ChoiceCount(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ChoiceRecord& c = text.Choices().Choice(i);
    EXPECT_EQ(c.m_strText, before[static_cast<std::size_t>(i)].m_strText);
    EXPECT_EQ(c.m_nX, before[static_cast<std::size_t>(i)].m_nX);
    EXPECT_EQ(c.m_nY, before[static_cast<std::size_t>(i)].m_nY);
    EXPECT_EQ(c.m_nWidth, before[static_cast<std::size_t>(i)].m_nWidth);
    EXPECT_EQ(c.m_nHeight, before[static_cast<std::size_t>(i)].m_nHeight);
  }
  EXPECT_EQ(text.Choices().Choice(1).m_strText, Sj("いいえ"));
  // -1 means no choice is highlighted after the load.
  EXPECT_EQ(text.Choices().Highlighted(), -1);
  EXPECT_EQ(tables.WindowAt(0)->m_nState, 1) << "the window shows the choices";

  // A click on the second choice takes it.
  const CTextWindow& w = *tables.WindowAt(0);
  const ChoiceRecord& second = text.Choices().Choice(1);
  // (Without a font the rectangles have no width: their left edge is hit.)
  EXPECT_EQ(text.Choices().ChoiceAt(w.m_nX + second.m_nX, w.m_nY + second.m_nY + second.m_nHeight / 2), 1);
  EXPECT_TRUE(text.Choices().ApplyChoice(1));
  // The register receives the index of the taken choice.
  EXPECT_EQ(Reg(), 1);
  EXPECT_EQ(Scene().m_nPendingState, 0u);
  Continue();
  EXPECT_EQ(eng.m_Root.m_Vars.Find("a")->nValue, 2);
}

TEST_F(LoadDissolveTest, AGameSavedInAClickWaitWaitsAgainAfterTheDissolve) {
  Run({"::START", "var(%a)", "wnd(1)", "wnd(0,1,600,150)", "wnd(0,2,100,400)", "wnd(0,4,10,8,4,0,3,20)", "%a=1",
       "あいう", "%a=2", "えお"});
  // Each step reveals more text until typing ends in the page wait. 50 steps bound the loop.
  for (int i = 0; i < 50 && Scene().m_nPendingState == PND_TYPING; ++i) text.ShowTextStep();
  ASSERT_EQ(Scene().m_nPendingState, PND_PROMPT_PAGE);
  const std::string page = text.PageText();
  TakeBoxes();
  ASSERT_EQ(SaveGame(ctx, 4, nullptr, 0, 0), 1);
  // Clearing the wait lets Continue run the next line, so %a becomes 2 before the load.
  Scene().m_nPendingState = 0;
  Continue();
  for (int i = 0; i < 50 && Scene().m_nPendingState == PND_TYPING; ++i) text.ShowTextStep();
  // The window is set to state 2 so that the restored value of 1 shows the load put it back.
  tables.WindowAt(0)->m_nState = 2;

  ASSERT_EQ(LoadGame(ctx, 4, 0), 1);
  EXPECT_EQ(text.Choices().ChoiceCount(), 0);
  EXPECT_EQ(Scene().m_nPendingState, PND_OPERATION);
  Dissolve();
  EXPECT_EQ(Scene().m_nPendingState, PND_PROMPT_PAGE);
  EXPECT_EQ(text.PageText(), page);
  EXPECT_EQ(tables.WindowAt(0)->m_nState, 1) << "the page is shown again";
  EXPECT_EQ(eng.m_Root.m_Vars.Find("a")->nValue, 1);
}

}  // namespace
