// A fade from white (`win`) followed at once by `wndon` and the first text
// of a page (or by the text alone, which shows the window itself), as an
// ending chapter opens after the last scene faded out to white (`wout`),
// with the snow and the mist of that scene stopped before the picture
// change, just before the fade, or never started: the page shows the new
// picture in its own colour and the window's frame in its own colour (the
// player's window opacity at 100 percent), neither washed white nor
// without the frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "scene/pending.h"
#include "tests/e2e/scene_script_fixture.h"
#include "tests/e2e/sample_window.h"

namespace {

using kvtest::Picture;

constexpr std::uint32_t kScene = 0xA04020;  // ev2, the picture the page opens on
constexpr std::uint32_t kFrame = 0x404040;  // the window's frame picture
constexpr int kWinX = kvtest::SampleWindow::kX, kWinY = kvtest::SampleWindow::kY, kWinW = kvtest::SampleWindow::kW,
              kWinH = kvtest::SampleWindow::kH;

struct FadeCase {
  const char* what;
  std::vector<std::string> lines;  // the scene before the fade to white
  bool wndon;                      // else the text line shows the window
};
void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.what; }

const FadeCase kCases[] = {
    {"weather stopped before the picture change",
     {"fall(1)", "filter(1,\"fog\",1,0)", "wait(1000)", "fall(0)", "filter(0)", "cgon(\"ev1\",0,0)", "choff(-1)",
      "ud(1,800)", "wait(2000)"},
     true},
    {"weather stopped just before the fade",
     {"fall(1)", "filter(1,\"fog\",1,0)", "wait(1000)", "cgon(\"ev1\",0,0)", "choff(-1)", "ud(1,800)", "wait(2000)",
      "fall(0)", "filter(0)"},
     true},
    {"no weather", {"wait(1000)", "cgon(\"ev1\",0,0)", "choff(-1)", "ud(1,800)", "wait(2000)"}, true},
    {"weather stopped just before the fade, the text showing the window",
     {"fall(1)", "filter(1,\"fog\",1,0)", "wait(1000)", "cgon(\"ev1\",0,0)", "choff(-1)", "ud(1,800)", "wait(2000)",
      "fall(0)", "filter(0)"},
     false},
};

struct FadeThenWindow : kvtest::SceneScript, ::testing::WithParamInterface<FadeCase> {};

TEST_P(FadeThenWindow, ThePageShowsTheSceneAndTheFrame) {
  CSettings settings = FactorySettings();
  settings.m_nWindowOpacity = 100;
  WriteSettings(settings);
  MakeBackground("bga.bmp", "FF2040A0");
  MakeBackground("ev1.bmp", "FF20A040");
  MakeBackground("ev2.bmp", "FFA04020");
  MakePicture("frame.abm", "variant 32\nsize 1000 170\nfill 170000 FF404040\n");
  MakePicture("fog.abm", "variant 32\nsize 1024 600\nfill 614400 80FFFFFF\n");
  std::vector<std::string> s = {"var(%page)", "spr(3)", "fnt(24,0xFFFFFF,0,0)", "wnd(1)"};
  for (const std::string& l : kvtest::SampleWindow::Lines("frame")) s.push_back(l);
  s.insert(s.end(), {"bgon(\"bga\",0,0)", "ud(0)", "wndon(0)"});
  s.insert(s.end(), GetParam().lines.begin(), GetParam().lines.end());
  for (const char* l : {"wndoff(200)", "wout(800)", "cgon(\"ev2\",0,0)", "choff(-1)", "win(1000)"}) s.push_back(l);
  if (GetParam().wndon) s.push_back("wndon(300)");
  s.push_back("%page=1");
  s.push_back("あいうえお。");
  startScript = pl::Utf8ToCp932(Script(s));
  Picture pic;
  int since = -1;
  onPump = [&](int n) {
    if (!Engine() || !pic.Empty()) return;
    const std::uint32_t st = Scene().m_nPendingState;
    if (Var("page") != 1 || (st != PND_PROMPT_PAGE && st != PND_FPROMPT)) return;
    // A second into the click wait.
    if (since < 0) since = n;
    if (n - since < 70) return;
    pic = Presented();
    QuitYes();
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(OtherBoxes().empty()) << kvtest::Texts(OtherBoxes());
  ASSERT_FALSE(pic.Empty()) << "the page's click wait was never reached";
  // Well above the window (and what it shows beside its top): the picture
  // as it is.
  int sceneOff = 0;
  std::uint32_t firstScene = kScene;
  for (int y = 0; y < kWinY - 60; ++y)
    for (int x = 0; x < Picture::kW; ++x)
      if (pic.Rgb(x, y) != kScene && sceneOff++ == 0) firstScene = pic.Rgb(x, y);
  EXPECT_EQ(sceneOff, 0) << "scene pixels off its colour, e.g. " << std::hex << firstScene;
  // The frame's lower part, below the text's first rows: its colour as the
  // opaque blend leaves it (within 2 a channel).
  int frameOff = 0;
  std::uint32_t firstFrame = kFrame;
  for (int y = kWinY + 100; y < kWinY + kWinH; ++y)
    for (int x = kWinX; x < kWinX + kWinW; ++x)
      if (!kvtest::NearColour(pic.Rgb(x, y), kFrame) && frameOff++ == 0) firstFrame = pic.Rgb(x, y);
  EXPECT_EQ(frameOff, 0) << "frame pixels off its colour, e.g. " << std::hex << firstFrame;
}

INSTANTIATE_TEST_SUITE_P(Scenes, FadeThenWindow, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return kvtest::CaseName(info.param.what); });

}  // namespace
