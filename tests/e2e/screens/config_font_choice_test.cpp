// The message font chosen on the settings screen's text page, opened by the
// script over the staged game's pictures. The choice stays over a visit to
// the sound page and back: the font box shows the chosen face again, drawn
// as it was, and the return keeps it as the game's face. The reset takes
// the face back as the screen gives it: the stored face when the text page
// is loaded after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/kiv_base.h"
#include "graphics/font_list.h"
#include "platform/text.h"
#include "screens/config_mode.h"
#include "tests/e2e/scene_script_fixture.h"

namespace {

using kvtest::Picture;
using kvtest::Texts;
namespace fs = std::filesystem;

fs::path StageFolder() { return fs::path(kvtest::ToolPath("")).parent_path().parent_path() / "stage"; }

// A press of a control of the screen, or a look at the font box.
enum Move { kNext, kTextTab, kSoundTab, kReset, kLookAtBox };

struct FontCase {
  const char* what;
  std::vector<Move> moves;  // after the first look at the box, and before the return
  bool keepsChoice;         // the game's face after the return is the chosen one (else the stored one)
};
void PrintTo(const FontCase& c, std::ostream* os) { *os << c.what; }

const FontCase kCases[] = {
    {"a visit to the sound page", {kNext, kLookAtBox, kSoundTab, kTextTab, kLookAtBox}, true},
    {"the return from the sound page", {kNext, kLookAtBox, kSoundTab}, true},
    {"a reset on the text page", {kNext, kReset}, false},
    {"a reset on the sound page, then the text page", {kNext, kSoundTab, kReset, kTextTab}, false},
};

struct ConfigFontChoice : kvtest::SceneScript, ::testing::WithParamInterface<FontCase> {
  void SetUp() override {
    SceneScript::SetUp();
    const fs::path from = StageFolder() / "GRP.AOS";
    ASSERT_TRUE(fs::exists(from)) << from << " is missing: build the stage first";
    fs::copy_file(from, fs::path(folder.path()) / "GRP.AOS");
    startScript = "::START\r\n\r\nvar(%after)\r\nfloat(9)\r\n%after=1\r\nwait(100000)\r\n::END\r\n";
  }
};

TEST_P(ConfigFontChoice, TheChosenFaceStaysUntilTheReturnOrTheReset) {
  const FontCase& c = GetParam();
  const LayoutButton box = ConfigControlLayout[kConfigFontName];
  const kvtest::Rect boxRect{box.x, box.y, box.w, box.h};
  std::vector<Picture> looks;
  std::string stored, chosen, kept;
  std::size_t next = 0;
  int since = -1;
  bool left = false, quitting = false;
  onPump = [&](int n) {
    CKivBase* e = Engine();
    if (!e || quitting) return;
    if (left) {
      if (e->m_bScreenRunning || Var("after") != 1) return;
      kept = e->Settings().m_strFontFace;
      quitting = true;
      QuitYes();
      return;
    }
    // Each move on the screen at rest, with no question up.
    if (!e->m_bScreenRunning || e->m_ConfigMode.m_bLoop != 1 || e->QuestionShown()) {
      since = -1;
      return;
    }
    if (since < 0) since = n;
    if (n - since < 40) return;
    since = -1;
    if (stored.empty()) {
      stored = e->Settings().m_strFontFace;
      looks.push_back(Presented());
      return;
    }
    const auto click = [&](int control) {
      const pl::Point at = LayoutCenter(ConfigControlLayout[control]);
      fake.InjectMouseMove(at);
      At(4, [this, at] { fake.InjectMouseButton(pl::MOUSE_LEFT, true, at); });
      At(6, [this, at] { fake.InjectMouseButton(pl::MOUSE_LEFT, false, at); });
    };
    if (next == c.moves.size()) {
      click(kConfigReturn);
      left = true;
      return;
    }
    switch (c.moves[next++]) {
      case kNext: return click(kConfigFontNext);
      case kTextTab: return click(kConfigTab0);
      case kSoundTab: return click(kConfigTab1);
      case kReset: return click(kConfigReset);  // the question is answered yes
      case kLookAtBox: looks.push_back(Presented()); return;
    }
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(left) << "the screen did not come; boxes:\n" << Texts(fake.boxes);
  ASSERT_FALSE(stored.empty());
  // The face the next button shows: the one after the stored face in the
  // list of installed faces (the first when the stored one is not listed).
  const CFontList& fonts = GetFontList();
  ASSERT_GE(fonts.Count(), 2) << "a choice needs two faces";
  chosen = fonts.Names()[static_cast<std::size_t>((fonts.FindFont(stored.c_str()) + 1) % fonts.Count())];
  ASSERT_NE(chosen, stored);
  EXPECT_EQ(kept, c.keepsChoice ? chosen : stored) << "stored " << pl::Cp932ToUtf8(stored) << ", chosen "
                                                   << pl::Cp932ToUtf8(chosen) << ", kept " << pl::Cp932ToUtf8(kept);
  // The box as first shown, then with the choice, and the choice again
  // after the visit.
  for (std::size_t i = 1; i < looks.size(); ++i) {
    EXPECT_GT(looks[i].Differs(looks[0], boxRect), 0) << "look " << i << " shows the stored face";
    EXPECT_EQ(looks[i].Differs(looks[1], boxRect), 0) << "look " << i << " differs from the choice";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFontChoice, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return kvtest::CaseName(info.param.what); });

}  // namespace
