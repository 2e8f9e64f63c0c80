/*
 * Gives every screen its shared frame and helpers. RunFrame joins the hook list, prepares the
 * screen, runs MainLoop until m_bLoop drops, puts the kept game picture back and then releases. On
 * each pass MainLoop pumps one message and paces the frame, refreshes the hover, calls Update and
 * steps the sound fades, then hands the first pressed key, in a fixed priority order, to a virtual
 * handler. Around that sit helpers that describe 32-bit surfaces, load BMP and ABM pictures into
 * buffers, draw layout buttons from chip sheets, play voice cues through a replaceable player,
 * read gallery list files and swap the screen font.
 */
#include "screens/screen_base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/arc.h"
#include "framework/byte_io.h"
#include "framework/display_mode.h"
#include "framework/globals.h"
#include "framework/key_manager.h"
#include "framework/script_fault.h"
#include "framework/sjis.h"
#include "graphics/abm_image.h"
#include "graphics/blit.h"
#include "graphics/layer_image.h"
#include "graphics/picture_file.h"
#include "graphics/virtual_screen.h"
#include "platform/dialog.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/time.h"
#include "scene/pending.h"
#include "scene/wait_input.h"
#include "sound/sound_request.h"
#include "sound/sound_system.h"

namespace {

// PlayVoiceCue plays through this pointer; SetScreenSoundPlayer replaces it, and passing null
// there restores PlayScreenSound.
ScreenSoundPlayer g_pSoundPlayer = &PlayScreenSound;

}  // namespace

ScreenDescriptor DescribeScreen(VirtualScreen* screen) {
  ScreenDescriptor d;
  if (!screen) return d;
  d.pixels = screen->Pixels();
  d.width = screen->m_Surface.Width();
  d.height = screen->m_Surface.Height();
  // Always 32 bits, the only depth MakeScreenView accepts.
  d.bitsPerPixel = 32;
  return d;
}

ScreenDescriptor DescribeBuffer(CBuffer& buffer) {
  ScreenDescriptor d;
  d.pixels = reinterpret_cast<std::uint32_t*>(buffer.m_pcPix);
  d.width = buffer.Width();
  d.height = buffer.Height();
  d.bitsPerPixel = 32;
  return d;
}

bool MakeScreenView(CBuffer& view, const ScreenDescriptor& d) {
  if (!d.pixels || d.width <= 0 || d.height <= 0 || d.bitsPerPixel != 32) return false;
  // The negated height gives a top-down DIB, so row 0 of the view is the top row of d.pixels.
  SetupDibHeader(view, d.width, 32, -d.height, d.pixels);
  return true;
}

int HitTestLayout(const LayoutButton* table, int count, pl::Point pt) {
  for (int i = 0; i < count; ++i) {
    // The first match wins, so where entries overlap the lower index is returned.
    if (LayoutContains(table[i], pt)) return i;
  }
  return kNoItem;
}

// ------------------------------------------------------------ IProgMode

std::int32_t IProgMode::OnWindowMessage(pl::Window*, std::uint32_t uMsg, pl::WPARAM, pl::LPARAM) {
  switch (uMsg) {
    case pl::WM_PAINT:
      RedrawAll();
      PaintBorders();
      break;
    case pl::WM_CLOSE:
    case pl::WM_DESTROY:
      // The window going (a termination signal destroys it without a close
      // request) ends the screen just as a close does.
      m_nResult = -1;
      // Clearing m_bLoop ends PumpAndPace, and m_bClosed makes any later BeginRun refuse and
      // PresentRestored skip.
      m_bLoop = 0;
      m_bClosed = 1;
      break;
    default:
      break;
  }
  return 0;
}

int IProgMode::Execute() {
  m_ptCursor = pl::Point{0, 0};
  Enter();
  return MainLoop();
}

void IProgMode::Redraw(int x, int y, int width, int height, int srcX, int srcY) {
  // Once the result is -1 (closing or failed) nothing more is presented.
  if (m_nResult == -1) return;
  ReleaseScopedLock lock(m_Lock);
  if (width > 0 && height > 0) PresentRect(srcX, srcY, width, height, x, y, nullptr);
  PresentDirtyRegion();
}

void IProgMode::PresentRestored() {
  if (m_bClosed || (m_hWnd && !pl::IsWindow(m_hWnd))) return;
  ReleaseScopedLock lock(m_Lock);
  PresentRect(0, 0, 1024, 600, 0, 0, nullptr);
  PresentDirtyRegion();
}

