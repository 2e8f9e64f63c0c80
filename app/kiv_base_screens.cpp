// Part of CKivBase (app/kiv_base.h): the screens it runs (save, load,
// messages, galleries, settings, movies) and the quick save and load.
#include "app/kiv_base.h"

#include <cctype>

#include "engine/script_box.h"
#include "framework/app_base.h"
#include "framework/globals.h"
#include "graphics/virtual_screen.h"
#include "platform/text.h"
#include "scene/backlog_view.h"
#include "scene/wait_input.h"
#include "screens/bgm_mode.h"
#include "screens/cg_mode.h"
#include "screens/config_mode.h"
#include "screens/end_mode.h"
#include "screens/h_mode.h"
#include "screens/movie_mode.h"
#include "screens/save_mode.h"

namespace {

// Only a web address goes to the system's opener: given a file, a program
// or another scheme it would open or run whatever the text names.
bool IsWebAddress(std::string_view text) {
  std::size_t rest = 0;
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (text.size() < scheme.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(text[i])) == scheme[i];
    }
    if (same) rest = scheme.size();
  }
  // Text with no scheme at all, such as a bare file name, is refused here.
  if (rest == 0) return false;
  // A host, and no spaces or control characters anywhere.
  if (rest >= text.size() || text[rest] == '/' || text[rest] == '?' || text[rest] == '#') return false;
  // The scan covers the whole text, scheme included. Bytes above 0x7F pass, so CP932 characters in
  // a path or query are accepted.
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) return false;
  }
  return true;
}

}  // namespace

// True only while RunMsgMode is inside its box, and the box's own loop flag is 1.
bool CKivBase::QuestionShown() const { return m_bMsgModeRunning && m_MsgMode.m_bLoop == 1; }

// Numbers 10 and above 11 do nothing. The screens are launched here without a result, so a refused
// save or load is silent.
void CKivBase::OpenScreen(std::int32_t which, std::string_view text) {
  switch (which) {
    case 1: OpenSaveMenu(); break;
    case 2: OpenLoadMenu(); break;
    case 3: RunCgMode(); break;
    case 4: RunHMode(); break;
    case 5: RunBgmMode(); break;
    case 6: RunEndMode(); break;
    case 7: QuickSave(); break;
    case 8: QuickLoad(); break;
    case 9: RunConfigMode(); break;
    // The CP932 text of the script is converted to UTF-8 only after it has passed the check.
    // Anything else shows a debug box instead of opening.
    case 11:
      if (IsWebAddress(text)) {
        pl::OpenUrl(pl::Cp932ToUtf8(text));
      } else {
        ScriptBox(SJ("floatコマンドの引数が不正です。"), SJ("デバッグ"));
      }
      break;
    default: break;
  }
}

// Returns 1 once the save screen has been attempted, even if RunSaveScreen found nothing to run on
// (-1). RunLoadMode below treats that case as 0.
int CKivBase::RunSaveMode() {
  // No screen opens once the quit question was answered with yes.
  if (m_App.m_nState == APP_QUITTING || m_App.m_nState == APP_DESTROYED) return 0;
  if (!m_Script.m_bSaveEnabled) return 0;
  RunSaveScreen(SAVEMODE_SAVE);
  return 1;
}

int CKivBase::RunLoadMode() {
  if (m_App.m_nState == APP_QUITTING || m_App.m_nState == APP_DESTROYED) return 0;
  if (!m_Script.m_bLoadEnabled) return 0;
  // A screen that could not run (-1) has loaded nothing.
  return RunSaveScreen(SAVEMODE_LOAD) > 0 ? 1 : 0;
}

// Works on the process-wide menu and main window handles rather than m_pMenu and m_hWnd, so it
// still acts when called from outside this object's own paths.
void CKivBase::AllowTitleReturn(bool allowed) {
  if (pl::Menu* menu = GetMenuHandle()) pl::EnableMenuItem(menu, IDM_TITLE, allowed ? pl::MF_ENABLED : pl::MF_GRAYED);
  if (pl::Window* w = GetMainWindowHandle()) pl::DrawMenuBar(w);
}

// The title item greys when either a screen runs or the backlog view is open. With running false
// but the backlog open, it stays greyed. Only RunMsgMode passes exitToo.
void CKivBase::SetScreenMenuItems(bool running, bool exitToo) {
  if (!m_pMenu) return;
  const bool titleGreyed = running || BacklogView().IsOpen();
  pl::EnableMenuItem(m_pMenu.get(), IDM_TITLE, titleGreyed ? pl::MF_GRAYED : pl::MF_ENABLED);
  if (exitToo) pl::EnableMenuItem(m_pMenu.get(), IDM_EXIT, running ? pl::MF_GRAYED : pl::MF_ENABLED);
  if (m_hWnd) pl::DrawMenuBar(m_hWnd);
}

