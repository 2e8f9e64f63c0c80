// Part of CKivBase (app/kiv_base.h): the main window's messages, the movie and the return to the title.
#include "app/kiv_base.h"

#include "engine/system_commands.h"
#include "framework/app_base.h"
#include "framework/display_mode.h"
#include "graphics/virtual_screen.h"
#include "platform/text.h"
#include "scene/backlog_view.h"
#include "scene/pending.h"
#include "scene/presentation.h"
#include "scene/show_commands.h"
#include "scene/sound_commands.h"
#include "screens/h_mode.h"
#include "screens/msg_mode.h"
#include "sound/movie_player.h"
#include "sound/sound_system.h"

const char kHomePageUrl[] = "https://kivzo.example/";

namespace {

pl::LRESULT VersionDlgProc(pl::Dialog* dlg, std::uint32_t uMsg, pl::WPARAM wParam, pl::LPARAM lParam) {
  switch (uMsg) {
    case pl::WM_INITDIALOG:
      pl::SetDlgItemText(dlg, 1011, reinterpret_cast<const char*>(lParam));
      return 1;
    case pl::WM_COMMAND: {
      std::uint32_t id = pl::LoWord(wParam);
      if (id == 1001 || id == pl::IDCANCEL) {
        pl::EndDialog(dlg, id);
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

std::int32_t CKivBase::OnWindowMessage(pl::Window* hWnd, std::uint32_t uMsg, pl::WPARAM wParam, pl::LPARAM lParam) {
  switch (uMsg) {
    case pl::WM_DESTROY:
      m_bQuit = 1;
      return 0;
    case pl::WM_ACTIVATE:
      if (pl::LoWord(wParam) != 0) DrainActivationKeys(pl::LoWord(wParam));
      return 0;
    case pl::WM_PAINT:
      if (!m_bScreenRunning) OnPaint(hWnd);
      return 0;
    case pl::WM_CLOSE:
      return ConfirmQuit(hWnd);
    case pl::WM_COMMAND:
      if (!m_bMenuCommandRunning) OnMenuCommand(hWnd, pl::LoWord(wParam));
      return 0;
    case pl::WM_USER + 1:
      if (CSoundSystem* snd = GetSoundSystem()) {
        // A stale end (the channel has been reused since) is dropped.
        int channel = snd->CheckEndMessage(wParam);
        if (channel >= 0) OnChannelFinished(channel);
      }
      return 0;
    case kAviNotifyMessage:
      // The end of the `avi` movie ends its wait as a click would.
      if (IsAviEndMessage(wParam, lParam)) {
        StopAviMovie();
        EndMovieWait();
      }
      return 0;
    default:
      return 0;
  }
}

void CKivBase::OnChannelFinished(int channel) {
  CSoundSystem* snd = GetSoundSystem();
  if (!snd) return;
  CSoundChannel& c = snd->Channel(channel);
  if (c.m_bFinished.load() == 1) {
    // The halt sees the flag and clears it; a finished voice puts the
    // mouths back there, a waited effect ends its wait.
    StopChannel(channel);
    return;
  }
  RestartLoopingSound(channel);
}

void CKivBase::OnPaint(pl::Window*) {
  // An `avi` movie covers the story's picture: the window gets the movie's
  // frame back, not the scene until the movie's next frame.
  if (!RepaintAviFrame()) PresentRect(0, 0, 1024, 600, 0, 0, nullptr);
  PaintBorders();
  PresentDirtyRegion();
}

std::int32_t CKivBase::ConfirmQuit(pl::Window* hWnd) {
  if (m_bQuitQuestionOpen) return 1;
  m_bQuitQuestionOpen = true;
  // The yes/no screen asks; the plain box asks when that screen cannot run.
  const int answer = RunMsgMode(MSG_QUIT);
  const bool yes = answer == -1 ? pl::MessageBox(hWnd, SJ("終了してもよろしいですか？"), SJ("確認"), pl::MB_OKCANCEL) == pl::IDOK
                                : answer == MSG_YES;
  m_bQuitQuestionOpen = false;
  if (!yes) return 1;
  m_App.m_nState = APP_QUITTING;
  pl::DestroyWindow(hWnd);
  return 0;
}

void CKivBase::EndWithoutStory() {
  if (!m_hWnd || m_App.m_nState == APP_QUITTING) return;
  m_App.m_nState = APP_QUITTING;
  pl::DestroyWindow(m_hWnd);
}

void CKivBase::RunScriptLine() {
  if (m_Script.m_bNoStory) {
    m_Script.m_bNoStory = false;
    EndWithoutStory();
    return;
  }
  if (m_Script.m_bHalted) return;
  m_Script.ExecuteLine();
}

void CKivBase::OnMenuCommand(pl::Window* hWnd, std::uint32_t id) {
  m_bMenuCommandRunning = true;
  switch (id) {
    case IDM_VERSION:
      ShowVersionDialog(hWnd);
      break;
    case IDM_EXIT:
      pl::PostMessage(hWnd, pl::WM_CLOSE, 0, 0);
      break;
    case IDM_HOMEPAGE:
      pl::OpenUrl(kHomePageUrl);
      break;
    case IDM_TITLE:
      // Greyed while a screen or the backlog view runs; a command already
      // queued then is refused as well. Inside a command's own loop it
      // waits for the loop's end.
      if (m_bScreenRunning || BacklogView().IsOpen()) break;
      if (m_nCommandLoops > 0) {
        m_bTitleHeld = true;
        break;
      }
      ReturnToTitle(hWnd);
      break;
    default:
      break;
  }
  m_bMenuCommandRunning = false;
}

void CKivBase::ReturnToTitle(pl::Window* hWnd) {
  // 1.
  const int answer = RunMsgMode(MSG_TITLE);
  const bool yes = answer == -1
                       ? pl::MessageBox(hWnd, SJ("タイトルに戻ります。よろしいですか？"), SJ("確認"), pl::MB_OKCANCEL) == pl::IDOK
                       : answer == MSG_YES;
  if (!yes) return;
  // 2. The frame step ends its run of lines.
  m_bStopRequest = 1;
  ResetToTitle(true);
}

void CKivBase::BackTitle() {
  ResetToTitle(false);
  ApplyMode01();
}

void CKivBase::ResetToTitle(bool fromMenu) {
  if (fromMenu) m_HMode.m_nPage = -1;
  ResetRunMode();
  // Music, ambience, voice and the first effect stop with their bookkeeping
  // (a waited effect ends its wait, the mouths close); the requests forget
  // their memos.
  for (int channel = 0; channel <= 3; ++channel) StopChannel(channel);
  ResetSoundRequests();
  BeginWait(PND_MOVIE);
  StopAvi();
  m_Text.ClearBacklog();
  m_Text.ClearPageText();
  m_Tables.ForgetOrderWarnings();
  if (fromMenu) {
    if (CTextWindow* w = m_Tables.CurrentWindow()) w->HomeText();
    m_Text.m_Settings.readMarkDisplay = 1;
    Presentation().m_nRightClickValue = -1;
  }
  // Nothing the game put over its scenes outlives it, by the menu or by
  // `backtitle`: the title is drawn as it was first shown, whatever its
  // script clears itself.
  ForgetSceneDressing(m_Tables);
  m_Script.StartScript("TITLE");
  m_Script.m_ReadMarks.Save(m_Script, m_strProgramFolder);
  m_Script.CutStackToTop();
  // The title belongs to no chapter: the window shows the game's caption.
  m_Script.m_strChapter.clear();
  ShowWindowCaption(m_Script);
  Scene().m_pfnFrameHook = &ResetAllWindows;
}

void CKivBase::ShowVersionDialog(pl::Window* hWnd) {
  // Deactivation must not leave a full-screen mode while the dialog runs.
  m_App.m_bModal = 1;
  pl::DialogBoxParam(hWnd, 151, &VersionDlgProc, reinterpret_cast<pl::LPARAM>(m_Script.m_strCaption.c_str()));
  m_App.m_bModal = 0;
}

void CKivBase::LeaveCommandLoop() {
  if (m_nCommandLoops > 0) --m_nCommandLoops;
  if (m_nCommandLoops > 0 || !m_bTitleHeld) return;
  m_bTitleHeld = false;
  // Served by the next pump, after the command has done its work.
  if (m_hWnd && !m_bQuit) pl::PostMessage(m_hWnd, pl::WM_COMMAND, IDM_TITLE, 0);
}