int IProgMode::MainLoop() {
  // The order is a priority: when several keys are down on one pass only the first is handled, so
  // Enter with Up gives OnDecide alone.
  static constexpr std::uint32_t kOrder[] = {KEY_ENTER, KEY_SPACE, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_CTRL};
  while (PumpAndPace()) {
    // The hover follows the pointer where it is now (asking for no key
    // only reads its place): a tap brings the pointer to a control with
    // the press, and the press below takes what the hover found.
    CheckKey(0);
    Update();
    // The engine's frame stands still while a screen runs: the sound fades
    // take their step here.
    UpdateSoundFades();
    int hit = -1;
    for (int i = 0; i < 7; ++i) {
      if (CheckKey(kOrder[i])) {
        hit = i;
        break;
      }
    }
    switch (hit) {
      case 0: OnDecide(); break;
      case 1: OnCancel(); break;
      case 2: OnUp(); break;
      case 3: OnDown(); break;
      case 4: OnLeft(); break;
      case 5: OnRight(); break;
      case 6: OnSkip(); break;
      default: break;
    }
    // Dirty regions are flushed here only in display mode 1 and only when the screen set
    // m_bPresent to 1.
    if (m_bPresent == 1 && GetDisplayMode() == 1) PresentDirtyRegion();
  }
  return m_nResult;
}

int IProgMode::PumpAndPace() {
  pl::Message msg;
  // At most one message is dispatched per pass; the pacing below keeps the loop from spinning.
  if (pl::PeekMessage(&msg)) pl::DispatchMessage(msg);
  if (m_hWnd && !pl::IsWindow(m_hWnd)) {
    m_nResult = -1;
    m_bLoop = 0;
    m_bClosed = 1;
    return 0;
  }
  // In the full-screen modes the menu bar comes while the pointer is at the
  // top edge, over a screen as over the story.
  TrackMenuBar(GetMainWindowHandle(), nullptr, nullptr);
  const std::uint32_t now = pl::TickMs();
  if (pl::GetActiveWindow()) {
    // While a window is active the sleep is 0 ms once more than 33 ms have passed since the last
    // pump, else 1 ms. For example, last pump at 1000 and now 1040 gives 40 > 33, so no sleep.
    pl::SleepMs(now - m_dwLastPump > 33 ? 0 : 1);
  } else {
    pl::SleepMs(30);
  }
  // Taken after the sleep, so the next pass measures from the end of this one.
  m_dwLastPump = pl::TickMs();
  // Boxes of the sound threads wait for the main thread.
  if (CSoundSystem* snd = GetSoundSystem()) snd->ShowDeferredBoxes();
  return m_bLoop;
}

// With no key manager every key reads as up and the cursor keeps its last place.
int IProgMode::CheckKey(std::uint32_t bit) { return m_pKeyManager ? m_pKeyManager->CheckKey(bit, &m_ptCursor) : 0; }

pl::Point IProgMode::LogicalCursor() const {
  pl::Point p = m_ptCursor;
  ClientToLogical(p);
  return p;
}

bool IProgMode::BeginRun(pl::Window* hWnd, const ScreenDescriptor& screen, CKeyManager* keys, IWinHookList* hooks) {
  // A screen whose window closed never runs again; its result stays -1.
  if (m_bClosed) {
    m_nResult = -1;
    return false;
  }
  m_hWnd = hWnd;
  m_pKeyManager = keys;
  m_pHookList = hooks;
  m_Screen = screen;
  // The flag keeps a second run from adding the screen twice.
  if (m_pHookList && !m_bInHookList) {
    m_pHookList->Add(this);
    m_bInHookList = true;
  }
  return true;
}

int IProgMode::RunFrame(pl::Window* owner, const ScreenDescriptor& screen, CKeyManager* keys, IWinHookList* hooks) {
  if (!BeginRun(owner, screen, keys, hooks)) return -1;
  m_nResult = -1;
  // If preparation fails, whatever was made is released and the font restored before returning -1,
  // without showing anything.
  if (!PrepareRun()) {
    ReleaseRun();
    m_Font.Restore();
    return m_nResult = -1;
  }
  m_nResult = 0;
  ShowFirstPicture();
  Execute();
  if (m_bStopsVoice) StopChannel(kVoiceChannel);
  m_Font.Restore();
  // The result is read before EndRun and ReleaseRun, which come after it.
  const int result = m_nResult;
  const CBuffer* story = PictureToPutBack();
  CBuffer view;
  // Only the overlap is copied: an 800x600 kept picture on a 1024x600 view fills the left 800
  // columns.
  if (story && MakeScreenView(view, m_Screen)) {
    CopyPixelRect(view, *story, 0, 0, std::min(view.Width(), story->Width()), std::min(view.Height(), story->Height()),
                  0, 0);
  }
  EndRun();
  ReleaseRun();
  // The full picture is presented again only when something was put back.
  if (story) PresentRestored();
  return result;
}

void IProgMode::LeaveHookList() {
  if (m_pHookList && m_bInHookList) m_pHookList->Remove(this);
  m_bInHookList = false;
}

