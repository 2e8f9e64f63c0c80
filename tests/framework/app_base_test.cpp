/*
 * Tests CAppBase as the first hook of a window on the fake platform backend, whose manual clock,
 * activation flag, message queue and box log the tests drive and read. They cover how long the
 * message pump sleeps between passes, including tick wraparound, and which window messages the
 * hook swallows. They also cover how activation moves the app state, how destroy, close and the
 * quit message end the pump, how warning boxes look, the single-instance mutex and the CPU class
 * table.
 */
#include <gtest/gtest.h>

#include <memory>

#include <cerrno>

#include "framework/app_base.h"
#include "framework/cpu.h"
#include "framework/globals.h"
#include "framework/window.h"
#include "platform/fake/fake_backend.h"
#include "platform/text.h"

namespace {

// A window with the application object as its first hook, on the fake
// backend.
struct AppFixture : ::testing::Test {
  // The fake backend is declared first, so it exists before the window and app use it and is
  // destroyed after them.
  pl::FakeBackend fake;
  CAppBase app;
  // The window is owned through a pointer so that TearDown can destroy the object before freeing
  // the native window.
  std::unique_ptr<CWindow> owned = std::make_unique<CWindow>();
  CWindow& window = *owned;

  void SetUp() override {
    // The app is added as a hook before Create.
    window.Hooks().Add(&app);
    WindowCreateRecord rec;
    rec.className = "KIV";
    rec.dwStyle = 0x82CA0000u;
    ASSERT_EQ(window.Create(rec), 0);
    app.m_pWindow = &window;
    window.Show(pl::SW_SHOW);
    // A running app is active, so every test starts from that state.
    app.m_nState = APP_ACTIVE;
  }
  void TearDown() override {
    window.Hooks().Clear();
    // As shutdown does it: the window object first, the native window last.
    pl::Window* handle = window.GetHandle();
    owned.reset();
    // The handle was taken before the reset because the window object is gone afterwards.
    pl::FreeWindow(handle);
    SetMainWindowHandle(nullptr);
  }
  pl::Window* hWnd() { return window.GetHandle(); }
};

// With an active window a pass 33 ms or less after the previous one sleeps 1 ms and a later pass
// does not sleep; with no active window each pass sleeps 30 ms whatever the gap.
TEST_F(AppFixture, PumpPacing) {
  struct Case {
    const char* what;
    bool active;
    std::uint32_t gap;  // ms since the previous pass
    std::uint32_t sleep;
  };
  const Case cases[] = {
      {"33 ms after the previous pass", true, 33, 1},
      {"34 ms after", true, 34, 0},
      {"right after", true, 0, 1},
      {"no active window", false, 5, 30},
      {"no active window, long gap", false, 500, 30},
  };
  for (const Case& c : cases) {
    fake.active = c.active;
    // The last pass is set to now and the clock then moves by the gap; sleeps left from earlier
    // passes are discarded so that only this pass's sleep is seen.
    app.m_dwLastPump = fake.manualClock().TickMs();
    fake.manualClock().Advance(c.gap);
    fake.manualClock().TakeSleeps();
    EXPECT_EQ(app.PumpMessage(), 1) << c.what;
    EXPECT_EQ(fake.manualClock().TakeSleeps(), std::vector<std::uint32_t>{c.sleep}) << c.what;
    // Each pass stores the current tick as the new last pass.
    EXPECT_EQ(app.m_dwLastPump, fake.manualClock().TickMs()) << c.what;
  }
}

TEST_F(AppFixture, PumpWrapsAroundTheTickCounter) {
  fake.manualClock().Set(0xFFFFFFF0u);
  app.m_dwLastPump = 0xFFFFFFF0u;
  // Unsigned subtraction wraps: 0x10 - 0xFFFFFFF0 is 0x20, i.e. 32 ms, which is within 33 and
  // gives a sleep of 1.
  fake.manualClock().Advance(0x20);  // wraps to 0x10: 32 ms later
  fake.manualClock().TakeSleeps();
  app.PumpMessage();
  EXPECT_EQ(fake.manualClock().TakeSleeps(), std::vector<std::uint32_t>{1});
}

TEST_F(AppFixture, MessagesOfTheFirstHook) {
  struct Case {
    const char* what;
    std::uint32_t msg;
    pl::WPARAM wParam;
    std::int32_t result;
  };
  const Case cases[] = {
      {"first erase is left to the default", pl::WM_ERASEBKGND, 0, 0},
      {"later erases are suppressed", pl::WM_ERASEBKGND, 0, 1},
      {"again", pl::WM_ERASEBKGND, 0, 1},
      {"press on the system-menu icon is swallowed", pl::WM_NCLBUTTONDOWN, pl::HTSYSMENU, 1},
      {"double click on it too", pl::WM_NCLBUTTONDBLCLK, pl::HTSYSMENU, 1},
      {"elsewhere on the frame goes on", pl::WM_NCLBUTTONDOWN, 2, 0},
      {"the screen saver is refused", pl::WM_SYSCOMMAND, pl::SC_SCREENSAVE, 1},
      {"other system commands go on", pl::WM_SYSCOMMAND, pl::SC_MINIMIZE, 0},
      {"unknown messages go on", 0x7777, 0, 0},
  };
  // The cases share one app in order, because only the first erase is passed on and later ones see
  // state from earlier ones.
  for (const Case& c : cases) {
    EXPECT_EQ(app.OnWindowMessage(hWnd(), c.msg, c.wParam, 0), c.result) << c.what;
  }
}

TEST_F(AppFixture, ActivationMovesTheState) {
  struct Case {
    std::int32_t before;
    pl::WPARAM wParam;
    std::int32_t after;
  };
  const Case cases[] = {
      {APP_ACTIVE, pl::WA_INACTIVE, APP_INACTIVE},  {APP_INACTIVE, pl::WA_INACTIVE, APP_INACTIVE},
      {APP_NONE, pl::WA_INACTIVE, APP_NONE},        {APP_QUITTING, pl::WA_INACTIVE, APP_QUITTING},
      {APP_DESTROYED, pl::WA_INACTIVE, APP_DESTROYED}, {APP_INACTIVE, pl::WA_ACTIVE, APP_ACTIVE},
      {APP_INACTIVE, pl::WA_CLICKACTIVE, APP_ACTIVE}, {APP_NONE, pl::WA_ACTIVE, APP_NONE},
      {APP_QUITTING, pl::WA_ACTIVE, APP_QUITTING},  {APP_DESTROYED, pl::WA_CLICKACTIVE, APP_DESTROYED},
  };
  // Only ACTIVE and INACTIVE move into each other; NONE, QUITTING and DESTROYED stay as they are
  // for any activation.
  for (const Case& c : cases) {
    app.m_nState = c.before;
    app.OnWindowMessage(hWnd(), pl::WM_ACTIVATE, c.wParam, 0);
    EXPECT_EQ(app.m_nState, c.after) << "from " << c.before << " with " << c.wParam;
  }
}

TEST_F(AppFixture, DestroyHidesPostsQuitAndEndsThePump) {
  pl::DestroyWindow(hWnd());
  EXPECT_EQ(app.m_nState, APP_DESTROYED);
  EXPECT_FALSE(pl::IsWindowVisible(hWnd()));
  // After destroy the window is hidden and its style is plain WS_POPUP.
  EXPECT_EQ(pl::GetWindowStyle(hWnd()), pl::WS_POPUP);
  pl::Message msg;
  ASSERT_TRUE(pl::PeekMessage(&msg));
  EXPECT_EQ(msg.id, pl::WM_QUIT);
  // A WM_QUIT in the queue makes the pump return 0.
  EXPECT_EQ(app.PumpMessage(), 0);
}

TEST_F(AppFixture, CloseBoxDestroysTheWindowThroughTheDefaultProcedure) {
  fake.InjectClose();
  app.PumpMessage();
  EXPECT_FALSE(pl::IsWindow(hWnd()));
  EXPECT_EQ(app.m_nState, APP_DESTROYED);
}

TEST_F(AppFixture, QuitRequestOfASignalDestroysWithoutAQuestion) {
  // Message 0x8001 destroys the window without showing any box.
  pl::PostMessage(hWnd(), 0x8001, 0, 0);
  app.PumpMessage();
  EXPECT_FALSE(pl::IsWindow(hWnd()));
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(AppFixture, WarningBoxesAreCaptionedKivAndOwnedByTheWindow) {
  ShowWarning(SJ("DirectDrawクラスの作成に失敗しました。"));
  ShowWarning(SJ("画面モードの変更に失敗しました。"));
  ASSERT_EQ(fake.boxes.size(), 2u);
  EXPECT_EQ(pl::Cp932ToUtf8(fake.boxes[0].text), "DirectDrawクラスの作成に失敗しました。");
  EXPECT_EQ(fake.boxes[0].caption, "KIV");
  EXPECT_EQ(fake.boxes[0].style, pl::MB_OK | pl::MB_ICONWARNING);
  EXPECT_EQ(fake.boxes[0].owner, hWnd());
  EXPECT_EQ(pl::Cp932ToUtf8(fake.boxes[1].text), "画面モードの変更に失敗しました。");
  // Each warning raises the window, so there are at least as many raises as warnings.
  EXPECT_GE(fake.raises, 2) << "the window is brought to the front before each warning";
}

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  CAppBase first, second;
  // The process id keeps the name apart from other test runs.
  first.m_strMutexName = second.m_strMutexName = "kivzo-test-single-" + std::to_string(getpid());
  EXPECT_EQ(AcquireSingleInstance(first), 1);
  EXPECT_EQ(AcquireSingleInstance(second), 0);
  // After the first holder releases the mutex, the second can take it.
  first.m_Mutex.Release();
  EXPECT_EQ(AcquireSingleInstance(second), 1);
}

TEST(Cpu, ClassTable) {
  // false gives class 1 whatever the feature bits; with true, only 0x800000 raises the class, and
  // 0x8000 counts only together with it.
  EXPECT_EQ(ClassifyCpu(false, 0xFFFFFFFFu), 1);
  EXPECT_EQ(ClassifyCpu(true, 0), 2);
  EXPECT_EQ(ClassifyCpu(true, 0x800000u), 3);            // MMX without conditional moves
  EXPECT_EQ(ClassifyCpu(true, 0x800000u | 0x8000u), 4);  // both
  EXPECT_EQ(ClassifyCpu(true, 0x8000u), 2);              // conditional moves alone do not count
#if defined(__x86_64__)
  // Every x86-64 processor has MMX and conditional moves, so the host is always class 4.
  EXPECT_EQ(GetCpuClass(), 4);
#endif
}

}  // namespace
