/*
 * Runs the CG gallery: category tabs, each with its own list file, page buttons, a return button
 * and a three-by-three grid of slots, one slot per group of pictures in the list. A slot shows its
 * thumbnail only when at least one of its records is named in the script's global variables. The
 * viewer then shows the group's seen pictures one by one, blending each in, scrolling it and
 * animating stacked frames. PrepareRun loads the list and makes the surfaces, Enter loads the page
 * pictures and fades the page in, and OnDecide and the cursor keys drive it from there. SetupPage
 * must run before any drawing, since it fills the slot counts and the per-control enable flags.
 */
#include "screens/cg_mode.h"

#include <algorithm>
#include <cstdio>

#include "engine/value_node.h"
#include "framework/arc.h"
#include "framework/box_text.h"
#include "framework/byte_io.h"
#include "framework/display_mode.h"
#include "framework/globals.h"
#include "framework/key_manager.h"
#include "graphics/anti_font.h"
#include "graphics/blend_table.h"
#include "graphics/blit.h"
#include "graphics/picture_file.h"
#include "graphics/virtual_screen.h"
#include "platform/dialog.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/time.h"
#include "sound/sound_system.h"

// clang-format off
const LayoutButton CGButtonLayout[kCGControls] = {
    {0, 70, 188, 88, 0, 0, 188, 0, 376, 0, 0, 0, 0, 0},
    {0, 164, 188, 88, 0, 88, 188, 88, 376, 88, 0, 0, 0, 0},
    {0, 257, 188, 88, 0, 176, 188, 176, 376, 176, 0, 0, 0, 0},
    {0, 351, 188, 88, 0, 264, 188, 264, 376, 264, 0, 0, 0, 0},
    {0, 445, 188, 88, 0, 352, 188, 352, 376, 352, 0, 0, 0, 0},
    {0, 365, 184, 48, 0, 240, 184, 240, 368, 240, 0, 0, 0, 0},
    {6, 423, 184, 48, 0, 288, 184, 288, 368, 288, 0, 0, 0, 0},
    {577, 465, 72, 104, 504, 0, 504, 104, 504, 208, 392, 144, 0, 0},
    {655, 465, 72, 104, 576, 0, 576, 104, 576, 208, 448, 144, 0, 0},
    {733, 465, 72, 104, 648, 0, 648, 104, 648, 208, 504, 144, 0, 0},
    {459, 500, 40, 32, 0, 440, 0, 472, 0, 504, 0, 504, 0, 0},
    {499, 500, 40, 32, 40, 440, 40, 472, 40, 504, 40, 504, 0, 0},
    {539, 500, 40, 32, 80, 440, 80, 472, 80, 504, 80, 504, 0, 0},
    {579, 500, 40, 32, 120, 440, 120, 472, 120, 504, 120, 504, 0, 0},
    {580, 500, 40, 32, 192, 320, 192, 368, 192, 416, 192, 416, 0, 0},
    {821, 500, 40, 32, 448, 320, 448, 392, 448, 448, 280, 448, 0, 0},
    {885, 500, 40, 32, 512, 320, 512, 392, 512, 448, 336, 448, 0, 0},
    {949, 500, 40, 32, 576, 320, 576, 392, 576, 448, 392, 448, 0, 0},
    {1013, 500, 40, 32, 640, 320, 640, 392, 640, 448, 448, 448, 0, 0},
    {1077, 500, 40, 32, 704, 320, 704, 392, 704, 448, 504, 448, 0, 0},
    {458, 548, 152, 48, 160, 440, 160, 488, 160, 536, 160, 536, 0, 0},
    {213, 79, 192, 113, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {415, 79, 192, 113, 192, 0, 192, 0, 192, 0, 192, 0, 0, 0},
    {617, 79, 192, 113, 384, 0, 384, 0, 384, 0, 384, 0, 0, 0},
    {213, 212, 192, 113, 0, 113, 0, 113, 0, 113, 0, 113, 0, 0},
    {415, 212, 192, 113, 192, 113, 192, 113, 192, 113, 192, 113, 0, 0},
    {617, 212, 192, 113, 384, 113, 384, 113, 384, 113, 384, 113, 0, 0},
    {213, 345, 192, 113, 0, 226, 0, 226, 0, 226, 0, 226, 0, 0},
    {415, 345, 192, 113, 192, 226, 192, 226, 192, 226, 192, 226, 0, 0},
    {617, 345, 192, 113, 384, 226, 384, 226, 384, 226, 384, 226, 0, 0},
};

// Pairs of group number and scroll kind. LookUpScrollKind takes the first pair whose group matches
// the viewed group; an unlisted group keeps the kind already set, which is 0 after Enter or after
// a return from the viewer.
const CGScrollKind CGScrollKinds[82] = {
    {1, 1},  {2, 1},  {3, 1},  {4, 1},  {5, 1},  {6, 1},  {7, 1},  {8, 1},  {10, 1}, {12, 1}, {13, 1},
    {14, 1}, {15, 1}, {16, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {25, 1},
    {26, 1}, {27, 1}, {28, 1}, {29, 1}, {30, 1}, {31, 1}, {32, 1}, {34, 1}, {35, 1}, {36, 1}, {87, 1},
    {37, 1}, {38, 1}, {39, 1}, {40, 1}, {41, 1}, {42, 1}, {43, 1}, {44, 1}, {45, 1}, {46, 1}, {47, 1},
    {48, 1}, {49, 1}, {50, 1}, {51, 1}, {52, 1}, {53, 1}, {54, 1}, {55, 1}, {56, 1}, {57, 1}, {58, 1},
    {59, 1}, {60, 1}, {61, 1}, {62, 1}, {63, 1}, {64, 1}, {65, 1}, {67, 1}, {68, 1}, {69, 1}, {70, 1},
    {71, 1}, {72, 1}, {73, 1}, {74, 1}, {75, 1}, {76, 1}, {78, 1}, {79, 1}, {80, 1}, {81, 1}, {82, 1},
    {24, 1}, {83, 1}, {84, 1}, {85, 1}, {86, 1},
};
// clang-format on

namespace {

constexpr std::uint32_t kFadeStepMs = 15;
// Pixels the viewer window moves per axis per step: a 1024x1200 picture scrolled from y 600 to 0
// takes 150 steps.
constexpr int kScrollStep = 4;
// Largest list file taken: far more records than any gallery has.
constexpr std::size_t kListMaxBytes = 16u << 20;
constexpr int kScreenW = 1024;
constexpr int kScreenH = 600;

constexpr const char* kListStem = "cglist";

// Category 2 gives "cgm_bk2.bmp"; %01d does not cut longer numbers, so 12 gives "cgm_bk12.bmp".
std::string BackgroundName(int category) {
  char name[32];
  std::snprintf(name, sizeof name, "cgm_bk%01d.bmp", category);
  return name;
}

// Category 1, page 3 gives "cgm103.bmp": one digit for the category, two for the page.
std::string SheetName(int category, int page) {
  char name[32];
  std::snprintf(name, sizeof name, "cgm%01d%02d.bmp", category, page);
  return name;
}

}  // namespace

// The file is whole records followed by two little-endian 32-bit counts, records first, then
// groups. Returns false only when the file is too short for the counts; bytes past the last whole
// record are ignored.
bool ParseCGList(const std::vector<std::uint8_t>& file, std::vector<CGListRecord>* records, int* groups) {
  records->clear();
  *groups = 0;
  if (file.size() < 8) return false;
  const std::uint8_t* end = file.data() + file.size();
  const std::int32_t claimedRecords = static_cast<std::int32_t>(byteio::GetLE32(end - 8));
  const std::int32_t claimedGroups = static_cast<std::int32_t>(byteio::GetLE32(end - 4));
  // The counts are the file's word; the records are only what it holds.
  const std::size_t whole = (file.size() - 8) / kCGListRecordSize;
  // A count of zero or less reads no records, and a count above what the file holds is cut to the
  // whole records present: 100 claimed in a file with room for 40 reads 40.
  const std::size_t n = claimedRecords <= 0 ? 0 : std::min<std::size_t>(whole, static_cast<std::size_t>(claimedRecords));
  records->resize(n);
  int runs = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* r = file.data() + i * kCGListRecordSize;
    CGListRecord& rec = (*records)[i];
    // The name ends at the first NUL in its 32 bytes, or takes all 32 when there is none.
    const std::uint8_t* nul = std::find(r, r + 32, std::uint8_t{0});
    rec.name.assign(reinterpret_cast<const char*>(r), static_cast<std::size_t>(nul - r));
    rec.seen = 0;
    rec.group = static_cast<std::int32_t>(byteio::GetLE32(r + 36));
    rec.word40 = static_cast<std::int32_t>(byteio::GetLE32(r + 40));
    rec.word44 = static_cast<std::int32_t>(byteio::GetLE32(r + 44));
    // A group is a run of consecutive records with one group value, so 5,5,7,5 makes three runs
    // although only two values appear.
    if (i == 0 || rec.group != (*records)[i - 1].group) ++runs;
  }
  *groups = std::clamp(claimedGroups, 0, runs);
  return true;
}

// Each instance works on its own copy, so SetupPage can switch controls on and off without
// touching the shared table.
CCGMode::CCGMode() { std::copy(CGButtonLayout, CGButtonLayout + kCGControls, m_Buttons); }

// ------------------------------------------------------------ run

int CCGMode::Run(pl::Window* owner, IWinHookList* hooks, const ScreenDescriptor& screen,
                 const ScreenDescriptor& saved, const ScreenDescriptor& backdrop, CKeyManager* keys,
                 const ValueList* globals) {
  m_pGlobals = globals;
  m_SavedDesc = saved;
  m_BackdropDesc = backdrop;
  m_bStopsVoice = true;
  m_nCategory = 0;
  return RunFrame(owner, screen, keys, hooks);
}

bool CCGMode::PrepareRun() {
  // The category count is needed before the list loads so SetupPage can enable the tabs; a list
  // that fails to load stops the run before any surface is made.
  CountCGLists();
  if (!LoadCGList()) return false;
  if (!MakeScreenView(m_ScreenView, m_Screen) || !MakeScreenView(m_SavedView, m_SavedDesc) ||
      !MakeScreenView(m_BackdropView, m_BackdropDesc)) {
    return false;
  }
  // The saved buffer keeps the screen as it was before the gallery drew anything.
  CopyPixelRect(m_SavedView, m_ScreenView, 0, 0, kScreenW, kScreenH, 0, 0);
  return MakeWorkSurfaces({
      {&m_Background, kScreenW, kScreenH, "Back Surface の作成に失敗しました。"},
      {&m_Chips, 564, 584, "Chip Surface の作成に失敗しました。"},
      {&m_Sheet, 576, 339, "CGボタン Surface の作成に失敗しました。"},
      {&m_NoThumb, 192, 113, "CGボタン（非選択）Surface の作成に失敗しました。"},
      {&m_PageWork, kScreenW, kScreenH, "Backup Surface の作成に失敗しました。"},
      {&m_ViewFade, kScreenW, kScreenH, "Album Backup Surface の作成に失敗しました。"},
  });
}

void CCGMode::ShowFirstPicture() {
  const CAntiFont& font = GetAntiFont();
  // The weight follows the anti-aliased font when one is set, otherwise 400.
  m_Font.Select(16, font.HasFont() ? font.GetLogFont().lfWeight : 400);
  CopyPixelRect(m_ScreenView, m_BackdropView, 0, 0, kScreenW, kScreenH, 0, 0);
  RedrawAll();
}

void CCGMode::ReleaseRun() {
  for (CBuffer* b : {&m_Background, &m_Chips, &m_Sheet, &m_NoThumb, &m_PageWork, &m_ViewFade}) b->Destroy();
  m_Picture.Destroy();
  m_Records.clear();
}

// ------------------------------------------------------------ lists

void CCGMode::CountCGLists() {
  m_nCategoryCount = CountGalleryLists(kListStem, m_pScriptArc);
}

int CCGMode::LoadCGList() {
  m_Records.clear();
  m_nGroups = 0;
  const std::string name = GalleryListName(kListStem, m_nCategory);
  std::vector<std::uint8_t> data;
  const ListRead read = ReadGalleryList(name, m_pScriptArc, kListMaxBytes, &data);
  // An over-size list gets its own message; either way LoadCGList returns 0, and the callers end
  // the run or the gallery.
  if (read == ListRead::TooLarge) {
    ShowScreenMessage("m_pCGListDataのメモリ取得に失敗しました。");
    return 0;
  }
  // A list that cannot be read whole, or too short for its counts, is as
  // good as none.
  if (read != ListRead::Ok || !ParseCGList(data, &m_Records, &m_nGroups)) {
    m_Records.clear();
    ShowScreenMessage(pl::Cp932ToUtf8(NamedBoxText(name, SJ("cglist.datのファイルデータ取得に失敗しました。"))));
    return 0;
  }
  return 1;
}

int CCGMode::ReloadList() {
  const int ok = LoadCGList();
  m_nPage = 0;
  // Nine groups to a page, rounded up: 20 groups give 3 pages and 0 give 0. The page goes back to
  // 0 even when the load failed.
  m_nPageCount = m_nGroups / 9 + (m_nGroups % 9 ? 1 : 0);
  return ok;
}

int CCGMode::FindGroup(int k) const {
  // Returns the index of the first record of the k-th run, counting from 0, or the record count
  // when there are fewer runs. Groups 5,5,7,7,7,9 give 0, 2 and 5 for k 0 to 2, and 6 for k 3.
  int group = -1;
  for (std::size_t i = 0; i < m_Records.size(); ++i) {
    if (i == 0 || m_Records[i].group != m_Records[i - 1].group) {
      if (++group == k) return static_cast<int>(i);
    }
  }
  return static_cast<int>(m_Records.size());
}

void CCGMode::SetupPage() {
  for (int i = 0; i < kCGControls; ++i) {
    bool on = false;
    // Tabs and page buttons are switched on by count alone; Hoverable still hides them when there
    // is only one. Slots start off here, and only slots in use are switched back on below.
    if (i < kCGFirstPage) on = i < m_nCategoryCount;
    else if (i < kCGReturn) on = i - kCGFirstPage < m_nPageCount;
    else on = i == kCGReturn;
    m_Buttons[i].user0 = on ? 1 : 0;
  }
  for (int s = 0; s < 9; ++s) {
    m_bSlotUnlocked[s] = m_nSlotSeen[s] = m_nSlotCount[s] = 0;
    if (!SlotInUse(s)) continue;
    const std::size_t first = static_cast<std::size_t>(FindGroup(m_nPage * 9 + s));
    // The walk stops at the first record of another group, so every record of the slot's run is
    // counted and checked.
    for (std::size_t i = first; i < m_Records.size() && m_Records[i].group == m_Records[first].group; ++i) {
      CGListRecord& r = m_Records[i];
      r.seen = 0;
      // A record is seen when looking its name up in the globals, case ignored, succeeds; one seen
      // record unlocks the slot's thumbnail.
      if (m_pGlobals && m_pGlobals->FindNoCase(r.name)) {
        r.seen = 1;
        ++m_nSlotSeen[s];
        m_bSlotUnlocked[s] = 1;
      }
      ++m_nSlotCount[s];
    }
    m_Buttons[kCGFirstSlot + s].user0 = 1;
  }
}

// ------------------------------------------------------------ page

bool CCGMode::Hoverable(int i) const {
  // With one category or one page, that whole row stays out of the hit test and the cursor keys.
  if (i < kCGFirstPage) return m_nCategoryCount >= 2 && i < m_nCategoryCount;
  if (i < kCGReturn) return m_nPageCount >= 2 && i < kCGFirstPage + m_nPageCount;
  if (i == kCGReturn) return true;
  return SlotInUse(i - kCGFirstSlot);
}

bool CCGMode::HitTest() {
  const pl::Point pt = LogicalCursor();
  m_nHovered = kNoItem;
  // Where rectangles overlap, the first match in control order wins.
  for (int i = 0; i < kCGControls; ++i) {
    if (Hoverable(i) && LayoutContains(m_Buttons[i], pt)) {
      m_nHovered = i;
      break;
    }
  }
  // True only on a change, so Update redraws at most two controls, and only when the cursor
  // crosses a border.
  return m_nHovered != m_nPrevHovered;
}

void CCGMode::Update() {
  if (!HitTest()) return;
  if (m_nPrevHovered != kNoItem) DrawControl(m_nPrevHovered, 0);
  if (m_nHovered != kNoItem) DrawControl(m_nHovered, 1);
  m_nPrevHovered = m_nHovered;
  RedrawAll();
}

void CCGMode::DrawButton(int i, int look, CBuffer& target) {
  const LayoutButton& b = m_Buttons[i];
  // Look 0 is normal, 1 is hover and 2 is pressed; each picks its own chip position in m_Chips.
  const int cx = look == 2 ? b.pressedX : look == 1 ? b.hoverX : b.normalX;
  const int cy = look == 2 ? b.pressedY : look == 1 ? b.hoverY : b.normalY;
  DrawLayoutLook(b, cx, cy, m_Background, m_Chips, target);
}

void CCGMode::DrawControl(int i, int look, CBuffer& target) {
  if (i < 0 || i >= kCGControls) return;
  const LayoutButton& b = m_Buttons[i];
  if (i >= kCGFirstSlot) {
    // The slot's rectangle is restored from the background first, so a slot not in use is left
    // blank.
    CopyPixelRect(target, m_Background, b.x, b.y, b.w, b.h, b.x, b.y);
    const int slot = i - kCGFirstSlot;
    if (!SlotInUse(slot)) return;
    // Only the top byte of the tint differs: 0 when pressed, 64 on hover, 128 otherwise.
    const std::uint32_t tint = look == 2 ? 0u : look == 1 ? 64u << 24 : 128u << 24;
    if (m_bSlotUnlocked[slot]) {
      TintBlt32(tint, b.w, b.h, target, b.x, b.y, m_Sheet, b.normalX, b.normalY, 0);
      DrawSeenCount(slot, target);
    } else {
      TintBlt32(tint, b.w, b.h, target, b.x, b.y, m_NoThumb, 0, 0, 1);
    }
    return;
  }
  if (i == kCGReturn) {
    DrawButton(i, look, target);
    return;
  }
  // Hidden tabs and page buttons are not drawn at all, so the background shows where they sit.
  if (!Hoverable(i)) return;
  const bool current = i < kCGFirstPage ? i == m_nCategory : i - kCGFirstPage == m_nPage;
  // The current tab or page keeps a single look whatever the cursor does.
  if (current) {
    DrawLayoutButton(b, m_Background, m_Chips, target);
  } else {
    DrawButton(i, look, target);
  }
}

void CCGMode::DrawAllControls(CBuffer& target) {
  for (int i = 0; i < kCGControls; ++i) DrawControl(i, i == m_nHovered ? 1 : 0, target);
}

void CCGMode::DrawSeenCount(int slot, CBuffer& target) {
  const LayoutButton& b = m_Buttons[kCGFirstSlot + slot];
  char text[32];
  const int len = std::snprintf(text, sizeof text, "%d/%d", m_nSlotSeen[slot], m_nSlotCount[slot]);
  // Right-aligned at 9 pixels a character, 4 in from the right edge and 2 below the top: "3/12"
  // has length 4 and starts 40 pixels left of the right edge.
  GetAntiFont().DrawString(b.x + b.w - 4 - 9 * len, text, target, 0xFFFFFF, b.y + 2, len);
}

void CCGMode::DrawPage() {
  CopyPixelRect(m_ScreenView, m_Background, 0, 0, kScreenW, kScreenH, 0, 0);
  DrawAllControls(m_ScreenView);
  RedrawAll();
}

bool CCGMode::Fade(const CBuffer& source, int first, int step, std::uint32_t ms) {
  // With effects off, the caller moves straight on to its final copy.
  if (m_bNoEffect) return true;
  // Seven levels from first by step: 32, 64 … 224 for a fade in, 224 down to 32 for a fade out.
  // Ctrl ends the fade early but still returns true, so the caller puts up the final picture; only
  // a failed pump returns false and leaves the screen as it is.
  for (int i = 0, a = first; i < 7; ++i, a += step) {
    const std::uint32_t start = pl::TickMs();
    if (!PumpAndPace()) return false;
    MultiplyBlt32(m_ScreenView, source, 0, 0, kScreenW, kScreenH, 0, 0, a);
    RedrawAll();
    while (pl::TickMs() - start < ms) {
      if (!PumpAndPace()) return false;
    }
    if (CheckKey(KEY_CTRL)) return true;
  }
  return true;
}

void CCGMode::FadeInPage() {
  // The page and its controls are built off screen, so they fade in together.
  CopyPixelRect(m_PageWork, m_Background, 0, 0, kScreenW, kScreenH, 0, 0);
  DrawAllControls(m_PageWork);
  if (!Fade(m_PageWork, 32, 32, kFadeStepMs)) return;
  CopyPixelRect(m_ScreenView, m_PageWork, 0, 0, kScreenW, kScreenH, 0, 0);
  RedrawAll();
}

void CCGMode::FadeOut() {
  // The fade works from a snapshot of what is shown, then ends on black.
  CopyPixelRect(m_PageWork, m_ScreenView, 0, 0, kScreenW, kScreenH, 0, 0);
  if (!Fade(m_PageWork, 224, -32, kFadeStepMs)) return;
  FillRect32(m_ScreenView, 0, 0, kScreenW, kScreenH, 0);
  RedrawAll();
}

void CCGMode::FadeInGame() { Fade(m_BackdropView, 32, 32, kFadeStepMs); }

// Works like FadeOut but with m_ViewFade and m_dwStepTime per step, so m_PageWork is not
// overwritten while it holds the page for the viewer.
void CCGMode::ViewerFadeOut() {
  CopyPixelRect(m_ViewFade, m_ScreenView, 0, 0, kScreenW, kScreenH, 0, 0);
  if (!Fade(m_ViewFade, 224, -32, m_dwStepTime)) return;
  FillRect32(m_ScreenView, 0, 0, kScreenW, kScreenH, 0);
  RedrawAll();
}

bool CCGMode::LoadPagePictures(bool background) {
  // The background loads only on a category change; a new page reloads just the thumbnail sheet.
  if (background && !LoadBitmapToBuffer(BackgroundName(m_nCategory), m_pGraphicsArc, m_Background)) return false;
  return LoadBitmapToBuffer(SheetName(m_nCategory, m_nPage), m_pGraphicsArc, m_Sheet) != 0;
}

void CCGMode::Enter() {
  m_bLoop = 1;
  m_nResult = 0;
  m_nHovered = m_nPrevHovered = kNoItem;
  m_nScrollKind = 0;
  // The comma operator runs SetupPage only after ReloadList succeeds and before the pictures load,
  // since the first drawing needs its slot counts and enable flags. Any failure ends the gallery
  // with -1.
  const bool ok = ReloadList() && (SetupPage(), LoadPagePictures(true)) &&
                  LoadAbmToBuffer("cgm_cp.abm", m_pGraphicsArc, m_Chips) &&
                  LoadAbmToBuffer("cgm_no.abm", m_pGraphicsArc, m_NoThumb);
  if (!ok) {
    m_nResult = -1;
    m_bLoop = 0;
    return;
  }
  // The game picture put up by ShowFirstPicture fades to black before the page fades in.
  ViewerFadeOut();
  FadeInPage();
}

void CCGMode::OnDecide() {
  const int h = m_nHovered;
  auto pressed = [&] {
    DrawControl(h, 2);
    RedrawAll();
    WaitKeyRelease(*this, KEY_ENTER);
  };
  auto fail = [&] {
    m_nResult = -1;
    m_bLoop = 0;
  };
  // Choosing the tab already shown does nothing beyond the final redraw and release wait.
  if (h != kNoItem && h < kCGFirstPage) {
    if (h != m_nCategory) {
      pressed();
      m_nCategory = h;
      // A tab whose list is gone cannot be shown: the gallery ends.
      if (!ReloadList()) return fail();
      SetupPage();
      if (!LoadPagePictures(true)) return fail();
      // A new tab's page is drawn at once, without a fade.
      DrawPage();
    }
  } else if (h != kNoItem && h < kCGReturn) {
    pressed();
    m_nPage = h - kCGFirstPage;
    SetupPage();
    // The background stays, and DrawControl restores each slot from it, so only the controls need
    // redrawing.
    if (!LoadPagePictures(false)) return fail();
    DrawAllControls(m_ScreenView);
  } else if (h == kCGReturn) {
    pressed();
    // Return fades the page to black and the game picture back in before the loop ends.
    FadeOut();
    FadeInGame();
    m_bLoop = 0;
  } else if (h != kNoItem) {
    pressed();
    // The slot is drawn hovered again before the viewer covers the screen, so the page kept in
    // m_PageWork shows it that way on return.
    DrawControl(h, 1);
    RedrawAll();
    ViewGroup();
  }
  RedrawAll();
  // Enter may still be held from the press or from the viewer, so its release is awaited again.
  WaitKeyRelease(*this, KEY_ENTER);
}

void CCGMode::OnCancel() {
  // Space is let go before the fade and again after, so one press does not act twice.
  WaitKeyRelease(*this, KEY_SPACE);
  FadeOut();
  FadeInGame();
  m_bLoop = 0;
  WaitKeyRelease(*this, KEY_SPACE);
}

// ------------------------------------------------------------ cursor keys

int CCGMode::TargetUp() const {
  const int h = m_nHovered;
  // Slot s sits at row s/3 and column s%3; the keys move by these rows and columns and fall back
  // to the tabs, page buttons or return button at the edges. -1 means stay put.
  if (h < kCGFirstPage) return h > 0 ? h - 1 : -1;
  auto leftColumn = [&] {
    // Page buttons go up to the lowest used slot of the left column: slot 6, else 3, else 0.
    for (int s : {6, 3, 0}) {
      if (SlotInUse(s)) return kCGFirstSlot + s;
    }
    return -1;
  };
  if (h < kCGReturn) return leftColumn();
  // Return goes up to the current page button when page buttons are shown.
  if (h == kCGReturn) return m_nPageCount >= 2 ? kCGFirstPage + m_nPage : leftColumn();
  const int s = h - kCGFirstSlot;
  return s >= 3 ? h - 3 : -1;
}

int CCGMode::TargetDown() const {
  const int h = m_nHovered;
  if (h < kCGFirstPage) return h + 1 < m_nCategoryCount ? h + 1 : -1;
  if (h < kCGReturn) return kCGReturn;
  if (h == kCGReturn) return -1;
  const int s = h - kCGFirstSlot;
  // Down from a slot takes the slot below when it is used, else the current page button, else
  // return.
  if (s < 6 && SlotInUse(s + 3)) return h + 3;
  return m_nPageCount >= 2 ? kCGFirstPage + m_nPage : kCGReturn;
}

int CCGMode::TargetLeft() const {
  const int h = m_nHovered;
  if (h < kCGFirstPage || h == kCGReturn) return -1;
  if (h < kCGReturn) return h > kCGFirstPage ? h - 1 : -1;
  const int s = h - kCGFirstSlot;
  // Left from the left column goes to the current category tab.
  return s % 3 == 0 ? m_nCategory : h - 1;
}

int CCGMode::TargetRight() const {
  const int h = m_nHovered;
  // Right from any tab goes to the first slot.
  if (h < kCGFirstPage) return kCGFirstSlot;
  if (h < kCGReturn) return h + 1 < kCGFirstPage + m_nPageCount ? h + 1 : -1;
  if (h == kCGReturn) return -1;
  const int s = h - kCGFirstSlot;
  return s % 3 == 2 ? -1 : h + 1;
}

void CCGMode::MoveTo(int target) {
  // A control the hit test passes over (a lone tab, a lone page button)
  // would take the cursor where nothing can be chosen.
  if (target < 0 || target >= kCGControls || !m_Buttons[target].user0 || !Hoverable(target)) return;
  SetLogicalCursorPos(LayoutCenter(m_Buttons[target]));
}

void CCGMode::CursorKey(std::uint32_t key, int target) {
  WaitKeyRelease(*this, key);
  // With nothing hovered, any cursor key goes to the first slot; waiting for the release before
  // and after makes one press one move.
  MoveTo(m_nHovered == kNoItem ? kCGFirstSlot : target);
  WaitKeyRelease(*this, key);
}

void CCGMode::OnUp() { CursorKey(KEY_UP, m_nHovered == kNoItem ? -1 : TargetUp()); }
void CCGMode::OnDown() { CursorKey(KEY_DOWN, m_nHovered == kNoItem ? -1 : TargetDown()); }
void CCGMode::OnLeft() { CursorKey(KEY_LEFT, m_nHovered == kNoItem ? -1 : TargetLeft()); }
void CCGMode::OnRight() { CursorKey(KEY_RIGHT, m_nHovered == kNoItem ? -1 : TargetRight()); }

// ------------------------------------------------------------ viewer

void CCGMode::ViewGroup() {
  // The page is kept in m_PageWork for the viewer's way back. Afterwards SetupPage counts the
  // slots again, and the controls are redrawn over the restored page.
  CopyPixelRect(m_PageWork, m_ScreenView, 0, 0, kScreenW, kScreenH, 0, 0);
  RunViewer();
  ViewerLoop();
  CopyPixelRect(m_ScreenView, m_PageWork, 0, 0, kScreenW, kScreenH, 0, 0);
  m_nScrollKind = 0;
  m_Picture.Destroy();
  SetupPage();
  DrawAllControls(m_ScreenView);
  RedrawAll();
}

int CCGMode::GroupNumber() const {
  // -1 when FindGroup ran past the records.
  return static_cast<std::size_t>(m_nViewFirst) < m_Records.size() ? m_Records[m_nViewFirst].group : -1;
}

int CCGMode::LookUpScrollKind() const {
  for (const CGScrollKind& k : CGScrollKinds) {
    if (k.group == GroupNumber()) return k.kind;
  }
  return m_nScrollKind;
}

void CCGMode::RunViewer() {
  m_nViewIndex = 0;
  m_nViewEnd = 0;
  const int slot = m_nHovered - kCGFirstSlot;
  // m_nViewIndex counts from the group's first record; m_nViewEnd 2 stops ViewerLoop, so a group
  // with nothing to show returns at once with the page untouched.
  m_nViewFirst = FindGroup(m_nPage * 9 + slot);
  if (!LoadNextSeen()) {
    m_nViewEnd = 2;
    return;
  }
  ViewerFadeOut();
  m_nScrollKind = LookUpScrollKind();
  ShowPicture(nullptr);
  ScrollPicture();
}

int CCGMode::LoadNextSeen() {
  const std::size_t first = static_cast<std::size_t>(m_nViewFirst);
  if (first >= m_Records.size()) return 0;
  const int group = m_Records[first].group;
  std::size_t at = first + static_cast<std::size_t>(m_nViewIndex);
  while (at < m_Records.size() && m_Records[at].group == group && !m_Records[at].seen) ++at;
  if (at >= m_Records.size() || m_Records[at].group != group) return 0;
  m_nViewIndex = static_cast<int>(at - first);
  const std::string& name = m_Records[at].name;
  std::vector<std::uint8_t> file;
  m_bViewAbm = false;
  // A .bmp is tried first; m_bViewAbm is set only when the .abm is the one loaded.
  if (!LoadGraphicData(name + ".bmp", m_pGraphicsArc, &file)) {
    m_bViewAbm = LoadGraphicData(name + ".abm", m_pGraphicsArc, &file);
  }
  // Only the pixels of a stacked or single picture can be shown here.
  if (file.empty() || !m_Picture.Load(ByteSpan(file.data(), file.size())) || m_Picture.m_Buffer.Empty()) {
    // A seen picture that cannot be loaded ends the whole gallery, not just the viewer; ViewerNext
    // checks m_bLoop for this.
    m_Picture.Destroy();
    m_nResult = -1;
    m_bLoop = 0;
    return 0;
  }
  // The animation restarts for each picture.
  m_nAnimStep = 0;
  m_dwLastAnim = pl::TickMs();
  return 1;
}

int CCGMode::FrameHeight() const {
  const int h = m_Picture.m_Buffer.Height();
  // Frames of a stacked picture lie one above another: 2400 rows with 4 frames give 600 per frame.
  if (!m_bViewAbm || m_Picture.m_nFrameCount <= 1) return h;
  return h / m_Picture.m_nFrameCount;
}

void CCGMode::StartWindow(int* x, int* y) const {
  // maxX and maxY are how far the picture reaches past the screen, 0 when it fits. Kind 3 starts
  // at the right and kind 1 at the bottom; the end is the right for kind 2 and the bottom for kind
  // 0. So kind 0 scrolls down, 1 up, 2 right and 3 left.
  const int maxX = std::max(0, m_Picture.m_Buffer.Width() - kScreenW);
  const int maxY = std::max(0, FrameHeight() - kScreenH);
  *x = m_nScrollKind == 3 ? maxX : 0;
  *y = m_nScrollKind == 1 ? maxY : 0;
}

void CCGMode::EndWindow(int* x, int* y) const {
  const int maxX = std::max(0, m_Picture.m_Buffer.Width() - kScreenW);
  const int maxY = std::max(0, FrameHeight() - kScreenH);
  *x = m_nScrollKind == 2 ? maxX : 0;
  *y = m_nScrollKind == 0 ? maxY : 0;
}

void CCGMode::ComposeWindow(int x, int y, CBuffer& target) const {
  // Clearing first leaves black around a picture smaller than the screen.
  FillRect32(target, 0, 0, kScreenW, kScreenH, 0);
  CopyPixelRect(target, m_Picture.m_Buffer, 0, 0, std::min(kScreenW, m_Picture.m_Buffer.Width()),
                std::min(kScreenH, FrameHeight()), x, y);
}

void CCGMode::ShowPicture(const CBuffer* source) {
  // With no source, the view position is reset to the start window, which is composed into
  // m_ViewFade.
  if (!source) {
    StartWindow(&m_nViewX, &m_nViewY);
    ComposeWindow(m_nViewX, m_nViewY, m_ViewFade);
    source = &m_ViewFade;
  }
  // Seven blend steps at levels 32 to 224 through the blend table, each lasting at least
  // m_dwStepTime; without effects or a table the picture simply appears. A failed pump returns
  // before the final copy.
  if (!m_bNoEffect && m_pBlendTable) {
    for (int a = 32; a <= 224; a += 32) {
      const std::uint32_t start = pl::TickMs();
      if (!PumpAndPace()) return;
      for (int y = 0; y < kScreenH; ++y) {
        LutBlend8(source->Row(y), m_ScreenView.Row(y), m_ScreenView.Row(y), kScreenW * 4, 1, 0, 0, 0, *m_pBlendTable,
                  a);
      }
      RedrawAll();
      while (pl::TickMs() - start < m_dwStepTime) {
        if (!PumpAndPace()) return;
      }
    }
  }
  CopyPixelRect(m_ScreenView, *source, 0, 0, kScreenW, kScreenH, 0, 0);
  RedrawAll();
}

void CCGMode::ShowNextPicture() {
  if (m_bViewAbm) m_nScrollKind = LookUpScrollKind();
  ShowPicture(nullptr);
}

void CCGMode::DrawFrame(int x, int y) {
  const int fh = FrameHeight();
  int frame = 0, length = 1;
  if (!m_Picture.m_Sequence.empty()) {
    SequenceRecord r;
    // Sequence record 0 gives the number of steps and the frame for each; without a sequence the
    // first frame is always drawn.
    FindSequenceRecord(ByteSpan(m_Picture.m_Sequence.data(), m_Picture.m_Sequence.size()), 0, &r);
    length = r.Length();
    frame = r.Frame(m_nAnimStep % length);
  }
  // A sequence may name a frame the picture does not have.
  if (frame >= std::max<int>(1, m_Picture.m_nFrameCount) || !m_bViewAbm) frame = 0;
  const int w = std::min(kScreenW, m_Picture.m_Buffer.Width());
  const int h = std::min(kScreenH, fh);
  // The frame's source rows start fh*frame below the window's y.
  AlphaBlendBlit(m_Picture.m_Buffer, m_ScreenView, 0, 0, w, h, x, y + fh * frame, m_Picture.m_Buffer, x, y);
  // The step wraps at the sequence length.
  m_nAnimStep = m_nAnimStep + 1 >= length ? 0 : m_nAnimStep + 1;
}

void CCGMode::ScrollPicture() {
  int ex = 0, ey = 0;
  EndWindow(&ex, &ey);
  auto drawAt = [&](int x, int y) {
    if (m_bViewAbm) {
      DrawFrame(x, y);
    } else {
      CopyPixelRect(m_ScreenView, m_Picture.m_Buffer, 0, 0, std::min(kScreenW, m_Picture.m_Buffer.Width()),
                    std::min(kScreenH, FrameHeight()), x, y);
    }
    RedrawAll();
  };
  if (!m_bNoEffect) {
    // Each step moves each axis up to kScrollStep toward its end and lasts at least m_dwStepTime.
    // Ctrl or effects off jump straight to the end window; a failed pump returns midway.
    while ((m_nViewX != ex || m_nViewY != ey) && !CheckKey(KEY_CTRL)) {
      const std::uint32_t start = pl::TickMs();
      auto toward = [](int v, int end) { return v < end ? std::min(end, v + kScrollStep) : std::max(end, v - kScrollStep); };
      m_nViewX = toward(m_nViewX, ex);
      m_nViewY = toward(m_nViewY, ey);
      drawAt(m_nViewX, m_nViewY);
      while (pl::TickMs() - start < m_dwStepTime) {
        if (!PumpAndPace()) return;
      }
    }
  }
  m_nViewX = ex;
  m_nViewY = ey;
  drawAt(ex, ey);
}

void CCGMode::ViewerTick() {
  const std::uint32_t now = pl::TickMs();
  // Frames advance at most once per m_dwStepTime, however often the loop turns.
  if (now - m_dwLastAnim < m_dwStepTime) return;
  m_dwLastAnim = now;
  DrawFrame(m_nViewX, m_nViewY);
  RedrawAll();
}

void CCGMode::ViewerLoop() {
  static constexpr std::uint32_t kOrder[] = {KEY_ENTER, KEY_SPACE, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_CTRL};
  // Runs until a key handler sets m_nViewEnd or the pump fails.
  while (m_nViewEnd == 0 && PumpAndPace()) {
    ViewerTick();
    int hit = -1;
    // Keys are checked in kOrder and the first held one wins, so Enter beats Space; only those two
    // act.
    for (int i = 0; i < 7; ++i) {
      if (CheckKey(kOrder[i])) {
        hit = i;
        break;
      }
    }
    if (hit == 0) ViewerNext();
    else if (hit == 1) ViewerCancel();
    if (m_bPresent == 1 && GetDisplayMode() == 1) PresentDirtyRegion();
  }
}

void CCGMode::ViewerNext() {
  RedrawAll();
  WaitKeyRelease(*this, KEY_ENTER);
  ++m_nViewIndex;
  if (LoadNextSeen()) {
    ShowNextPicture();
    ScrollPicture();
    WaitKeyRelease(*this, KEY_ENTER);
    return;
  }
  // LoadNextSeen clears m_bLoop when a picture fails to load; the gallery then ends without
  // bringing the page back.
  if (!m_bLoop) {
    m_nViewEnd = 2;
    return;
  }
  // At the group's end the picture fades to black and the saved page blends back in.
  ViewerFadeOut();
  ShowPicture(&m_PageWork);
  m_nViewEnd = 2;
}

void CCGMode::ViewerCancel() {
  WaitKeyRelease(*this, KEY_SPACE);
  // Space leaves at any picture the same way the group's end does.
  ViewerFadeOut();
  ShowPicture(&m_PageWork);
  m_nViewEnd = 2;
  WaitKeyRelease(*this, KEY_SPACE);
}
