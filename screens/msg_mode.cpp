/*
 * Runs a modal yes/no box over the current picture and returns MSG_YES, MSG_NO or -1 in m_nResult.
 * Run records the question and a cue row, then hands control to RunFrame, which works through
 * PrepareRun (the screen view and five work surfaces), Enter, Update and the key handlers, and
 * EndRun. m_SecondaryDIB_tmp keeps the untouched picture and m_SecondaryDIB the backdrop.
 * m_BackSurface holds the backdrop with the panel, and m_BackDIB that plus the button looks. Fades
 * touch only the panel rectangle, blending m_BackDIB against m_SecondaryDIB, so the rest of the
 * screen never changes while the box is up.
 */
#include "screens/msg_mode.h"

#include <algorithm>

#include "framework/ddraw.h"
#include "framework/display_mode.h"
#include "framework/globals.h"
#include "framework/key_manager.h"
#include "graphics/blend_table.h"
#include "graphics/blit.h"
#include "graphics/crt_random.h"
#include "platform/dialog.h"
#include "platform/text.h"
#include "platform/time.h"
#include "screens/movie_mode.h"

// Indexed [m_nCueRow][column]: Enter speaks column kOpeningCue[kind], and a yes to the quit
// question speaks column 1.
const char* const MsgVoiceCues[6][4] = {
    {"aa3949", "aa3945", "aa3946", "nonfile"}, {"ab2888", "ab2884", "ab2885", "nonfile"},
    {"ac2836", "ac2832", "ac2833", "nonfile"}, {"ad2187", "ad2183", "ad2184", "nonfile"},
    {"ba0787", "ba0783", "ba0784", "nonfile"}, {"bb0886", "bb0882", "bb0883", "nonfile"},
};

