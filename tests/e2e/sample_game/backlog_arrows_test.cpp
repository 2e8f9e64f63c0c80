// The backlog opened over the sample's hill route, where petals fall behind
// it (chapter 1, the page under the first star). The pointer rests on the
// page-back arrow: in every frame put on the screen while it rests there, that
// arrow shows its hover look and the close button its normal look, each as
// the staged picture has it (its light points stand out light), whatever
// the weather does behind the view.
#include <gtest/gtest.h>

#include <string>

#include "platform/input.h"
#include "tests/e2e/chapter_start.h"
#include "tests/e2e/play_driver.h"

namespace {

using kvtest::Picture;

int Light(std::uint32_t p) { return (Picture::R(p) + Picture::G(p) + Picture::B(p)) / 3; }

struct BacklogArrows : kvtest::PlayDriver {
  // The share (0..1) of the look's light opaque points (its face and rim)
  // that the picture shows light, with the look's top-left at (x, y). The
  // view lays its arrows over the scene at the window's opacity, so their
  // colours are not the picture's own, but they stand out light on the
  // view's dark ground.
  double ShowsLook(const Picture& pic, const char* name, int look, int x, int y) {
    CLayerImage img;
    if (pic.Empty() || LoadLayerImage(img, name, 0, &Grp(), 0, 0) != 1 || img.m_nHeight < 3) return 0;
    const int h = img.m_nHeight / 3;
    int shown = 0, all = 0;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < img.m_nWidth; ++c) {
        const std::uint32_t p = img.m_Pixels[static_cast<std::size_t>(look * h + r) * img.m_nWidth + c];
        if ((p >> 24) != 0xFF || Light(p) < 150) continue;
        ++all;
        shown += Light(pic.At(x + c, y + r)) > 100 ? 1 : 0;
      }
    return all ? static_cast<double>(shown) / all : 0;
  }
};

TEST_F(BacklogArrows, TheyStayWhileThePointerRestsOnOneOverFallingPetals) {
  ASSERT_TRUE(kvtest::StartAtChapter(folder, "CH1"));
  ReadToPage("the petals' page", "空の色が", {"丘に残って星を待つ"});
  DoSettled("at rest", [this] { return ClickWait(); }, [this] { Key(pl::DIK_C); }, 20);
  pl::Point back{};
  int backX = 0, backY = 0, closeX = 0, closeY = 0;
  Do("the backlog", [this] { return State() == PND_BACKLOG; },
     [&] {
       const CLayerImage& a = Engine()->Tables().m_HistoryImages[0];
       const CLayerImage& x = Engine()->Tables().m_HistoryImages[4];
       backX = a.m_nX, backY = a.m_nY, closeX = x.m_nX, closeY = x.m_nY;
       back = {a.m_nX + a.m_nWidth / 2, a.m_nY + a.m_nHeight / 6};
       Move(back);
     });
  Pause(300);
  int frames = 0, backGone = 0, closeGone = 0;
  std::size_t seen = 0;
  Do("frames with the pointer on the arrow",
     [&] {
       if (State() != PND_BACKLOG) return true;
       if (fake.presents.size() == seen) return false;
       seen = fake.presents.size();
       // What the present put on the screen.
       if (fake.shownWidth != kvtest::kScreenW || fake.shown.size() != std::size_t{kvtest::kScreenW} * kvtest::kScreenH)
         return false;
       Picture pic;
       pic.px = fake.shown;
       ++frames;
       backGone += ShowsLook(pic, "bl_back", 1, backX, backY) < 0.95 ? 1 : 0;
       closeGone += ShowsLook(pic, "bl_close", 0, closeX, closeY) < 0.95 ? 1 : 0;
       return frames >= 60;
     },
     {}, 3000);
  Play();
  EXPECT_TRUE(AllStepsDone()) << "stopped at \"" << failedStep << "\"";
  EXPECT_GE(frames, 60);
  EXPECT_EQ(backGone, 0) << "frames without the hovered arrow, of " << frames;
  EXPECT_EQ(closeGone, 0) << "frames without the close button, of " << frames;
}

}  // namespace
