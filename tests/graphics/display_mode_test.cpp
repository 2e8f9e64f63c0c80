/*
 * Tests the display-mode code in two parts. The first is the pure fit of the 1024 x 600 picture
 * into a client area. The second uses a fixture that builds an app, window, menu, key manager and
 * display device on a fake backend, then switches between window mode 0 and full-screen modes 1
 * and 2. Each test checks one side of a switch: the window's style, menu and client size,
 * client-to-picture mapping both ways, painted bars, presents at the offset, the display log,
 * activation, the Alt menu and cursor moves. SetUp must wire the globals before the window is
 * created, and TearDown undoes them so no mode state leaks between tests.
 */
#include <gtest/gtest.h>

#include <memory>

#include <algorithm>

#include "framework/app_base.h"
#include "framework/d3d_screen.h"
#include "framework/ddraw.h"
#include "framework/display_mode.h"
#include "framework/globals.h"
#include "framework/key_manager.h"
#include "framework/window.h"
#include "graphics/virtual_screen.h"
#include "platform/fake/fake_backend.h"

namespace {

// The box keeps the 1024:600 shape and is centred. For 1920 x 1080 the height fills, the width is
// 1080 * 1024 / 600 = 1843 and x is (1920 - 1843) / 2 = 38. For 1280 x 1024 the width fills, the
// height is 1280 * 600 / 1024 = 750 and y is (1024 - 750) / 2 = 137.
TEST(PresenterBox, LargestBoxOfThePictureShape) {
  struct Case {
    int cw, ch, x, y, w, h;
  };
  const Case cases[] = {
      {1920, 1080, 38, 0, 1843, 1080},
      {1280, 1024, 0, 137, 1280, 750},
      {1024, 600, 0, 0, 1024, 600},
  };
  for (const Case& c : cases) {
    PresenterBox b = FitPresenterBox(c.cw, c.ch);
    EXPECT_EQ(b.x, c.x) << c.cw << "x" << c.ch;
    EXPECT_EQ(b.y, c.y) << c.cw << "x" << c.ch;
    EXPECT_EQ(b.width, c.w) << c.cw << "x" << c.ch;
    EXPECT_EQ(b.height, c.h) << c.cw << "x" << c.ch;
  }
  // A power of two stays as it is and 600 rounds up to 1024, but 1 gives 2 rather than 1.
  EXPECT_EQ(NextPowerOfTwo(1024), 1024);
  EXPECT_EQ(NextPowerOfTwo(600), 1024);
  EXPECT_EQ(NextPowerOfTwo(1), 2);
}

// Members are built in declaration order, so the fake backend exists before anything that talks to
// it and is destroyed last. The window sits behind a unique_ptr so TearDown can destroy the object
// before freeing its native window.
struct Display : ::testing::Test {
  pl::FakeBackend fake;
  CAppBase app;
  std::unique_ptr<CWindow> owned = std::make_unique<CWindow>();
  CWindow& window = *owned;
  CKeyManager keys;
  std::unique_ptr<pl::Menu> menu = pl::LoadMenu(101);
  CDDraw ddraw;

  // The display device lists the modes the fake display offers now.
  void ListModes(std::vector<pl::DisplayModeInfo> modes) {
    // The device reads the fake's mode list in Init, so this must run before SetDisplayMode for
    // the list to matter.
    fake.modes = std::move(modes);
    ASSERT_EQ(ddraw.Init(window.GetHandle()), 1);
    app.m_pDDraw = &ddraw;
  }