// Cells of the panel picture: the panel at the top, then the rows of the
// buttons' normal, hover and pressed looks.
const LayoutButton MsgBoxLayout[3] = {
    {277, 191, 472, 216, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {357, 303, 144, 64, 0, 216, 0, 280, 0, 344, 0, 344, 0, 0},
    {524, 303, 144, 64, 144, 216, 144, 280, 144, 344, 144, 344, 0, 0},
};

// The kind is clamped before indexing, so 7 gives the last name and -1 the first.
const char* MsgPanelPicture(int kind) {
  static const char* const kNames[4] = {"qload_yn.abm", "end_yn.abm", "title_yn.abm", "cfini_yn.abm"};
  return kNames[std::clamp(kind, 0, 3)];
}

namespace {

// Three rising first indexes into the blend table. FadeIn walks them upward and FadeOut downward,
// holding each for at least kFadeStepMs, so a full fade lasts about 45 ms.
constexpr int kFadeRows[3] = {0x41, 0x81, 0xC1};
constexpr std::uint32_t kFadeStepMs = 15;
// The cue column each question speaks when it opens (-1: none).
constexpr int kOpeningCue[4] = {0, -1, 2, 3};

}  // namespace

int CMsgMode::Run(int kind, pl::Window* owner, const ScreenDescriptor& screen, IWinHookList* hooks,
                  CKeyManager* keys, CMovieMode* movie) {
  m_pMovie = movie;
  m_bMoviePaused = false;
  // Clamped here too, so m_nKind can always index kOpeningCue and the cue columns.
  m_nKind = std::clamp(kind, 0, 3);
  CrtRandom& rnd = GetCrtRandom();
  // Reseeded from the tick count on every run: one row of six is picked per run, and the opening
  // cue and the answer cue both come from it.
  rnd.Seed(pl::TickMs());
  m_nCueRow = rnd.Next() % 6;
  return RunFrame(owner, screen, keys, hooks);
}

// The saved picture always goes back into the screen view. It is presented only when the box ran,
// that is when m_nResult is not -1.
void CMsgMode::EndRun() {
  // The picture as it was before the question.
  CopyPixelRect(m_ScreenView, m_SecondaryDIB_tmp, 0, 0, m_ScreenView.Width(), m_ScreenView.Height(), 0, 0);
  if (m_bMoviePaused) {
    // The window shows the frozen frame where the movie plays: only the
    // picture around it is presented again before the movie goes on and
    // draws its own rectangle.
    if (m_nResult != -1) m_pMovie->Redraw(0, 0, 1024, 600, 0, 0);
    m_pMovie->Player().Resume();
    m_bMoviePaused = false;
  } else if (m_nResult != -1) {
    RedrawAll();
  }
  // The movie pointer holds only for one run, so a later Run without a movie cannot pause or
  // resume this one.
  m_pMovie = nullptr;
  StopVoiceCue();
}

// Must run after the screen view is made, which PrepareRun's && guarantees: two surfaces are
// filled from it as soon as they exist. The first failure shows its message and stops, so later
// surfaces are not made.
bool CMsgMode::MakeSurfaces() {
  int* mmx = GetMmxFlag();
  auto fail = [&](const char* utf8) {
    ShowScreenMessage(utf8);
    return false;
  };
  if (m_SecondaryDIB.Create(1, 1024, 600, mmx) != 0) return fail("m_SecondaryDIB の作成に失敗しました。");
  // An undimmed copy. It stays undimmed when a movie is paused, because Enter darkens it only when
  // PauseMovie fails.
  CopyPixelRect(m_SecondaryDIB, m_ScreenView, 0, 0, 1024, 600, 0, 0);
  if (m_BackDIB.Create(1, 1024, 600, mmx) != 0) return fail("Back DIB の作成に失敗しました。");
  if (m_SecondaryDIB_tmp.Create(1, 1024, 600, mmx) != 0) {
    return fail("m_SecondaryDIB_tmp DIB の作成に失敗しました。");
  }
  CopyPixelRect(m_SecondaryDIB_tmp, m_ScreenView, 0, 0, 1024, 600, 0, 0);
  if (m_BackSurface.Create(1, 1024, 600, mmx) != 0) {
    ShowSurfaceFailure(GetMainWindowHandle(), "Back");
    return false;
  }
  // 408 rows cover the 216-row panel cell plus the three 64-row button rows at y 216, 280 and 344
  // (344 + 64 = 408).
  if (m_YesNo.Create(1, 472, 408, mmx) != 0) {
    ShowSurfaceFailure(GetMainWindowHandle(), "YesNo");
    return false;
  }
  return true;
}

void CMsgMode::FreeSurfaces() {
  m_SecondaryDIB.Destroy();
  m_BackDIB.Destroy();
  m_SecondaryDIB_tmp.Destroy();
  m_BackSurface.Destroy();
  m_YesNo.Destroy();
}

void CMsgMode::Enter() {
  m_bLoop = 1;
  m_nResult = 0;
  m_nHover = m_nPrevHover = kNoItem;
  // The backdrop: the movie's frame where one plays, else the frozen
  // picture at half brightness.
  if (!PauseMovie()) {
    // The last argument, 128, is half brightness per the comment above. The size is capped at the
    // surfaces' 1024x600.
    TintCopy32(m_SecondaryDIB, m_SecondaryDIB_tmp, 0, 0, std::min(m_ScreenView.Width(), 1024),
               std::min(m_ScreenView.Height(), 600), 0, 0, 0, 0, 0, 128);
  }
  // When the panel picture will not load, the result is -1 and the loop ends. EndRun then restores
  // the picture without presenting it.
  if (!LoadAbmToBuffer(MsgPanelPicture(m_nKind), m_pGraphicsArc, m_YesNo)) {
    m_nResult = -1;
    m_bLoop = 0;
    return;
  }
  // kOpeningCue is -1 for the quit question, so that question opens silently.
  if (kOpeningCue[m_nKind] >= 0) PlayVoiceCue(*this, MsgVoiceCues[m_nCueRow][kOpeningCue[m_nKind]]);
  // The panel over the backdrop, then the buttons in their normal looks.
  const LayoutButton& p = MsgBoxLayout[0];
  CopyPixelRect(m_BackSurface, m_SecondaryDIB, 0, 0, 1024, 600, 0, 0);
  AlphaBlitRect(m_BackSurface, m_YesNo, p.x, p.y, p.w, p.h, p.normalX, p.normalY);
  // m_BackSurface keeps the panel without buttons and serves as the base every later button look
  // is drawn over, so a new look replaces the old one instead of piling on it.
  CopyPixelRect(m_BackDIB, m_BackSurface, 0, 0, 1024, 600, 0, 0);
  for (int item = 1; item <= 2; ++item) {
    const LayoutButton& b = MsgBoxLayout[item];
    DrawLayoutLook(b, b.normalX, b.normalY, m_BackSurface, m_YesNo, m_BackDIB);
  }
  // The screen gets the backdrop only: the panel is not shown yet, and FadeIn brings it in over
  // this.
  CopyPixelRect(m_ScreenView, m_SecondaryDIB, 0, 0, 1024, 600, 0, 0);
  RedrawAll();
  FadeIn();
  GlideCursorTo(LayoutCenter(MsgBoxLayout[1]));
}

bool CMsgMode::PauseMovie() {
  if (!m_pMovie || m_bMoviePaused) return false;
  CDirectShow& player = m_pMovie->Player();
  // With no movie running this returns false, and Enter darkens the frozen picture instead.
  if (!player.IsRunning()) return false;
  // The pause waits for the player's thread to leave its pass: no frame is
  // drawn over the box after this.
  if (player.Pause() != 0) return false;
  // Set before the frame copy, so EndRun resumes the movie even when no draw device is there to
  // copy from.
  m_bMoviePaused = true;
  pl::Rect at;
  player.GetRect(&at);
  if (CDDraw* device = GetDDraw()) {
    device->CopySurface(m_SecondaryDIB.Height(), m_hWnd, m_SecondaryDIB.Row32(0), m_SecondaryDIB.m_nStride / 4,
                        at.left, at.top);
  }
  return true;
}

bool CMsgMode::PaceStep(std::uint32_t start, std::uint32_t ms) {
  // Unsigned subtraction survives the tick counter wrapping: with start 0xFFFFFFF0 and now 0x5,
  // the difference is 21.
  while (pl::TickMs() - start < ms) {
    if (!PumpAndPace()) return false;
  }
  return true;
}

void CMsgMode::DrawFadeStep(int a) {
  const LayoutButton& p = MsgBoxLayout[0];
  // Works per byte over the panel rectangle only: 472 pixels, or 1888 bytes a row, for 216 rows.
  // Each byte is blended from the composed panel (s) and the backdrop (b), through the table when
  // there is one, else by BlendTable.
  for (int y = p.y; y < p.y + p.h; ++y) {
    std::uint8_t* d = m_ScreenView.Row(y) + 4 * p.x;
    const std::uint8_t* s = m_BackDIB.Row(y) + 4 * p.x;
    const std::uint8_t* b = m_SecondaryDIB.Row(y) + 4 * p.x;
    for (int i = 0; i < 4 * p.w; ++i) {
      d[i] = m_pBlendTable ? m_pBlendTable->T[a][s[i]][b[i]] : static_cast<std::uint8_t>(BlendTable(a, s[i], b[i]));
    }
  }
  Redraw(p.x, p.y, p.w, p.h, p.x, p.y);
}

void CMsgMode::PresentPanel() {
  const LayoutButton& p = MsgBoxLayout[0];
  // The exact composed panel. The last fade row is not full strength, so every fade-in ends here.
  CopyPixelRect(m_ScreenView, m_BackDIB, p.x, p.y, p.w, p.h, p.x, p.y);
  Redraw(p.x, p.y, p.w, p.h, p.x, p.y);
}

void CMsgMode::FadeIn() {
  if (!m_bNoEffect) {
    for (int a : kFadeRows) {
      const std::uint32_t start = pl::TickMs();
      DrawFadeStep(a);
      // When the loop ends mid-fade the panel is not presented at all. Ctrl only skips the
      // remaining steps.
      if (!PaceStep(start, kFadeStepMs)) return;
      if (CheckKey(KEY_CTRL)) break;
    }
  }
  PresentPanel();
}

void CMsgMode::FadeOut() {
  const LayoutButton& p = MsgBoxLayout[0];
  // The panel as it is shown now (the pressed button) fades out.
  CopyPixelRect(m_BackDIB, m_ScreenView, p.x, p.y, p.w, p.h, p.x, p.y);
  if (!m_bNoEffect) {
    for (int i = 2; i >= 0; --i) {
      const std::uint32_t start = pl::TickMs();
      DrawFadeStep(kFadeRows[i]);
      if (!PaceStep(start, kFadeStepMs)) return;
    }
  }
  // The backdrop is put back over the panel rectangle, so after the fade the box is gone from the
  // screen.
  CopyPixelRect(m_ScreenView, m_SecondaryDIB, p.x, p.y, p.w, p.h, p.x, p.y);
  Redraw(p.x, p.y, p.w, p.h, p.x, p.y);
}

void CMsgMode::DrawButton(int item, int look) {
  // kNoItem and the panel record 0 are ignored, so Update can pass m_nPrevHover without checking
  // it.
  if (item != 1 && item != 2) return;
  const LayoutButton& b = MsgBoxLayout[item];
  const int cx = look == 2 ? b.pressedX : look == 1 ? b.hoverX : b.normalX;
  const int cy = look == 2 ? b.pressedY : look == 1 ? b.hoverY : b.normalY;
  DrawLayoutLook(b, cx, cy, m_BackSurface, m_YesNo, m_BackDIB);
  CopyPixelRect(m_ScreenView, m_BackDIB, b.x, b.y, b.w, b.h, b.x, b.y);
  Redraw(b.x, b.y, b.w, b.h, b.x, b.y);
}

void CMsgMode::Update() {
  const pl::Point pt = LogicalCursor();
  // The panel itself is no button: only records 1 and 2 are tested.
  int hover = kNoItem;
  for (int item = 1; item <= 2; ++item) {
    if (LayoutContains(MsgBoxLayout[item], pt)) {
      hover = item;
      break;
    }
  }
  m_nHover = hover;
  // Drawing happens only when the hover changes. Moving off yes draws yes normal; the kNoItem
  // hover call then does nothing.
  if (m_nHover == m_nPrevHover) return;
  DrawButton(m_nPrevHover, 0);
  DrawButton(m_nHover, 1);
  m_nPrevHover = m_nHover;
}

void CMsgMode::WaitAfterAnswer() {
  // The spoken answer may finish; Space or the right button (and for the
  // quit question the decide key again) cut it short, Ctrl at once.
  std::uint32_t idleSince = pl::TickMs();
  // idleSince follows the last moment the effect channel was busy, so the wait ends 100 ms after
  // the cue falls silent. With no cue playing, it ends after 100 ms.
  while (PumpAndPace()) {
    if (IsEffectChannelBusy()) idleSince = pl::TickMs();
    if (pl::TickMs() - idleSince >= 100) break;
    if (CheckKey(KEY_CTRL) || CheckKey(KEY_SPACE)) break;
    if (m_nKind == MSG_QUIT && CheckKey(KEY_ENTER)) break;
  }
}

void CMsgMode::OnDecide() {
  // Off both buttons the key is only waited out, and nothing is answered.
  if (m_nHover != 1 && m_nHover != 2) {
    WaitKeyRelease(*this, KEY_ENTER);
    return;
  }
  DrawButton(m_nHover, 2);
  WaitKeyRelease(*this, KEY_ENTER);
  // The loop can end during the release wait. In that case no answer is recorded.
  if (!m_bLoop) return;
  // Only a yes to the quit question speaks column 1. Every other answer silences the opening cue
  // before the fade.
  if (m_nHover == 1) {
    m_nResult = MSG_YES;
    if (m_nKind == MSG_QUIT) {
      PlayVoiceCue(*this, MsgVoiceCues[m_nCueRow][1]);
    } else {
      StopVoiceCue();
    }
  } else {
    m_nResult = MSG_NO;
    StopVoiceCue();
  }
  FadeOut();
  WaitAfterAnswer();
  if (m_nResult != -1) m_bLoop = 0;
  WaitKeyRelease(*this, KEY_ENTER);
}

// Cancel answers no with the fade-out but without WaitAfterAnswer.
void CMsgMode::OnCancel() {
  WaitKeyRelease(*this, KEY_SPACE);
  if (!m_bLoop) return;
  m_nResult = MSG_NO;
  FadeOut();
  m_bLoop = 0;
  WaitKeyRelease(*this, KEY_SPACE);
}

// Jumps the pointer rather than gliding. Update picks up the new hover on the next pass.
void CMsgMode::MoveCursorTo(int item) { SetLogicalCursorPos(LayoutCenter(MsgBoxLayout[item])); }

void CMsgMode::OnUp() {
  WaitKeyRelease(*this, KEY_UP);
  // Up and Down act only when the pointer is off both buttons, and they land it on no.
  if (m_nHover == kNoItem) MoveCursorTo(2);
  WaitKeyRelease(*this, KEY_UP);
}

void CMsgMode::OnDown() {
  WaitKeyRelease(*this, KEY_DOWN);
  if (m_nHover == kNoItem) MoveCursorTo(2);
  WaitKeyRelease(*this, KEY_DOWN);
}

void CMsgMode::OnLeft() {
  WaitKeyRelease(*this, KEY_LEFT);
  // From no, Left goes to yes. From off both buttons it goes to no. On yes it stays.
  if (m_nHover == 2) {
    MoveCursorTo(1);
  } else if (m_nHover == kNoItem) {
    MoveCursorTo(2);
  }
  WaitKeyRelease(*this, KEY_LEFT);
}

void CMsgMode::OnRight() {
  WaitKeyRelease(*this, KEY_RIGHT);
  // From yes or from off both buttons, Right lands on no.
  if (m_nHover == 1 || m_nHover == kNoItem) MoveCursorTo(2);
  WaitKeyRelease(*this, KEY_RIGHT);
}
