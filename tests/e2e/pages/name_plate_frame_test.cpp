// The name plate over the message window's top left corner: where the
// plate's picture is clear, the window's frame shows through it, as it does
// everywhere else along the frame; the plate does not cut its own box out
// of the frame (nor show the bare scene there). Looked at on the page of a
// speaker, and again after the window was hidden and shown by two right
// clicks (the window drawn again whole). For a frame picture of every
// kind a window takes: with alpha, opaque, paletted, framed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text.h"
#include "scene/pending.h"
#include "tests/e2e/scene_script_fixture.h"
#include "tests/e2e/sample_window.h"

namespace {

using kvtest::Picture;

constexpr std::uint32_t kFrame = 0x404040;  // the window's frame picture
constexpr std::uint32_t kPlate = 0xC0A080;  // the plate's solid top rows
constexpr int kWinX = kvtest::SampleWindow::kX, kWinY = kvtest::SampleWindow::kY;
constexpr int kWinW = kvtest::SampleWindow::kW, kWinH = kvtest::SampleWindow::kH;
constexpr int kPlateW = kvtest::SampleWindow::kPlateW, kPlateH = kvtest::SampleWindow::kPlateH, kPlateSolid = 20;

struct NamePlateFrame : kvtest::SceneScript {};

TEST_F(NamePlateFrame, TheFrameShowsThroughTheClearPartOfThePlate) {
  // The abmpack variants: with alpha, opaque, paletted, frames with alpha.
  const char* const kinds[] = {"32", "24", "8", "3"};
  for (const char* kind : kinds) {
    SCOPED_TRACE(std::string("frame variant ") + kind);
    CSettings settings = FactorySettings();
    settings.m_nWindowOpacity = 100;
    WriteSettings(settings);
    MakeBackground("bga.bmp", "FF2040A0");
    std::string frame = std::string("variant ") + kind + "\nsize 1000 170\n";
    if (std::string(kind) == "8") {
      frame += "palette 1 64 64 64\nidx";
      for (int i = 0; i < kWinW * kWinH; ++i) frame += " 1";
      frame += "\n";
    } else if (std::string(kind) == "3") {
      frame += "frame\nfill 170000 FF404040\nseq 0 0\n";
    } else {
      frame += "fill 170000 FF404040\n";
    }
    MakePicture("frame.abm", frame);
    const std::string plate = "variant 32\nsize " + std::to_string(kPlateW) + " " + std::to_string(kPlateH) + "\nfill " +
                              std::to_string(kPlateW * kPlateSolid) + " FFC0A080\nfill " +
                              std::to_string(kPlateW * (kPlateH - kPlateSolid)) + " 00000000\n";
    MakePicture("namewnd1.abm", plate);
    MakePicture("namecell1.bmp", "variant 24\nsize " + std::to_string(kPlateW) + " " + std::to_string(kPlateH) +
                                     "\nfill " + std::to_string(kPlateW * kPlateH) + " FF404040\n");
    std::vector<std::string> lines = {"var(%page)", "spr(3)", "fnt(24,0xFFFFFF,0,0)", "wnd(1)"};
    for (const std::string& l : kvtest::SampleWindow::Lines("frame")) lines.push_back(l);
    lines.insert(lines.end(), {"bgon(\"bga\",0,0)", "ud(0)", "wndon(0)", "%page=1", "[ミナ]「あいうえお。」"});
    startScript = pl::Utf8ToCp932(Script(lines));
    std::vector<Picture> pics;
    int since = -1;
    onPump = [&](int n) {
      if (!Engine()) return;
      const std::uint32_t st = Scene().m_nPendingState;
      if (Var("page") != 1 || (st != PND_PROMPT_PAGE && st != PND_FPROMPT)) return;
      if (since < 0) since = n;
      const int t = n - since;
      if (t == 40) pics.push_back(Presented());
      // Hidden and shown again by two right clicks.
      if (t == 50 || t == 80) fake.InjectMouseButton(pl::MOUSE_RIGHT, true, {500, 100});
      if (t == 53 || t == 83) fake.InjectMouseButton(pl::MOUSE_RIGHT, false, {500, 100});
      if (t == 130) {
        pics.push_back(Presented());
        QuitYes();
      }
    };
    Run();
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(OtherBoxes().empty()) << kvtest::Texts(OtherBoxes());
    ASSERT_EQ(pics.size(), 2u) << "the page's click wait was never reached";
    const int px = kvtest::SampleWindow::kPlate.x, py = kvtest::SampleWindow::kPlate.y;
    for (std::size_t i = 0; i < pics.size(); ++i) {
      const Picture& pic = pics[i];
      ASSERT_FALSE(pic.Empty());
      // The window's frame itself, away from the plate.
      EXPECT_TRUE(kvtest::NearColour(pic.Rgb(500, 500), kFrame)) << i << ": " << std::hex << pic.Rgb(500, 500);
      // The plate's solid rows, left of where the name is written.
      EXPECT_TRUE(kvtest::NearColour(pic.Rgb(px + 4, py + 3), kPlate)) << i << ": " << std::hex << pic.Rgb(px + 4, py + 3);
      // Under the plate's clear rows inside the window, at its left and
      // right ends (the name is written in its middle): the frame.
      int off = 0;
      std::uint32_t first = 0;
      for (int y = py + kPlateSolid + 2; y < py + kPlateH; ++y)
        for (int x = kWinX; x < px + kPlateW; ++x)
          if (x >= px + 70 && x < px + kPlateW - 40) continue;
          else
          if (y >= kWinY && !kvtest::NearColour(pic.Rgb(x, y), kFrame) && off++ == 0) first = pic.Rgb(x, y);
      EXPECT_EQ(off, 0) << i << ": frame pixels under the plate off its colour, e.g. " << std::hex << first;
    }
  }
}

}  // namespace