  void SetUp() override {
    ResetDisplayModeState();
    SetApp(&app);
    SetMenuHandle(menu.get());
    window.Hooks().Add(&app);
    WindowCreateRecord rec;
    rec.className = "KIV";
    rec.hMenu = menu.get();
    // The full-screen test expects exactly this style back after returning to mode 0.
    rec.dwStyle = 0x82CA0000u;
    ASSERT_EQ(window.Create(rec), 0);
    app.m_pWindow = &window;
    app.m_pKeyManager = &keys;
    keys.Init(window.GetHandle());
    window.Show(pl::SW_SHOW);
    // Activation handling in the tests acts on an app in this state.
    app.m_nState = APP_ACTIVE;
  }
  void TearDown() override {
    app.m_pDDraw = nullptr;
    keys.m_Mouse.Stop();
    delete app.m_pD3DScreen;
    app.m_pD3DScreen = nullptr;
    window.Hooks().Clear();
    // As shutdown does it: the window object first, the native window last.
    pl::Window* handle = window.GetHandle();
    owned.reset();
    pl::FreeWindow(handle);
    SetMainWindowHandle(nullptr);
    SetMenuHandle(nullptr);
    SetApp(nullptr);
    // The mode state is reset again so the next test starts from window mode whatever this one
    // left.
    ResetDisplayModeState();
  }
  pl::Window* hWnd() { return window.GetHandle(); }
  // This maps a client point into picture coordinates; a point in a bar comes out negative or past
  // the picture.
  pl::Point ToLogical(int x, int y) {
    pl::Point p{x, y};
    ClientToLogical(p);
    return p;
  }
};

TEST_F(Display, FullScreenAtTheDesktopResolutionScalesIntoTheBox) {
  SetDisplayMode(1, hWnd());
  ASSERT_NE(app.m_pD3DScreen, nullptr);
  EXPECT_TRUE(hWnd()->scaled);
  EXPECT_EQ(hWnd()->viewport.left, 38);
  EXPECT_EQ(hWnd()->viewport.Width(), 1843);
  EXPECT_EQ(pl::GetMenu(hWnd()), nullptr) << "no menu in full screen";
  EXPECT_EQ(pl::GetWindowStyle(hWnd()), 0x82000000u) << "caption, system menu and minimise box go";
  EXPECT_EQ(pl::GetClientRect(hWnd()).Width(), 1920);
  EXPECT_EQ(keys.m_nBoundWidth, 1920);
  // (1880 - 38) * 1024 / 1843 = 1023 and 1079 * 600 / 1080 = 599, so the box's far corner maps
  // onto the picture's last pixel.
  pl::Point a = ToLogical(38, 0), b = ToLogical(1880, 1079), bar = ToLogical(0, 500);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(b.x, 1023);
  EXPECT_EQ(b.y, 599);
  EXPECT_LT(bar.x, 0) << "a point in the bar left of the picture";
  pl::Point back{1023, 599};
  // Going back, 1023 * 1843 / 1024 + 38 = 1879 and 599 * 1080 / 600 = 1078. Integer division loses
  // one pixel each way.
  LogicalToClient(back);
  EXPECT_EQ(back.x, 1879);
  EXPECT_EQ(back.y, 1078);
  EXPECT_EQ(fake.displayLog, std::vector<std::string>{"desktop"});

  // Returning to mode 0 restores the menu, the style and the 1024 x 600 client size, and ends
  // scaling.
  SetDisplayMode(0, hWnd());
  EXPECT_FALSE(hWnd()->scaled);
  EXPECT_EQ(pl::GetMenu(hWnd()), menu.get());
  EXPECT_EQ(pl::GetWindowStyle(hWnd()), 0x82CA0000u);
  EXPECT_EQ(pl::GetClientRect(hWnd()).Width(), 1024);
  EXPECT_EQ(pl::GetClientRect(hWnd()).Height(), 600);
  EXPECT_EQ(ToLogical(38, 0).x, 38) << "the window mode maps 1:1";
}

TEST_F(Display, FullScreenAt1024WideTakesTheNextTallerModeAndPaintsTheBars) {
  // There is no 1024 x 600 mode here, so it is refused and the next mode with that width and more
  // height is taken. That leaves (768 - 600) / 2 = 84 rows of bar above and below the picture.
  ListModes({{1920, 1080, 32, 60}, {1024, 768, 32, 60}, {800, 600, 32, 60}});
  SetDisplayMode(2, hWnd());
  EXPECT_EQ(fake.displayLog, (std::vector<std::string>{"refused 1024x600", "exclusive 1024x768"}));
  EXPECT_EQ(window.GetOffsetX(), 0);
  EXPECT_EQ(window.GetOffsetY(), 84);
  EXPECT_EQ(ToLogical(10, 84).y, 0);
  EXPECT_EQ(keys.m_nBoundWidth, 1920) << "input bounds of mode 2 are the desktop's";
  // The front buffer is filled white so black written by PaintBorders stands apart from untouched
  // pixels.
  std::fill(hWnd()->front.begin(), hWnd()->front.end(), 0xFFFFFFFFu);
  PaintBorders();
  const auto& f = hWnd()->front;
  int width = pl::GetClientRect(hWnd()).Width();
  ASSERT_EQ(width, 1024);
  EXPECT_EQ(f[0], 0xFF000000u);
  // Row 83 is the last of the top bar. The picture covers rows 84 to 683, and 684 starts the
  // bottom bar.
  EXPECT_EQ(f[83 * width + 1023], 0xFF000000u);
  EXPECT_EQ(f[84 * width], 0xFFFFFFFFu) << "the picture itself is left alone";
  EXPECT_EQ(f[683 * width + 5], 0xFFFFFFFFu);
  EXPECT_EQ(f[684 * width + 5], 0xFF000000u);
  EXPECT_EQ(f[767 * width + 1023], 0xFF000000u);

  // A rectangle of the presented surface reaches the window at the offset.
  VirtualScreen* screen = CreateVirtualScreen(0);
  ASSERT_NE(screen, nullptr);
  std::fill(screen->Pixels(), screen->Pixels() + 1024 * 600, 0xFF112233u);
  SetPresentedScreen(screen);
  // A 16 x 16 rectangle at picture (0, 0) lands on row 84, and the bar row above stays black.
  PresentRect(0, 0, 16, 16, 0, 0, nullptr);
  EXPECT_EQ(hWnd()->front[84 * width], 0xFF112233u);
  EXPECT_EQ(hWnd()->front[83 * width], 0xFF000000u);
  SetPresentedScreen(nullptr);
  delete screen;
}

TEST_F(Display, RefusedTwiceStillCoversTheScreenWithThePictureCentred) {
  // With only the desktop mode listed, both tries fail over to the desktop. The picture is then
  // centred unscaled at ((1920 - 1024) / 2, (1080 - 600) / 2) = (448, 240).
  ListModes({{1920, 1080, 32, 60}});
  SetDisplayMode(2, hWnd());
  EXPECT_EQ(fake.displayLog, (std::vector<std::string>{"refused 1024x600", "desktop"}));
  EXPECT_EQ(window.GetOffsetX(), 448);
  EXPECT_EQ(window.GetOffsetY(), 240);
  pl::Point p = ToLogical(448, 240);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);

