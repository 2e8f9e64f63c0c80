/*
 * Drives the whole program through KivzoMain on the fake backend and checks what it leaves behind:
 * recorded boxes, dialogs, opened links, windows created and freed, and the globals after
 * shutdown. Most tests steer a run from onPump at chosen pump numbers, injecting closes, menu
 * choices, mouse clicks or a signal. Box answers are queued before Run and are taken in queue
 * order, one per box. Looping tests reset the script, onPump and recorded dialogs before each Run.
 * A clean end leaves the window, engine and key manager pointers null and the single-instance lock
 * released.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/kiv_base.h"
#include "framework/key_manager.h"
#include "framework/window.h"
#include "platform/instance.h"
#include "platform/signals.h"
#include "platform/ui/menu_bar_view.h"
#include "tests/e2e/process_fixture.h"

namespace {

using kvtest::Process;
using kvtest::Texts;
using kvtest::Utf8;

// One snapshot is taken at the first pump after the logo, and then the window is closed; the IDOK
// queued before Run answers the quit box, so the run ends with code 0.
TEST_F(Process, NormalRunOpensTheWindowWithItsMenuAndEndsOnAConfirmedClose) {
  std::vector<IWinHook*> hooks;
  IWinHook* engine = nullptr;
  IWinHook* input = nullptr;
  bool visible = false;
  std::vector<std::string> popupTitles;
  int width = 0, height = 0;
  std::int32_t stateWhileRunning = -1;
  bool seen = false;
  onPump = [&](int) {
    // Once the brand logo (a screen of its own in the hook list) is over.
    CAppBase& app = globals.m_App;
    // The seen flag keeps the snapshot, and its InjectClose, to a single pump.
    if (seen || !app.m_pKivBase || app.m_pKivBase->m_bScreenRunning) return;
    seen = true;
    hooks = app.m_pWindow->Hooks().Hooks();
    engine = app.m_pKivBase;
    input = app.m_pKeyManager;
    visible = pl::IsWindowVisible(app.m_pWindow->GetHandle());
    if (pl::Menu* menu = pl::GetMenu(app.m_pWindow->GetHandle())) {
      for (const pl::MenuPopup& p : menu->popups) popupTitles.push_back(Utf8(p.title));
    }
    pl::Rect r = app.m_pWindow->GetClientRect();
    width = r.Width();
    height = r.Height();
    stateWhileRunning = app.m_nState;
    fake.InjectClose();
  };
  fake.QueueBoxAnswer(pl::IDOK);
  Run();
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(hooks.size(), 3u);
  EXPECT_EQ(hooks[0], &globals.m_App) << "hook order: application, engine, input";
  EXPECT_EQ(hooks[1], engine);
  EXPECT_EQ(hooks[2], input);
  EXPECT_TRUE(visible);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 600);
  EXPECT_EQ(stateWhileRunning, APP_ACTIVE);
  EXPECT_EQ(popupTitles, (std::vector<std::string>{"システム", "ヘルプ"}));
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(Utf8(fake.boxes[0].text), "終了してもよろしいですか？");
  EXPECT_EQ(Utf8(fake.boxes[0].caption), "確認");
  // MB_TYPEMASK keeps only the button set, so icon or other style bits do not affect the check.
  EXPECT_EQ(fake.boxes[0].style & pl::MB_TYPEMASK, pl::MB_OKCANCEL);
  // Everything start-up made is gone again, the native window last.
  EXPECT_EQ(fake.windowsCreated, 1);
  EXPECT_EQ(fake.windowsFreed, 1);
  EXPECT_EQ(globals.m_App.m_pWindow, nullptr);
  EXPECT_EQ(globals.m_App.m_pKivBase, nullptr);
  EXPECT_EQ(globals.m_App.m_pKeyManager, nullptr);
  // A released lock means a later start under the same name is not refused.
  EXPECT_FALSE(globals.m_App.m_Mutex.Held());
}

// The menu's exit at pump 0 raises the first box, which takes IDCANCEL; the close at pump 50
// raises the second, which takes IDOK.
TEST_F(Process, AnsweringNoKeepsTheGameAndASecondRequestWhileAskingIsSwallowed) {
  int closesSeen = 0;
  onPump = [&](int count) {
    if (count == 0) fake.InjectMenuChoice(IDM_EXIT);
    if (count == 50) fake.InjectClose();
  };
  fake.onBox = [&](const pl::RecordedBox&) {
    // While the question is open the player closes again: no second box.
    if (++closesSeen == 1) {
      // onBox runs while the box is open, and SendMessage delivers this close at once; the two-box
      // count below shows it opened nothing more.
      pl::SendMessage(fake.lastWindow, pl::WM_CLOSE, 0, 0);
    }
  };
  fake.QueueBoxAnswer(pl::IDCANCEL);  // "ゲームの終了" -> no
  fake.QueueBoxAnswer(pl::IDOK);      // the close box later -> yes
  Run();
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(fake.boxes.size(), 2u) << Texts(fake.boxes);
  // Reaching pump 50 shows the loop went on after the cancelled question until the later close
  // ended it.
  EXPECT_GE(fake.pumps, 50) << "the game went on after the first no";
}

// The recorder is added at pump 0, behind the engine in the hook list, and then sees the three
// injected commands.
TEST_F(Process, MenuItemsReachTheHooksAsCommands) {
  struct Recorder : IWinHook {
    std::vector<std::uint32_t> commands;
    std::int32_t OnWindowMessage(pl::Window*, std::uint32_t uMsg, pl::WPARAM wParam, pl::LPARAM) override {
      // The command id is in the low word of wParam.
      if (uMsg == pl::WM_COMMAND) commands.push_back(pl::LoWord(wParam));
      return 0;
    }
  } recorder;
  onPump = [&](int count) {
    if (count == 0) {
      globals.m_App.m_pWindow->Hooks().Add(&recorder);
      fake.InjectMenuChoice(IDM_HOMEPAGE);
      fake.InjectMenuChoice(IDM_VERSION);
      fake.InjectMenuChoice(IDM_EXIT);
    }
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  // The hook after the engine sees only what the engine let through; all
  // three are answered 0 by the engine, so all three arrive.
  EXPECT_EQ(recorder.commands, (std::vector<std::uint32_t>{IDM_HOMEPAGE, IDM_VERSION, IDM_EXIT}));
  // The homepage item opens exactly one link, and the version item opens exactly one dialog.
  EXPECT_EQ(fake.openedUrls, std::vector<std::string>{kHomePageUrl});
  ASSERT_EQ(fake.dialogs.size(), 1u);
  EXPECT_EQ(Utf8(fake.dialogs[0].caption), "バージョン情報");
  bool titleShown = false;
  for (const pl::DialogItem& item : fake.dialogs[0].itemsAtStart) {
    // Item 1011 holds the game's name; if several items had that id, the last one would decide the
    // flag.
    if (item.id == 1011) titleShown = Utf8(item.text) == KIVZO_GAME_TITLE;
  }
  EXPECT_TRUE(titleShown) << "the version dialog shows the game's title";
}

// The project's version as CMakeLists.txt declares it ("project(kivzo
// VERSION 0.1 ..."), read from the source.
std::string ProjectVersion() {
  // If the file cannot be opened, the loop reads nothing and the empty string is returned.
  std::ifstream in(std::string(KIVZO_SOURCE_DIR) + "/CMakeLists.txt");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t at = line.find("project(kivzo VERSION ");
    if (at == std::string::npos) continue;
    // 22 is the length of "project(kivzo VERSION ", so the stream starts at the version; >> stops
    // at whitespace, so "VERSION 0.1 ..." yields "0.1".
    std::istringstream words(line.substr(at + 22));
    std::string version;
    words >> version;
    return version;
  }
  return "";
}

// The game's name: the window caption before the script's `title` runs is
// the name the build gave the program, and the version box names the game
// (the build's name, then the script's) and the engine's version.
TEST_F(Process, TheCaptionAndTheVersionBoxNameTheGameAndTheEngineVersion) {
  const std::string version = ProjectVersion();
  ASSERT_FALSE(version.empty()) << "CMakeLists.txt declares no version";
  const struct {
    const char* what;
    const char* lines;  // script lines before the box is opened
    std::string name;   // the game's name in the box
  } cases[] = {
      {"before title", "", KIVZO_GAME_TITLE},
      {"after title", "title(\"小さな試し\")\r\n", "小さな試し"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.dialogs.clear();
    // The script is turned into CP932; it sets %done to 1 after the case's lines and then idles a
    // second at a time.
    startScript = pl::Utf8ToCp932(std::string("::START\r\n\r\nvar(%done)\r\n") + c.lines +
                                  "%done=1\r\n^wh(1==1)\r\nwait(1000)\r\n^endw\r\n::END\r\n");
    std::string firstCaption;
    int doneAt = -1;
    // doneAt is the first pump after the logo at which done reads 1; the version box opens 5 pumps
    // later, the quit comes 25 pumps after that, and pump 5000 quits in any case.
    onPump = [&](int count) {
      pl::Window* w = fake.lastWindow;
      // The caption is read on the first pump that has a window, which is before the script's
      // title can run.
      if (firstCaption.empty() && w) firstCaption = Utf8(pl::GetWindowText(w));
      CKivBase* eng = globals.m_App.m_pKivBase;
      if (doneAt < 0 && eng && !eng->m_bScreenRunning) {
        CScriptEngine& s = eng->Script();
        const ValueNode* done = s.FindVariable(s.m_Root, "done");
        if (done && done->nValue == 1) doneAt = count;
      }
      if (doneAt >= 0 && count == doneAt + 5) fake.InjectMenuChoice(IDM_VERSION);
      if (doneAt >= 0 && count == doneAt + 30) QuitYes();
      if (count == 5000) QuitYes();
    };
    Run();
    EXPECT_EQ(exitCode, 0);
    ASSERT_GE(doneAt, 0) << "the script did not run";
    EXPECT_EQ(firstCaption, KIVZO_GAME_TITLE) << "the window's first caption";
    ASSERT_EQ(fake.dialogs.size(), 1u);
    std::string name, others;
    // Only static items are read: item 1011 is the name and the rest are joined line by line, so "
    // 0.1\n" matches a version that ends a line.
    for (const pl::DialogItem& item : fake.dialogs[0].itemsAtStart) {
      if (item.kind != pl::DialogItem::Static) continue;
      if (item.id == 1011) name = Utf8(item.text);
      else others += Utf8(item.text) + "\n";
    }
    EXPECT_EQ(name, c.name);
    EXPECT_NE(others.find("kivzo"), std::string::npos) << others;
    EXPECT_NE(others.find(" " + version + "\n"), std::string::npos) << "the engine's version " << version << " in\n"
                                                                   << others;
  }
}

// The player works the menu with the mouse: a press on the strip's first
// title opens its popup, a click on its exit item chooses it, and the game
// asks whether to quit.
TEST_F(Process, ClicksOnTheMenuStripChooseAnItem) {
  struct Recorder : IWinHook {
    std::vector<std::uint32_t> commands;
    std::int32_t OnWindowMessage(pl::Window*, std::uint32_t uMsg, pl::WPARAM wParam, pl::LPARAM) override {
      if (uMsg == pl::WM_COMMAND) commands.push_back(pl::LoWord(wParam));
      return 0;
    }
  } recorder;
  onPump = [&](int count) {
    if (count != 0) return;
    globals.m_App.m_pWindow->Hooks().Add(&recorder);
    pl::Window* w = fake.lastWindow;
    ASSERT_NE(pl::GetMenu(w), nullptr);
    // The strip's layout is rebuilt from the menu and the client width; the client lambda takes a
    // rect's centre and shifts it up by the bar's height into client coordinates.
    pl::ui::MenuBarView layout(*pl::GetMenu(w), w->clientWidth);
    auto client = [](const pl::Rect& r) {
      return pl::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2 - pl::GetMenuBarHeight()};
    };
    const pl::Point title = client(layout.TitleRect(0));
    fake.InjectMouseButton(pl::MOUSE_LEFT, true, title);
    fake.InjectMouseButton(pl::MOUSE_LEFT, false, title);
    // Item 1 of the first popup is the one this test expects to be exit.
    const pl::Point exit = client(layout.ItemRect(0, 1));
    fake.InjectMouseButton(pl::MOUSE_LEFT, true, exit);
    fake.InjectMouseButton(pl::MOUSE_LEFT, false, exit);
  };
  fake.QueueBoxAnswer(pl::IDOK);
  Run();
  EXPECT_EQ(exitCode, 0);
  // Pressing the title only opens the popup; the one command comes from the item click.
  EXPECT_EQ(recorder.commands, std::vector<std::uint32_t>{IDM_EXIT});
  ASSERT_EQ(fake.boxes.size(), 1u) << Texts(fake.boxes);
  EXPECT_EQ(Utf8(fake.boxes[0].text), "終了してもよろしいですか？");
}

TEST_F(Process, GreyedMenuItemSendsNoCommand) {
  onPump = [&](int count) {
    if (count == 0) {
      pl::EnableMenuItem(pl::GetMenu(fake.lastWindow), IDM_VERSION, pl::MF_GRAYED);
      fake.InjectMenuChoice(IDM_VERSION);
    }
    if (count == 5) fake.InjectClose();
  };
  Run();
  EXPECT_TRUE(fake.dialogs.empty());
}

// Holding the lock under the run's own name before Run makes KivzoMain end with 0, without a
// window or a box.
TEST_F(Process, SecondCopyEndsSilentlyWithoutAWindow) {
  pl::SingleInstance first;
  ASSERT_TRUE(first.Acquire(globals.m_App.m_strMutexName));
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(fake.windowsCreated, 0);
  EXPECT_TRUE(fake.boxes.empty());
}

// One copy a user: while another user of the machine plays (a process of
// user 65534 holding the lock of the same name), this user's copy starts
// and runs; this user's own second copy is still refused.
TEST_F(Process, AnotherUsersCopyDoesNotStopThisOne) {
  // Changing to another user id with setuid needs root.
  if (geteuid() != 0) GTEST_SKIP() << "only root can run a process as another user";
  constexpr uid_t kOther = 65534;
  const std::string name = globals.m_App.m_strMutexName;
  // ready carries the child's one-byte result; closing done tells the child to let go.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other user's copy: takes the lock and holds it until told.
    close(ready[0]);
    close(done[1]);
    char got = '0';
    pl::SingleInstance other;
    // setgid comes first, because after setuid gives up root the group can no longer be changed;
    // got is '1' only if every step succeeds.
    if (setgid(kOther) == 0 && setuid(kOther) == 0 && getuid() == kOther && other.Acquire(name)) got = '1';
    if (write(ready[1], &got, 1) != 1) _exit(2);
    char c;
    // read returns 0 only once every write end of done is closed, which is why the child closes
    // its own copy above.
    while (read(done[0], &c, 1) > 0) {
    }
    // The exit code is 0 only if the lock was still held when the wait ended.
    _exit(other.Held() ? 0 : 3);
  }
  close(ready[1]);
  close(done[0]);
  char got = 0;
  ASSERT_EQ(read(ready[0], &got, 1), 1);
  close(ready[0]);
  EXPECT_EQ(got, '1') << "the other user took the lock";

  bool sameUserRefused = false;
  onPump = [&](int count) {
    if (count == 5) {
      pl::SingleInstance again;
      // A fresh lock under the same name is tried while this run holds it, and is expected to
      // fail.
      sameUserRefused = !again.Acquire(name);
    }
    if (count == 10) QuitYes();
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(fake.windowsCreated, 1) << "this user's copy ran beside the other user's";
  EXPECT_TRUE(sameUserRefused) << "while it runs, this user gets no second copy";

  // Closing the last write end ends the child's wait, so waitpid can collect its status.
  close(done[1]);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user held the lock to the end";
}

// Each case runs KivzoMain with its own FakeBackend, globals and lock name, so the fixture's lock
// name is left untouched.
TEST_F(Process, StartUpFailuresShowOnlyTheirOwnMessageAndReleaseEverything) {
  struct Case {
    const char* what;
    bool failWindow;
    int screenBits;
    const char* text;
    const char* caption;
  };
  const Case cases[] = {
      {"no window", true, 32, "ウィンドウの作成に失敗しました。", "KIV"},
      {"256 colours", false, 8, "65536色以上のカラーモードでお楽しみ下さい。", "中止"},
  };
  for (const Case& c : cases) {
    pl::FakeBackend local;
    local.failCreateWindow = c.failWindow;
    local.screenBits = c.screenBits;
    ProcessGlobals g;
    g.m_App.m_strMutexName = globals.m_App.m_strMutexName + "-fail";
    // A failed start must return 1, show exactly one box and free every window it created.
    int rc = KivzoMain(g, nullptr);
    EXPECT_EQ(rc, 1) << c.what;
    ASSERT_EQ(local.boxes.size(), 1u) << c.what;
    EXPECT_EQ(Utf8(local.boxes[0].text), c.text) << c.what;
    EXPECT_EQ(Utf8(local.boxes[0].caption), c.caption) << c.what;
    EXPECT_EQ(local.windowsCreated, local.windowsFreed) << c.what;
    EXPECT_EQ(g.m_App.m_pWindow, nullptr) << c.what;
    EXPECT_EQ(g.m_App.m_pKivBase, nullptr) << c.what;
    EXPECT_EQ(g.m_App.m_pCharaCheck, nullptr) << c.what;
    EXPECT_EQ(g.m_App.m_pKeyManager, nullptr) << c.what;
    EXPECT_FALSE(g.m_App.m_Mutex.Held()) << c.what;
    // The platform is pointed back at the fixture's backend before local is destroyed at the end
    // of the iteration.
    pl::SetBackend(&fake);
  }
}

TEST_F(Process, TerminationSignalQuitsInOrderWithoutTheQuestion) {
  // raise delivers SIGTERM to this process at pump 3; the run then ends with code 0, shows no box
  // and frees its window.
  pl::InstallQuitSignals();
  onPump = [&](int count) {
    if (count == 3) ::raise(SIGTERM);
  };
  Run();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(fake.windowsFreed, 1);
}

}  // namespace

namespace {

// A minimum period of 1 or 9 selects the fine timer (0), and 10 or 16 the plain tick count (1), so
// the switch lies between 9 and 10.
TEST_F(Process, TickSourceFollowsTheClocksPeriod) {
  struct Case {
    std::uint32_t minPeriod;
    std::int32_t flag;  // 1: the plain tick count, 0: the fine timer
  };
  for (Case c : {Case{1, 0}, Case{9, 0}, Case{10, 1}, Case{16, 1}}) {
    fake.manualClock().SetMinPeriod(c.minPeriod);
    std::int32_t seen = -1;
    // Pump numbers run on from one Run to the next, so this run's first pump has the number
    // fake.pumps has before it.
    int first = fake.pumps;
    onPump = [&](int count) {
      if (count == first) {
        seen = globals.m_App.m_nTickSource;
        fake.InjectClose();
      }
    };
    fake.QueueBoxAnswer(pl::IDOK);
    Run();
    EXPECT_EQ(seen, c.flag) << "minimum period " << c.minPeriod;
  }
}

}  // namespace
