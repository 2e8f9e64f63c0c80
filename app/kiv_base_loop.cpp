// Part of CKivBase (app/kiv_base.h): the main loop, its frame step and the keys it dispatches.
#include "app/kiv_base.h"

#include "app/next_work.h"
#include "framework/app_base.h"
#include "framework/key_manager.h"
#include "graphics/virtual_screen.h"
#include "platform/messages.h"
#include "platform/time.h"
#include "scene/backlog_view.h"
#include "scene/pending.h"
#include "scene/wait_input.h"
#include "sound/sound_system.h"

void CKivBase::RunEngine() {
  FirstRun();
  if (!m_bQuit) {
    while (PumpAndPace()) {
      DispatchWaitKeys();
      FrameStep();
    }
  }
  Cleanup();
}

int CKivBase::PumpAndPace() {
  std::uint32_t now = pl::TickMs();
  if (pl::GetActiveWindow() && now - m_dwLastPass <= 33) {
    // Until the next work is due the loop waits for events, before the
    // pump, which then takes what ended the wait. The frame step works on
    // every second pass: with the pace's 1 ms below, the wait ends on a
    // pass that works where the 1 ms steps would have got to. The wait is
    // no part of the pass's own time, which the pace looks at.
    const std::uint32_t due = MsUntilNextWork(now, m_dwLastTick);
    if (due > 1) {
      pl::WaitForMessage((due | 1) - 1);
      m_dwLastPass = pl::TickMs();
    }
  }
  pl::Message msg;
  if (pl::PeekMessage(&msg)) pl::DispatchMessage(msg);
  now = pl::TickMs();
  if (pl::GetActiveWindow()) {
    pl::SleepMs(now - m_dwLastPass <= 33 ? 1 : 0);
  } else {
    pl::SleepMs(30);
  }
  m_dwLastPass = pl::TickMs();
  if (CSoundSystem* snd = GetSoundSystem()) snd->ShowDeferredBoxes();
  // A window gone before the engine heard of it ends the loop all the same.
  return m_bQuit || !pl::IsWindow(m_hWnd) ? 0 : 1;
}

void CKivBase::DispatchWaitKeys() { DispatchKeys(true); }

// While the skip key is held only the keys below it are served: Shift and
// Ctrl are not tested.
void CKivBase::DispatchWaitKeysNoSkip() { DispatchKeys(false); }

void CKivBase::DispatchKeys(bool withSkipKeys) {
  if (!m_pKeyManager) return;
  CKeyManager& k = *m_pKeyManager;
  // The first key found down decides, and nothing after it is tested.
  if (k.CheckKey(KEY_ENTER, &m_ptMouse)) {
    // The decide key does nothing while the script's mode word is 0 or 3,
    // and still masks everything below it.
    std::int32_t mode = m_Script.m_nMode;
    if (mode == 0 || mode == 3) return;
    // A tap brings the pointer with its press, before any frame has hovered
    // where it landed: the hover catches up before the press is taken.
    m_Scene.OnMouseHover(m_hWnd);
    m_Scene.PressWindowButton();
    if (WaitKeyRelease(KEY_ENTER, 0)) m_Scene.OnLeftClick(1);
    return;
  }
  if (k.CheckKey(KEY_SPACE, &m_ptMouse)) {
    if (WaitKeyRelease(KEY_SPACE, 0)) m_Scene.OnRightClick();
    return;
  }
  if (k.CheckKey(KEY_UP, &m_ptMouse)) return OnReleasedKey(KEY_UP);
  if (k.CheckKey(KEY_DOWN, &m_ptMouse)) return OnReleasedKey(KEY_DOWN);
  // Left, Right and Shift have no action of their own but mask the rest.
  if (k.CheckKey(KEY_LEFT, &m_ptMouse) || k.CheckKey(KEY_RIGHT, &m_ptMouse)) return;
  if (withSkipKeys && k.CheckKey(KEY_SHIFT, &m_ptMouse)) return;
  if (withSkipKeys && k.CheckKey(KEY_CTRL, &m_ptMouse)) return OnSkipKey();
  if (k.CheckKey(KEY_PAGEUP, &m_ptMouse)) return OnPageUpKey();
  if (k.CheckKey(KEY_PAGEDOWN, &m_ptMouse)) return OnPageDownKey();
  if (k.CheckKey(KEY_HOME, &m_ptMouse)) return OnHomeKey();
  if (k.CheckKey(KEY_END, &m_ptMouse)) return OnEndKey();
  if (k.CheckKey(KEY_Z, &m_ptMouse)) return OnSaveKey();
  if (k.CheckKey(KEY_X, &m_ptMouse)) return OnLoadKey();
  if (k.CheckKey(KEY_C, &m_ptMouse)) return OnWheelKey();
  if (k.CheckKey(KEY_V, &m_ptMouse)) return OnVKey();
}