  // Rectangles presented anywhere in the picture, the right edge too, land
  // at the offset: a partial present of the picture's bottom-right corner.
  const int width = pl::GetClientRect(hWnd()).Width();
  ASSERT_EQ(width, 1920);
  VirtualScreen* screen = CreateVirtualScreen(0);
  ASSERT_NE(screen, nullptr);
  std::uint32_t* pix = screen->Pixels();
  std::fill(pix, pix + 1024 * 600, 0xFF112233u);
  // This marks columns 900 to 1023 of rows 500 to 599, exactly the 124 x 100 rectangle presented
  // below, which ends at the picture's right and bottom edges.
  for (int y = 500; y < 600; ++y) std::fill(pix + y * 1024 + 900, pix + y * 1024 + 1024, 0xFFAA0000u);
  std::fill(hWnd()->front.begin(), hWnd()->front.end(), 0xFF000000u);
  SetPresentedScreen(screen);
  PresentRect(900, 500, 124, 100, 900, 500, nullptr);
  const auto& f = hWnd()->front;
  auto at = [&](int x, int y) { return f[static_cast<std::size_t>(y) * width + x]; };
  EXPECT_EQ(at(448 + 900, 240 + 500), 0xFFAA0000u) << "the corner's top-left pixel at the offset";
  EXPECT_EQ(at(448 + 1023, 240 + 599), 0xFFAA0000u) << "the picture's last pixel at the offset";
  EXPECT_EQ(at(448 + 899, 240 + 500), 0xFF000000u) << "only the rectangle was presented";
  EXPECT_EQ(at(448 + 1024, 240 + 500), 0xFF000000u) << "nothing right of the picture";
  EXPECT_EQ(at(1024, 240 + 500), 0xFF000000u) << "nothing piled up at window x 1024";
  SetPresentedScreen(nullptr);
  delete screen;
}

TEST_F(Display, SettingsChangeBetweenFullScreenModesPassesThroughTheWindow) {
  ApplyDisplayModeSetting(hWnd(), 1);
  // These calls drain the sleeps and log of the first switch, so only the 1 to 2 switch is
  // checked.
  fake.manualClock().TakeSleeps();
  fake.displayLog.clear();
  ApplyDisplayModeSetting(hWnd(), 2);
  EXPECT_EQ(GetDisplayMode(), 2);
  auto sleeps = fake.manualClock().TakeSleeps();
  EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 100u), sleeps.end()) << "a 100 ms pause in mode 0";
  ASSERT_GE(fake.displayLog.size(), 2u);
  EXPECT_EQ(fake.displayLog.front(), "off");
  EXPECT_FALSE(hWnd()->scaled);
}