void WaitKeyRelease(IProgMode& screen, std::uint32_t bit) {
  while (screen.CheckKey(bit)) {
    // Stops waiting if the loop ended, so a closed window cannot hold this loop.
    if (!screen.PumpAndPace()) return;
  }
}

// ------------------------------------------------------------ pictures

int LoadBitmapToBuffer(const std::string& name, CArc* archive, CBuffer& target) {
  std::vector<std::uint8_t> file;
  if (!LoadGraphicData(name, archive, &file)) return 0;
  // A file too short for its headers, or of sizes no picture has, draws
  // nothing; the screen still counts the picture as had.
  if (file.size() < 54 || target.Empty()) return 1;
  const std::int32_t width = static_cast<std::int32_t>(byteio::GetLE32(file.data() + 18));
  const std::int32_t height = static_cast<std::int32_t>(byteio::GetLE32(file.data() + 22));
  const std::uint16_t bits = byteio::GetLE16(file.data() + 28);
  // Negative heights mean top-down rows, so both signs are bounded; zero height or width draws
  // nothing.
  if (width <= 0 || width > kMaxBufferSide || height == 0 || height > kMaxBufferSide || height < -kMaxBufferSide) {
    return 1;
  }
  // Rows and columns are clipped to the target, but the stride below still uses the file's full
  // width.
  const int rows = std::min(height < 0 ? -height : height, target.Height());
  const int w = std::min(width, target.Width());
  const bool topDown = height < 0;
  const int absHeight = height < 0 ? -height : height;
  std::uint8_t palette[1024] = {};
  std::size_t pixelOffset = 54;
  std::size_t bpp = 3;
  // For 8 bits the palette follows the 54-byte headers and the pixel offset comes from the header
  // at byte 10. Any other bit count is read as three bytes a pixel starting at byte 54.
  if (bits == 8) {
    // A short file copies less than 1024 bytes; the rest of the palette stays zero.
    std::memcpy(palette, file.data() + 54, std::min<std::size_t>(1024, file.size() - 54));
    pixelOffset = byteio::GetLE32(file.data() + 10);
    bpp = 1;
  }
  // Rows are padded to four bytes: width 10 at 3 bytes a pixel is 30, rounded to 32.
  const std::size_t stride = (static_cast<std::size_t>(width) * bpp + 3) & ~static_cast<std::size_t>(3);
  for (int y = 0; y < rows; ++y) {
    // Bottom-up files store the picture's last row first.
    const std::size_t fileRow = topDown ? static_cast<std::size_t>(y) : static_cast<std::size_t>(absHeight - 1 - y);
    const std::size_t at = pixelOffset + fileRow * stride;
    if (at >= file.size()) continue;
    // A row cut off by the end of the file takes only the whole pixels left; rows starting past
    // the end are skipped.
    const std::size_t have = std::min<std::size_t>(file.size() - at, static_cast<std::size_t>(w) * bpp) / bpp;
    std::uint8_t* dst = target.Row(y);
    for (std::size_t x = 0; x < have; ++x) {
      // Palette entries are four bytes wide and only their first three are copied; each target
      // pixel's fourth byte is left as it was.
      const std::uint8_t* s = bits == 8 ? palette + 4 * file[at + x] : file.data() + at + 3 * x;
      dst[4 * x] = s[0];
      dst[4 * x + 1] = s[1];
      dst[4 * x + 2] = s[2];
    }
  }
  return 1;
}

int LoadAbmToBuffer(const std::string& name, CArc* archive, CBuffer& target) {
  std::vector<std::uint8_t> file;
  if (!LoadGraphicData(name, archive, &file)) return 0;
  // An empty target still reports the picture as loaded, without decoding it.
  if (!target.Empty()) DecodeAbm(ByteSpan(file.data(), file.size()), target);
  return 1;
}

void DrawLayoutLook(const LayoutButton& b, int cellX, int cellY, const CBuffer& background, const CBuffer& chips,
                    CBuffer& target) {
  // The background under the button is restored first, so blending the chip cell never stacks on
  // an earlier look.
  CopyPixelRect(target, background, b.x, b.y, b.w, b.h, b.x, b.y);
  AlphaBlitRect(target, chips, b.x, b.y, b.w, b.h, cellX, cellY);
}

void DrawLayoutButton(const LayoutButton& b, const CBuffer& background, const CBuffer& chips, CBuffer& target) {
  DrawLayoutLook(b, b.pressedX, b.pressedY, background, chips, target);
}

// ------------------------------------------------------------ sounds

int PlayScreenSound(int mode, const char* name, const char* kind, int index) {
  // The line the script ran last only opened the screen, or ran long
  // before it: a missing file told there would send the author to it.
  const NoScriptPlace ownCue;
  return PlaySoundByKind(mode, name, kind, index);
}