int CKivBase::WaitKeyRelease(std::uint32_t bit, int withKeys) {
  while (m_pKeyManager && m_pKeyManager->CheckKey(bit, &m_ptMouse)) {
    if (!PumpAndPace()) return 0;
    if (withKeys) DispatchWaitKeysNoSkip();
    FrameStep();
  }
  // The quit question may have been answered while the key was held.
  return m_bQuit || m_App.m_nState == APP_QUITTING || m_App.m_nState == APP_DESTROYED ? 0 : 1;
}

void CKivBase::OnReleasedKey(std::uint32_t bit) {
  if (WaitKeyRelease(bit, 0)) m_Scene.OnKey(bit);
}

void CKivBase::OnSkipKey() {
  m_Scene.OnKey(KEY_CTRL);
  WaitKeyRelease(KEY_CTRL, 1);
  ReleaseHeldSkip();
}

void CKivBase::OnPageUpKey() { OnReleasedKey(KEY_PAGEUP); }
void CKivBase::OnPageDownKey() { OnReleasedKey(KEY_PAGEDOWN); }
void CKivBase::OnHomeKey() { OnReleasedKey(KEY_HOME); }
void CKivBase::OnEndKey() { OnReleasedKey(KEY_END); }

bool CKivBase::InPromptOrChoice() const {
  return AtClickWaitOrChoice();
}

void CKivBase::OnSaveKey() {
  if (!InPromptOrChoice() || !m_Scene.AnyWindowShown()) return;
  if (!WaitKeyRelease(KEY_Z, 0)) return;
  OpenSaveMenu();
}

void CKivBase::OnLoadKey() {
  if (!InPromptOrChoice() || !m_Scene.AnyWindowShown()) return;
  if (!WaitKeyRelease(KEY_X, 0)) return;
  OpenLoadMenu();
}

void CKivBase::OnWheelKey() {
  if (!InPromptOrChoice()) return;
  if (!WaitKeyRelease(KEY_C, 0)) return;
  PostBacklogWheel();
}

void CKivBase::OnVKey() {
  if (!InPromptOrChoice()) return;
  if (!WaitKeyRelease(KEY_V, 0)) return;
  ToggleSkipMode();
}

void CKivBase::FrameStep() {
  SceneState& s = Scene();
  // 1.-3.
  if (m_pKeyManager) {
    m_pKeyManager->CheckKey(0, &m_ptMouse);
    if (std::uint32_t wheel = m_pKeyManager->TakeWheel()) m_Scene.OnWheel(wheel);
  }
  m_Scene.OnMouseHover(m_hWnd);
  // 4. The work runs on every second call unless someone asked for the next.
  if (s.m_bStepReady != 1) {
    s.m_bStepReady = 1;
    return;
  }
  s.m_bStepReady = 0;
  // 5. Lines back to back until one waits; a script that never waits still
  // gives the window its turn after a while.
  const CSettings& set = Settings();
  s.m_Auto = AutoModeSettings{set.m_bAutoMode, static_cast<std::uint32_t>(set.m_nAutoCharWait),
                              static_cast<std::uint32_t>(set.m_nAutoPageWait),
                              static_cast<std::uint32_t>(set.m_nAutoMinWait), set.m_bAutoAdvance};
  std::uint32_t start = pl::TickMs();
  int lines = 0;
  do {
    m_Script.m_bContinue = 0;
    if (s.m_pfnFrameHook) s.m_pfnFrameHook();
    if (m_bStopRequest || m_App.m_nState == APP_QUITTING || m_App.m_nState == APP_DESTROYED) {
      m_bStopRequest = 0;
      m_Script.m_bContinue = 0;
    }
    if (m_Script.m_bContinue &&
        (++lines >= kMaxLinesPerFrameStep || pl::TickMs() - start >= kFrameStepLineBudgetMs)) {
      s.m_bStepReady = 1;
      break;
    }
  } while (m_Script.m_bContinue);
  // 6.
  std::uint32_t now = pl::TickMs();
  if (now - m_dwLastTick >= kRenderTickMs) {
    m_dwLastTick = now;
    m_Scene.RenderFrame();
  }
  // 7.
  TextFrameHook();
  // 8.
  PresentDirtyRegion();
}

int CKivBase::DrainActivationKeys(std::uint32_t activation) {
  if (activation != pl::WA_ACTIVE && activation != pl::WA_CLICKACTIVE) return 0;
  while (m_pKeyManager && (m_pKeyManager->CheckKey(KEY_ENTER) || m_pKeyManager->CheckKey(KEY_SPACE)) &&
         PumpAndPace()) {
  }
  return 0;
}
