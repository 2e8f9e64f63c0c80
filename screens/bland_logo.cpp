/*
 * Plays the start-up logo. PrepareRun copies the presented screen into the saved buffer and makes
 * the back surface. Enter loads the logo and fades it in, plays a randomly chosen sound, then
 * waits. Update and OnDecide then fade the logo to black and end the loop. Every fade step goes
 * through FadeStep, which also watches Ctrl and Space, so both keys work during either fade.
 */
#include "screens/bland_logo.h"

#include <cstring>

#include "framework/globals.h"
#include "framework/key_manager.h"
#include "graphics/blit.h"
#include "graphics/crt_random.h"
#include "platform/time.h"

const char* const LogoSoundNames[6] = {"aa3942", "ab2881", "ac2829", "ad2180", "ba0780", "bb0879"};

namespace {

constexpr std::uint32_t kFadeStepMs = 15;
constexpr std::uint32_t kStayMs = 1000;

}  // namespace

int CBlandLogo::Run(pl::Window* owner, const ScreenDescriptor& first, const ScreenDescriptor& second,
                    CKeyManager* keys, IWinHookList* hooks) {
  m_SavedDesc = second;
  return RunFrame(owner, first, keys, hooks);
}

bool CBlandLogo::PrepareRun() {
  if (!MakeScreenView(m_ScreenView, m_Screen)) return false;
  if (MakeScreenView(m_SavedView, m_SavedDesc)) CopyPixelRect(m_SavedView, m_ScreenView, 0, 0, 1024, 600, 0, 0);
  if (m_Back.Create(1, 1024, 600, GetMmxFlag()) != 0) {
    ShowSurfaceFailure(m_hWnd, "Back");
    return false;
  }
  return true;
}

void CBlandLogo::Enter() {
  m_bLoop = 1;
  m_nResult = 0;
  if (!LoadBitmapToBuffer("ld_logo.bmp", m_pGraphicsArc, m_Back)) {
    m_bLoop = 0;
    m_nResult = -1;
    return;
  }
  FadeIn();
  CrtRandom& rnd = GetCrtRandom();
  rnd.Seed(pl::TickMs());
  // The modulo keeps the index inside LogoSoundNames; seeding with the tick count lets the pick
  // change from one start to the next.
  m_nSound = rnd.Next() % 6;
  // The logo sound goes through the cue player with the play-once mode; a
  // held Ctrl skips it.
  if (!CheckKey(KEY_CTRL) && m_bLoop) PlayVoiceCue(*this, LogoSoundNames[m_nSound]);
  // The logo stays until the sound has been over for a second.
  std::uint32_t since = pl::TickMs();
  // Every turn on which the effect channel is busy restarts the count, so the wait ends kStayMs
  // after the sound stops. Ctrl returns with the loop still running, so Update fades the logo out
  // once the channel is idle.
  for (;;) {
    if (pl::TickMs() - since >= kStayMs) return;
    if (!PumpAndPace()) return;
    if (CheckKey(KEY_CTRL)) return;
    if (CheckKey(KEY_SPACE)) {
      m_bLoop = 0;
      return;
    }
    if (IsEffectChannelBusy()) since = pl::TickMs();
  }
}

void CBlandLogo::Update() {
  // Once the sound is over, the logo takes the same fade-out path as Enter.
  if (!IsEffectChannelBusy()) OnDecide();
  if (CheckKey(KEY_SPACE)) {
    StopVoiceCue();
    m_bLoop = 0;
  }
}

void CBlandLogo::OnDecide() {
  // Waiting for Enter to be let go before and after keeps one press from acting twice.
  WaitDecideRelease();
  StopVoiceCue();
  FadeOut();
  m_bLoop = 0;
  WaitDecideRelease();
}

void CBlandLogo::OnSkip() {
  StopVoiceCue();
  FadeOut();
  m_bLoop = 0;
}

void CBlandLogo::WaitDecideRelease() {
  while (CheckKey(KEY_ENTER) && PumpAndPace()) {
  }
}

bool CBlandLogo::FadeStep(int a, bool* ended) {
  const std::uint32_t start = pl::TickMs();
  if (!PumpAndPace()) {
    *ended = true;
    return false;
  }
  MultiplyBlt32(m_ScreenView, m_Back, 0, 0, 1024, 600, 0, 0, a);
  RedrawAll();
  while (pl::TickMs() - start < kFadeStepMs) {
    if (!PumpAndPace()) {
      *ended = true;
      return false;
    }
  }
  // Ctrl stops the fade without setting `*ended`, so the caller still puts the final picture up;
  // Space also ends the loop.
  if (CheckKey(KEY_CTRL)) return false;
  if (CheckKey(KEY_SPACE)) {
    m_bLoop = 0;
    return false;
  }
  return true;
}

void CBlandLogo::FadeIn() {
  bool ended = false;
  // Levels 8, 16 … 248 make 31 steps; the logo is then copied whole, also after a step cut short
  // by a key.
  for (int a = 8; a <= 248; a += 8) {
    if (!FadeStep(a, &ended)) break;
  }
  // After a failed pump the screen is left as it is.
  if (ended) return;
  CopyPixelRect(m_ScreenView, m_Back, 0, 0, 1024, 600, 0, 0);
  RedrawAll();
}

void CBlandLogo::FadeOut() {
  // What is on screen becomes the fade source, so whatever is shown fades, not only the logo.
  CopyPixelRect(m_Back, m_ScreenView, 0, 0, 1024, 600, 0, 0);
  bool ended = false;
  // Levels 240 down to 16 make 15 steps; every row is then cleared to black at 4 bytes a pixel.
  for (int a = 240; a >= 16; a -= 16) {
    if (!FadeStep(a, &ended)) break;
  }
  if (ended) return;
  for (int y = 0; y < m_ScreenView.Height(); ++y) std::memset(m_ScreenView.Row(y), 0, 4 * static_cast<std::size_t>(m_ScreenView.Width()));
  RedrawAll();
}