// Returns -1 without touching the menu or the running flag when there is no presented screen or
// back buffer. Virtual screen 1 is offered only to the load screen, and only when it has pixels.
int CKivBase::RunSaveScreen(int kind) {
  VirtualScreen* shown = GetPresentedScreen();
  if (!shown || !m_pBackBuffer) return -1;
  m_bScreenRunning = 1;
  SetScreenMenuItems(true, false);
  m_SaveMode.m_pBlendTable = m_pBlendTables.get();
  m_SaveMode.m_pGraphicsArc = &m_GrpArc;
  IWinHookList* hooks = m_App.m_pWindow ? &m_App.m_pWindow->Hooks() : nullptr;
  const ScreenDescriptor third = DescribeScreen(GetVirtualScreen(1));
  SaveGameContext ctx{m_Script, m_SlotScene, m_Script.m_ReadMarks, std::string()};
  const int result = m_SaveMode.Run(m_hWnd, DescribeScreen(shown), DescribeBuffer(*m_pBackBuffer),
                                    kind == SAVEMODE_LOAD && third.pixels ? &third : nullptr, m_pKeyManager, hooks,
                                    kind, ctx);
  m_SaveMode.LeaveHookList();
  // The screen records a close request instead of closing. WM_CLOSE is posted after the hook list
  // is left, so the quit question comes from the main window.
  if (m_SaveMode.m_bClosed) pl::PostMessage(m_hWnd, pl::WM_CLOSE, 0, 0);
  m_bScreenRunning = 0;
  SetScreenMenuItems(false, false);
  return result;
}

// Unlike the save screen, the quick save needs only the presented screen, not the back buffer.
int CKivBase::QuickSave() {
  if (m_App.m_nState == APP_QUITTING || m_App.m_nState == APP_DESTROYED) return 0;
  if (!m_Script.m_bSaveEnabled) return 0;
  VirtualScreen* shown = GetPresentedScreen();
  if (!shown) return 0;
  SaveGameContext ctx{m_Script, m_SlotScene, m_Script.m_ReadMarks, std::string()};
  return m_SaveMode.QuickSave(m_hWnd, DescribeScreen(shown), ctx);
}

// A second question asked while one is up gets 2 (no) at once. The saved running flag lets a box
// asked from inside another screen, such as settings through m_fnAskBox, give that screen back its
// greyed items.
int CKivBase::RunMsgMode(int kind) {
  if (m_bMsgModeRunning) return 2;
  VirtualScreen* shown = GetPresentedScreen();
  if (!shown) return -1;
  m_bMsgModeRunning = true;
  const std::int32_t wasRunning = m_bScreenRunning;
  m_bScreenRunning = 1;
  SetScreenMenuItems(true, true);
  m_MsgMode.m_pBlendTable = m_pBlendTables.get();
  m_MsgMode.m_pGraphicsArc = &m_GrpArc;
  m_MsgMode.m_bNoEffect = Settings().m_bNoEffect;
  IWinHookList* hooks = m_App.m_pWindow ? &m_App.m_pWindow->Hooks() : nullptr;
  // Given the movie screen: a movie it plays stands still behind the box.
  const int result = m_MsgMode.Run(kind, m_hWnd, DescribeScreen(shown), hooks, m_pKeyManager, &m_MovieMode);
  m_MsgMode.LeaveHookList();
  if (m_MsgMode.m_bClosed) pl::PostMessage(m_hWnd, pl::WM_CLOSE, 0, 0);
  m_bScreenRunning = wasRunning;
  SetScreenMenuItems(wasRunning != 0, true);
  // Whatever wasRunning was, the exit item ends enabled.
  if (m_pMenu) pl::EnableMenuItem(m_pMenu.get(), IDM_EXIT, pl::MF_ENABLED);
  m_bMsgModeRunning = false;
  return result;
}