TEST_F(Display, LeavingTheProgramInFullScreenDropsToTheWindowAndComesBack) {
  SetDisplayMode(1, hWnd());
  // A WM_ACTIVATEAPP with wParam 0 drops to mode 0, minimises the window and records the mode to
  // restore. The saved setting does not change.
  app.OnWindowMessage(hWnd(), pl::WM_ACTIVATEAPP, 0, 0);
  EXPECT_EQ(GetDisplayMode(), 0);
  EXPECT_TRUE(pl::IsIconic(hWnd()));
  EXPECT_EQ(app.m_bRestoreMode, 1);
  EXPECT_EQ(GetDisplayModeSetting(), 1) << "the player's choice is what the settings keep";
  // Still minimised: activation waits for the window to be restored.
  app.OnWindowMessage(hWnd(), pl::WM_ACTIVATE, pl::WA_ACTIVE | 0x10000u, 0);
  EXPECT_EQ(GetDisplayMode(), 0);
  app.OnWindowMessage(hWnd(), pl::WM_ACTIVATE, pl::WA_ACTIVE, 0);
  EXPECT_EQ(GetDisplayMode(), 1);
  EXPECT_FALSE(pl::IsIconic(hWnd()));
  EXPECT_EQ(app.m_bRestoreMode, 0);

  // Restored from the task bar instead.
  app.OnWindowMessage(hWnd(), pl::WM_ACTIVATEAPP, 0, 0);
  ASSERT_EQ(GetDisplayMode(), 0);
  // Restoring through the system command also brings back the recorded full-screen mode.
  pl::SendMessage(hWnd(), pl::WM_SYSCOMMAND, pl::SC_RESTORE, 0);
  EXPECT_EQ(GetDisplayMode(), 1);

  // A dialog of ours taking the focus does not count.
  app.m_bModal = 1;
  app.OnWindowMessage(hWnd(), pl::WM_ACTIVATEAPP, 0, 0);
  EXPECT_EQ(GetDisplayMode(), 1);
}

TEST_F(Display, AltShowsTheMenuOnlyInFullScreen) {
  // In window mode the menu is already attached, and Alt leaves it so.
  app.OnWindowMessage(hWnd(), pl::WM_SYSKEYUP, pl::VK_MENU, 0);
  EXPECT_EQ(pl::GetMenu(hWnd()), menu.get());
  SetDisplayMode(1, hWnd());
  ASSERT_EQ(pl::GetMenu(hWnd()), nullptr);
  app.OnWindowMessage(hWnd(), pl::WM_SYSKEYUP, 'A', 0);
  EXPECT_EQ(pl::GetMenu(hWnd()), nullptr);
  app.OnWindowMessage(hWnd(), pl::WM_SYSKEYUP, pl::VK_MENU, 0);
  EXPECT_EQ(pl::GetMenu(hWnd()), menu.get());
  EXPECT_TRUE(IsMenuAttached());
}

TEST_F(Display, CursorPlacementAndGlideGoThroughTheMapping) {
  SetDisplayMode(1, hWnd());
  fake.cursorMoves.clear();
  // The move is carried out once the message loop is pumped, which is why PeekMessage runs before
  // cursorMoves is read. Here x = 1843 * 512 / 1024 + 38 = 959 and y = 1080 * 300 / 600 = 540.
  SetLogicalCursorPos(pl::Point{512, 300});
  pl::Message m;
  pl::PeekMessage(&m);
  ASSERT_EQ(fake.cursorMoves.size(), 1u);
  pl::Point client = pl::ScreenToClient(hWnd(), fake.cursorMoves[0]);
  EXPECT_EQ(client.x, 1843 * 512 / 1024 + 38);
  EXPECT_EQ(client.y, 1080 * 300 / 600);
  pl::Point logical;
  GetLogicalCursorPos(&logical);
  // The integer mapping loses a little on the way there and back.
  EXPECT_EQ(logical.x, (client.x - 38) * 1024 / 1843);
  // Mapping back gives (959 - 38) * 1024 / 1843 = 511, one short of 512.
  EXPECT_EQ(logical.x, 511);
  EXPECT_EQ(logical.y, 300);

  keys.m_Mouse.Stop();  // the glide fields only, no thread moving them
  GlideCursorTo(pl::Point{0, 0});
  EXPECT_EQ(keys.m_Mouse.m_bGliding, 0) << "gliding is off in the settings";
  // With glide enabled, the target is the logical (0, 0) mapped to client x 38, and the glide
  // starts from the cursor's current client position.
  keys.m_Mouse.m_bGlide = 1;
  GlideCursorTo(pl::Point{0, 0});
  EXPECT_EQ(keys.m_Mouse.m_bGliding, 1);
  EXPECT_EQ(keys.m_Mouse.m_ptTarget.x, 38);
  EXPECT_EQ(keys.m_Mouse.m_ptCurrent.x, client.x);
}

}  // namespace