void SetScreenSoundPlayer(ScreenSoundPlayer player) { g_pSoundPlayer = player ? player : &PlayScreenSound; }

int PlayVoiceCue(IProgMode& screen, const char* name) {
  // Returns 0 without playing for a null name, while Ctrl (skip) is held, after the loop ended, or
  // for "nonfile" in any case.
  if (!name || screen.CheckKey(KEY_CTRL) || !screen.m_bLoop || sjis::EqualNoCase(name, "nonfile")) return 0;
  return g_pSoundPlayer(0, name, "se", 0);
}

bool IsEffectChannelBusy() {
  CSoundSystem* snd = GetSoundSystem();
  // The channel counts as busy while it holds a file name.
  return snd && snd->Channel(kFirstSeChannel).m_szName[0] != 0;
}

void StopVoiceCue() {
  // A cue the script is waiting for ends its wait with the stop.
  StopChannel(kFirstSeChannel);
}

// ------------------------------------------------------------ boxes and font

void ShowScreenMessage(const std::string& utf8) {
  pl::MessageBox(GetMainWindowHandle(), pl::Utf8ToCp932(utf8), SJ("メッセージ"), pl::MB_OK);
}

bool MakeWorkSurfaces(std::initializer_list<WorkSurface> surfaces) {
  int* mmx = GetMmxFlag();
  for (const WorkSurface& s : surfaces) {
    // Stops at the first failure and shows its message; surfaces created before it stay created.
    if (s.buffer->Create(1, s.w, s.h, mmx) != CBuffer::kCreateOk) {
      ShowScreenMessage(s.failure);
      return false;
    }
  }
  return true;
}

// ------------------------------------------------------------ gallery lists

std::string GalleryListName(const char* stem, int category) {
  char name[32];
  // Two-digit category: stem "cg" with category 3 gives "cg03.dat"; longer names are cut to 31
  // characters.
  std::snprintf(name, sizeof name, "%s%02d.dat", stem, category);
  return name;
}

bool GalleryListExists(const std::string& name, CArc* scriptArc) {
  return pl::FileExists("K:\\" + name) || (scriptArc && scriptArc->GetSize(name) != -1);
}

int CountGalleryLists(const char* stem, CArc* scriptArc) {
  int count = 0;
  for (int n = 0; n < kGalleryCategories; ++n) {
    if (GalleryListExists(GalleryListName(stem, n), scriptArc)) ++count;
  }
  return count;
}

ListRead ReadGalleryList(const std::string& name, CArc* scriptArc, std::size_t maxBytes,
                         std::vector<std::uint8_t>* out) {
  out->clear();
  pl::File f;
  // A loose file takes precedence over the archive. Its size above maxBytes reads as Unreadable,
  // while an archive entry above maxBytes reads as TooLarge.
  if (f.OpenRead("K:\\" + name)) {
    const std::int64_t size = f.Size();
    if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes) return ListRead::Unreadable;
    out->resize(static_cast<std::size_t>(size));
    return f.ReadExactAt(0, out->data(), out->size()) ? ListRead::Ok : ListRead::Unreadable;
  }
  const std::int64_t size = scriptArc ? scriptArc->GetSize(name) : -1;
  if (size < 0) return ListRead::Missing;
  if (static_cast<std::uint64_t>(size) > maxBytes) return ListRead::TooLarge;
  out->resize(static_cast<std::size_t>(size));
  // A read returning fewer bytes than the entry's size counts as Unreadable.
  return scriptArc->Read(name, out->data(), out->size()) == size ? ListRead::Ok : ListRead::Unreadable;
}

void ShowSurfaceFailure(pl::Window* owner, const char* surface) {
  pl::MessageBox(owner, std::string(surface) + SJ(" Surface の作成に失敗しました。"), SJ("メッセージ"), pl::MB_OK);
}

void CScreenFont::Select(int height, int weight) {
  CAntiFont& font = GetAntiFont();
  // Only the first Select after a Restore records the font, so several Selects still restore the
  // font that was in use before any of them.
  if (!m_bSelected) {
    m_bHadFont = font.HasFont();
    m_Saved = font.GetLogFont();
  }
  LogFontA lf = MakeLogFont(SJ("ＭＳ ゴシック"), height, weight);
  font.SetFont(lf);
  m_bSelected = true;
}

void CScreenFont::Restore() {
  if (!m_bSelected) return;
  m_bSelected = false;
  // If the renderer had no font before, only the flag is cleared.
  if (!m_bHadFont) return;
  // The renderer keeps its record at four times the height.
  LogFontA lf = m_Saved;
  lf.lfHeight /= 4;
  GetAntiFont().SetFont(lf);
}