// -1 means nothing ran: the program is quitting, or there is no picture or back buffer. Otherwise
// the result is whatever run returned. The blend table, archive and no-effect flag are handed over
// before each run.
template <typename Screen, typename RunFn>
int CKivBase::LaunchScreen(Screen& screen, RunFn&& run) {
  if (m_App.m_nState == APP_QUITTING || m_App.m_nState == APP_DESTROYED) return -1;
  VirtualScreen* shown = GetPresentedScreen();
  if (!shown || !m_pBackBuffer) return -1;
  m_bScreenRunning = 1;
  SetScreenMenuItems(true, false);
  screen.m_pBlendTable = m_pBlendTables.get();
  screen.m_pGraphicsArc = &m_GrpArc;
  screen.m_bNoEffect = Settings().m_bNoEffect;
  IWinHookList* hooks = m_App.m_pWindow ? &m_App.m_pWindow->Hooks() : nullptr;
  // The back buffer keeps the game's picture while the screen runs.
  const int result = run(hooks, DescribeScreen(shown), DescribeBuffer(*m_pBackBuffer));
  screen.LeaveHookList();
  if (screen.m_bClosed) pl::PostMessage(m_hWnd, pl::WM_CLOSE, 0, 0);
  m_bScreenRunning = 0;
  SetScreenMenuItems(false, false);
  return result;
}

void CKivBase::RunEndMode() {
  LaunchScreen(m_EndMode, [&](IWinHookList* hooks, const ScreenDescriptor& shown, const ScreenDescriptor& back) {
    return m_EndMode.Run(m_hWnd, hooks, shown, back, m_pKeyManager, &m_Script.m_Globals);
  });
}

void CKivBase::RunCgMode() {
  // The gallery steps every 33 ms and reads its scripts from the script archive.
  m_CgMode.m_dwStepTime = 33;
  m_CgMode.m_pScriptArc = &m_ScrArc;
  LaunchScreen(m_CgMode, [&](IWinHookList* hooks, const ScreenDescriptor& shown, const ScreenDescriptor& back) {
    // The gallery's backdrop is the same game picture.
    return m_CgMode.Run(m_hWnd, hooks, shown, back, back, m_pKeyManager, &m_Script.m_Globals);
  });
}

int CKivBase::RunConfigMode() {
  m_ConfigMode.m_pScript = &m_Script;
  m_ConfigMode.m_pText = &m_Text;
  m_ConfigMode.m_pMovie = &m_MovieMode.Player();
  // Questions inside the settings screen go through the same yes/no box, with its re-entry guard
  // and its restoring of menu state.
  m_ConfigMode.m_fnAskBox = [this](int kind) { return RunMsgMode(kind); };
  const int result =
      LaunchScreen(m_ConfigMode, [&](IWinHookList* hooks, const ScreenDescriptor& shown, const ScreenDescriptor& back) {
        return m_ConfigMode.Run(m_hWnd, hooks, shown, back, nullptr, m_pKeyManager, &Settings());
      });
  // Both -1 (not run) and 0 become 0.
  return result > 0 ? 1 : 0;
}

void CKivBase::RunHMode() {
  m_HMode.m_pScriptArc = &m_ScrArc;
  m_HMode.m_pScript = &m_Script;
  m_HMode.m_pText = &m_Text;
  m_HMode.m_nBgmVolume = Settings().m_nBgmVolume;
  LaunchScreen(m_HMode, [&](IWinHookList* hooks, const ScreenDescriptor& shown, const ScreenDescriptor& back) {
    return m_HMode.Run(m_hWnd, hooks, shown, back, nullptr, m_pKeyManager, &m_Script.m_Globals);
  });
}

bool CKivBase::PlayMovie(const std::string& path, std::int32_t x, std::int32_t y) {
  // The movie screen gets the address of the running flag, so it can change that flag itself while
  // it plays.
  m_MovieMode.m_pScreenRunning = &m_bScreenRunning;
  LaunchScreen(m_MovieMode, [&](IWinHookList* hooks, const ScreenDescriptor& shown, const ScreenDescriptor& back) {
    return m_MovieMode.Run(m_hWnd, hooks, shown, back, m_pKeyManager, path.c_str(), x, y);
  });
  // The answer comes from the movie screen's open state, not from the launcher's result.
  return !m_MovieMode.OpenFailed();
}

void CKivBase::RunBgmMode() {
  LaunchScreen(m_BgmMode, [&](IWinHookList* hooks, const ScreenDescriptor& shown, const ScreenDescriptor& back) {
    return m_BgmMode.Run(m_hWnd, hooks, shown, back, back, m_pKeyManager, &m_Script.m_Root.m_Vars);
  });
}

// Loads the quick slot straight away. Unlike QuickSave, it needs no presented screen.
int CKivBase::QuickLoad() {
  if (m_App.m_nState == APP_QUITTING || m_App.m_nState == APP_DESTROYED) return 0;
  if (!m_Script.m_bLoadEnabled) return 0;
  SaveGameContext ctx{m_Script, m_SlotScene, m_Script.m_ReadMarks, std::string()};
  return LoadGame(ctx, kQuickSlot, 1);
}
