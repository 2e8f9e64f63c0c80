/*
 * Tests CDDraw against the fake platform backend, whose desktop depth and mode list are set before
 * each Init. Listed reads back the modes Init kept through ModeCount and GetMode. The tests cover
 * how modes are filtered, sorted and merged, and what GetMode does with a bad index. They also
 * cover how a movie surface is created, copied into a pixel buffer or refused, and drawn to a
 * window's front buffer, which needs the app and the main window registered globally first.
 */
#include "framework/ddraw.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/app_base.h"
#include "framework/globals.h"
#include "platform/fake/fake_backend.h"
#include "platform/window.h"

namespace {

struct DDrawFixture : ::testing::Test {
  pl::FakeBackend fake;
  CDDraw dd;
  // The fake's fields must be filled before dd.Init, because Init reads the depth and modes from
  // the backend at that point. An ASSERT failing here ends only this helper, not the test.
  void Init(std::vector<pl::DisplayModeInfo> modes, int desktopBits = 32) {
    fake.screenBits = desktopBits;
    fake.modes = std::move(modes);
    ASSERT_EQ(dd.Init(nullptr), 1);
  }
  std::vector<std::pair<int, int>> Listed() {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < dd.ModeCount(); ++i) {
      // Both start at -1, so an index GetMode does not fill shows up as (-1, -1).
      int w = -1, h = -1;
      dd.GetMode(i, &w, &h);
      out.emplace_back(w, h);
    }
    return out;
  }
};

TEST_F(DDrawFixture, ListsOnlyModesThatHoldThePictureAtTheDesktopDepthSortedWithoutDuplicates) {
  Init({{1920, 1080, 32, 60},
        {1280, 720, 32, 60},
        {1280, 720, 32, 75},   // a second refresh rate: one entry
        {1024, 768, 16, 60},   // another depth
        {800, 600, 32, 60},    // too small
        {1024, 600, 32, 60},
        {1080, 1920, 32, 60},  // taller than wide
        {1280, 1024, 32, 60},
        {1024, 768, 32, 60}});
  // Sorted by width and then height. 800x600 and the portrait mode are dropped, and the 16-bit
  // 1024x768 is dropped while the 32-bit one stays. The two 1280x720 rates give one entry.
  EXPECT_EQ(Listed(), (std::vector<std::pair<int, int>>{{1024, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}}));
  int w = 7, h = 9;
  // Five modes are listed, so index 5 is the first one past the end.
  dd.GetMode(5, &w, &h);  // past the end: left alone
  dd.GetMode(-1, &w, &h);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 9);
}

TEST_F(DDrawFixture, SixteenBitDesktopListsSixteenBitModes) {
  // At 16 bits only the 16-bit modes qualify, and 800x600 is still too small, which leaves one
  // mode.
  Init({{1024, 768, 32, 60}, {1024, 768, 16, 60}, {800, 600, 16, 60}}, 16);
  EXPECT_EQ(Listed(), (std::vector<std::pair<int, int>>{{1024, 768}}));
}

TEST_F(DDrawFixture, MovieSurfaceIsClearedAndCopiedWhereItFitsElseDrawnToTheWindow) {
  Init({{1024, 768, 32, 60}});
  ASSERT_EQ(dd.CreateMovieSurface(4, 2), 1);
  MovieSurface& s = dd.Surface();
  // 4 pixels of 4 bytes each give a pitch of 16 bytes.
  EXPECT_EQ(s.pitch, 16);
  for (std::uint32_t p : s.pixels) EXPECT_EQ(p, 0u);
  for (int i = 0; i < 8; ++i) s.pixels[static_cast<size_t>(i)] = 0x100u + static_cast<std::uint32_t>(i);

  std::vector<std::uint32_t> buf(1024 * 600, 0xEEu);
  // The 4x2 surface is placed at column 10, row 5 of a buffer 1024 pixels wide, so it covers
  // columns 10 to 13.
  dd.CopySurface(600, nullptr, buf.data(), 1024, 10, 5);
  // The first surface row lands on row 5, the next one below it.
  EXPECT_EQ(buf[5 * 1024 + 10], 0x100u);
  EXPECT_EQ(buf[5 * 1024 + 13], 0x103u);
  EXPECT_EQ(buf[6 * 1024 + 10], 0x104u);
  EXPECT_EQ(buf[5 * 1024 + 14], 0xEEu);

  // One column too far right: nothing is copied into the buffer.
  std::vector<std::uint32_t> untouched(1024 * 600, 0xEEu);
  // A 4-wide row starting at column 1021 would need column 1024, so the copy is skipped as a whole
  // rather than clipped.
  dd.CopySurface(600, nullptr, untouched.data(), 1024, 1021, 0);
  for (std::uint32_t p : untouched) ASSERT_EQ(p, 0xEEu);
}

TEST_F(DDrawFixture, ASurfaceOfNoSizeIsRefusedWithTheBox) {
  Init({});
  // A width of 0 fails with exactly one message box and leaves no valid surface.
  EXPECT_EQ(dd.CreateMovieSurface(0, 480), 0);
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_NE(fake.boxes[0].text.find("CreateSurface()"), std::string::npos);
  EXPECT_FALSE(dd.Surface().Valid());
}

TEST_F(DDrawFixture, DrawSurfaceReachesTheWindowAtItsPlace) {
  pl::WindowDesc d;
  pl::Window* w = pl::CreateWindow(d, &pl::DefWindowProc);
  ASSERT_NE(w, nullptr);
  CAppBase app;
  // DrawSurface reaches the window through these globals, so they are cleared again before the
  // window is freed.
  SetApp(&app);
  SetMainWindowHandle(w);
  Init({{1024, 768, 32, 60}});
  ASSERT_EQ(dd.CreateMovieSurface(2, 2), 1);
  std::fill(dd.Surface().pixels.begin(), dd.Surface().pixels.end(), 0xFF123456u);
  dd.DrawSurface(w, 2, 2, 100, 50);
  // The front buffer is indexed 1024 pixels per row. The 2x2 surface at (100, 50) covers rows 50
  // and 51 only.
  EXPECT_EQ(w->front[50 * 1024 + 100], 0xFF123456u);
  EXPECT_EQ(w->front[51 * 1024 + 101], 0xFF123456u);
  EXPECT_NE(w->front[52 * 1024 + 100], 0xFF123456u);
  SetMainWindowHandle(nullptr);
  SetApp(nullptr);
  pl::FreeWindow(w);
}

}  // namespace
