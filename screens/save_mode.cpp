/*
 * Runs the save or load screen and returns in m_nResult the slot number plus one,
 * kSaveResultQuickSlot for the quick slot, 0 when nothing was committed, or -1 when its pictures
 * failed to load. Run stores the kind, the context and the descriptors, then RunFrame drives
 * PrepareRun, Enter, Update, the key handlers and EndRun. The page shows ten slot bars a page, ten
 * page tabs, a return button and, for loading only, the quick-slot bar. Deciding a slot opens a
 * confirm panel with its own pump loop in RunCommentDialog; while saving, the panel also shows a
 * comment edit field. A yes there commits through SaveGame or LoadGame. QuickSave stands apart and
 * saves without running the screen.
 */
#include "screens/save_mode.h"

#include <algorithm>

#include "engine/script_engine.h"
#include "framework/app_base.h"
#include "framework/display_mode.h"
#include "framework/globals.h"
#include "framework/key_manager.h"
#include "framework/sjis.h"
#include "graphics/abm_image.h"
#include "graphics/anti_font.h"
#include "graphics/blit.h"
#include "graphics/crt_random.h"
#include "graphics/virtual_screen.h"
#include "platform/text.h"
#include "platform/time.h"

// Records 0-9 are slot bars 49 px apart (row r at y 54 + 49r, so row 9 at 495). Records 10-19 are
// page tabs 40 px apart, and 20 is a button at the foot. HitTest reaches only these 21. Each
// record's cells give normal, hover and pressed looks, at cell y 0/48/96 for bars and 144/176/208
// for tabs.
const LayoutButton SaveButtonLayout[25] = {
#define KV_SLOT_BAR(r) {526, 54 + 49 * (r), 496, 48, 0, 0, 0, 48, 0, 96, 0, 0, 0, 0}
    KV_SLOT_BAR(0), KV_SLOT_BAR(1), KV_SLOT_BAR(2), KV_SLOT_BAR(3), KV_SLOT_BAR(4),
    KV_SLOT_BAR(5), KV_SLOT_BAR(6), KV_SLOT_BAR(7), KV_SLOT_BAR(8), KV_SLOT_BAR(9),
#undef KV_SLOT_BAR
#define KV_PAGE_TAB(p) {570 + 40 * (p), 8, 40, 32, 40 * (p), 144, 40 * (p), 176, 40 * (p), 208, 40 * (p), 144, 0, 0}
    KV_PAGE_TAB(0), KV_PAGE_TAB(1), KV_PAGE_TAB(2), KV_PAGE_TAB(3), KV_PAGE_TAB(4),
    KV_PAGE_TAB(5), KV_PAGE_TAB(6), KV_PAGE_TAB(7), KV_PAGE_TAB(8), KV_PAGE_TAB(9),
#undef KV_PAGE_TAB
    {693, 548, 152, 48, 400, 144, 400, 192, 400, 240, 400, 144, 0, 0},
    {438, 0, 40, 24, 496, 0, 496, 0, 496, 0, 496, 0, 0, 0},
    {4, 65, 512, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {15, 413, 496, 48, 0, 0, 0, 48, 0, 96, 0, 0, 0, 0},
    {277, 191, 472, 216, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The same panel and buttons as MsgBoxLayout, plus record 3: the 236x20 comment box inside the
// panel.
const LayoutButton SaveDialogLayout[4] = {
    {277, 191, 472, 216, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {357, 303, 144, 64, 0, 216, 0, 280, 0, 344, 0, 344, 0, 0},
    {524, 303, 144, 64, 144, 216, 144, 280, 144, 344, 144, 344, 0, 0},
    {394, 281, 236, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Column 0 is spoken when a save panel opens, 2 when a load panel opens, and 1 when a save is
// committed.
const char* const SaveVoiceCues[6][3] = {
    {"aa3947", "aa3948", "aa3949"}, {"ab2886", "ab2887", "ab2888"}, {"ac2834", "ac2835", "ac2836"},
    {"ad2185", "ad2186", "ad2187"}, {"ba0785", "ba0786", "ba0787"}, {"bb0884", "bb0885", "bb0886"},
};

const SaveModePictures& SaveModePictureNames(int kind) {
  static const SaveModePictures kSave{"save_bk.bmp", "save_cp.abm", "save_yn.abm"};
  static const SaveModePictures kLoad{"load_bk.bmp", "load_cp.abm", "load_yn.abm"};
  // Any kind other than SAVEMODE_LOAD gets the save pictures.
  return kind == SAVEMODE_LOAD ? kLoad : kSave;
}

namespace {

constexpr int kScreenW = 1024, kScreenH = 600;
const LayoutButton& Thumb() { return SaveButtonLayout[kSaveItemThumbnail]; }

bool IsSlotBar(int item) { return item >= 0 && item <= 9; }
bool IsTab(int item) { return item >= 10 && item <= 19; }

}  // namespace

// ------------------------------------------------------------ run entries

int CSaveMode::Run(pl::Window* owner, const ScreenDescriptor& first, const ScreenDescriptor& kept,
                   const ScreenDescriptor* third, CKeyManager* keys, IWinHookList* hooks, int kind,
                   SaveGameContext& ctx) {
  CrtRandom& rnd = GetCrtRandom();
  rnd.Seed(pl::TickMs());
  // One of six cue rows is picked per run. Every cue of the run comes from this row.
  m_nCueRow = rnd.Next() % 6;
  m_pCtx = &ctx;
  // Any kind other than SAVEMODE_LOAD is treated as a save.
  m_nKind = kind == SAVEMODE_LOAD ? SAVEMODE_LOAD : SAVEMODE_SAVE;
  m_KeptDesc = kept;
  m_pThirdDesc = third;
  const int result = RunFrame(owner, first, keys, hooks);
  // The third descriptor and the context are the caller's, so they are held only for the length of
  // the run.
  m_pThirdDesc = nullptr;
  m_pCtx = nullptr;
  return result;
}

bool CSaveMode::PrepareRun() {
  if (!MakeScreenView(m_ScreenView, m_Screen) || !MakeScreenView(m_KeptView, m_KeptDesc)) return false;
  // A missing or failed third view is not an error; it only leaves m_bHasThird false.
  m_bHasThird = m_pThirdDesc && MakeScreenView(m_ThirdView, *m_pThirdDesc);
  // The kept view takes the picture as it was on entry. CommitSlot builds the saved thumbnail from
  // it, not from this screen.
  CopyPixelRect(m_KeptView, m_ScreenView, 0, 0, kScreenW, kScreenH, 0, 0);
  return MakeSurfaces();
}

void CSaveMode::ShowFirstPicture() {
  // Only saving has a comment, so only a save run makes the edit fields.
  if (m_nKind == SAVEMODE_SAVE) CreateCommentEdits(m_hWnd);
  m_Font.Select(12, 700);
}

void CSaveMode::ReleaseRun() {
  HideCommentEdits();
  DestroyCommentEdits();
  m_bPanelOpen = false;
  FreeSurfaces();
}

void CSaveMode::EndRun() {
  if (Loaded()) StopVoiceCue();
  m_pCtx = nullptr;
}

bool CSaveMode::MakeSurfaces() {
  int* mmx = GetMmxFlag();
  struct Surface {
    CBuffer* buffer;
    int w, h;
    const char* name;
  };
  // Each entry is created in turn. The first failure names its surface and stops, and the surfaces
  // after it are not made.
  const Surface surfaces[] = {{&m_Back, 1024, 600, "Back"},
                              {&m_Chip, 552, 288, "Chip"},
                              {&m_YesNo, 472, 408, "YesNo"},
                              {&m_Capture, kThumbnailWidth, kThumbnailHeight, "Capture"},
                              {&m_Backup, 1024, 600, "Backup"}};
  for (const Surface& s : surfaces) {
    if (s.buffer->Create(1, s.w, s.h, mmx) != 0) {
      ShowSurfaceFailure(GetMainWindowHandle(), s.name);
      return false;
    }
  }
  return true;
}

void CSaveMode::FreeSurfaces() {
  m_Back.Destroy();
  m_Chip.Destroy();
  m_YesNo.Destroy();
  m_Backup.Destroy();
  m_Capture.Destroy();
}

void CSaveMode::CaptureThumbnail(const CBuffer& picture) {
  const int w = picture.Width(), h = picture.Height();
  // A picture of exactly two or four times the thumbnail in both dimensions is box-shrunk. Any
  // other size is stretched.
  if (w == 2 * kThumbnailWidth && h == 2 * kThumbnailHeight) {
    ShrinkBlt2x(m_Capture, picture, 0, 0, kThumbnailWidth, kThumbnailHeight, 0, 0);
  } else if (w == 4 * kThumbnailWidth && h == 4 * kThumbnailHeight) {
    ShrinkBlt4x(m_Capture, picture, 0, 0, kThumbnailWidth, kThumbnailHeight, 0, 0);
  } else {
    StretchBlt32(0, m_Capture, 0, kThumbnailWidth, kThumbnailHeight, picture, 0, 0, w, h, 0);
  }
}

// Works without Run: it makes m_Capture itself and destroys it again, so it runs only outside a
// screen run that uses that surface. It returns 1 on success, and 0 when the view, the surface or
// the save fails.
int CSaveMode::QuickSave(pl::Window*, const ScreenDescriptor& first, SaveGameContext& ctx) {
  CBuffer screen;
  if (!MakeScreenView(screen, first)) return 0;
  if (m_Capture.Create(1, kThumbnailWidth, kThumbnailHeight, GetMmxFlag()) != 0) {
    ShowSurfaceFailure(GetMainWindowHandle(), "Capture");
    return 0;
  }
  // The quick slot is saved with an empty comment.
  ctx.comment.clear();
  CaptureThumbnail(screen);
  const int ok = SaveGame(ctx, kQuickSlot, reinterpret_cast<const std::uint32_t*>(m_Capture.m_pcPix),
                          kThumbnailWidth, kThumbnailHeight);
  m_Capture.Destroy();
  if (ok != 1) return 0;
  m_nResult = kSaveResultQuickSlot;
  return 1;
}

// ------------------------------------------------------------ the page

void CSaveMode::Enter() {
  m_bLoop = 1;
  m_nResult = 0;
  m_nPage = 0;
  m_nHover = m_nPrevHover = kNoItem;
  m_nPanelHover = m_nPanelPrevHover = kNoItem;
  m_nNewest = kNoItem;
  m_nPanelResult = 0;
  const std::string& folder = m_pCtx->eng.m_strProgramFolder;
  m_nNewest = FindNewestSlot(folder);
  // Opens on the page holding the newest slot: newest slot 37 gives page 3.
  if (m_nNewest != kNoItem) m_nPage = m_nNewest / 10;
  BuildSlotLabels();
  const SaveModePictures& pics = SaveModePictureNames(m_nKind);
  // All three pictures are tried before the check, and any failure ends the run with -1.
  const bool back = LoadBitmapToBuffer(pics.background, m_pGraphicsArc, m_Back) != 0;
  const bool chips = LoadAbmToBuffer(pics.chips, m_pGraphicsArc, m_Chip) != 0;
  const bool panel = LoadAbmToBuffer(pics.panel, m_pGraphicsArc, m_YesNo) != 0;
  if (!back || !chips || !panel) {
    m_nResult = -1;
    m_bLoop = 0;
    return;
  }
  DrawAll();
}

void CSaveMode::BuildSlotLabels() {
  const std::string& folder = m_pCtx->eng.m_strProgramFolder;
  // Rows 0-9 are the page's slots (page 2 gives slots 20-29). Row 10 is always the quick slot.
  for (int row = 0; row < 10; ++row) m_Rows[row] = ReadSlotInfo(folder, m_nPage * 10 + row);
  m_Rows[10] = ReadSlotInfo(folder, kQuickSlot);
}

int CSaveMode::SlotOfItem(int item) const {
  // Bar 4 on page 3 gives slot 34. Items that are not slots give -1.
  if (IsSlotBar(item)) return m_nPage * 10 + item;
  if (item == kSaveItemQuick) return kQuickSlot;
  return -1;
}

int CSaveMode::HitTest() const {
  const pl::Point pt = LogicalCursor();
  int hit = HitTestLayout(SaveButtonLayout, 21, pt);
  // The quick bar is hit-tested only when loading, and there it wins over the 21 page records.
  if (m_nKind == SAVEMODE_LOAD && LayoutContains(SaveButtonLayout[kSaveItemQuick], pt)) hit = kSaveItemQuick;
  return hit;
}

void CSaveMode::DrawLook(int item, int cellX, int cellY) {
  DrawLayoutLook(SaveButtonLayout[item], cellX, cellY, m_Back, m_Chip, m_ScreenView);
}

void CSaveMode::DrawSlotText(int item) {
  const LayoutButton& bar = SaveButtonLayout[item];
  const SaveSlotInfo& row = RowOf(item);
  CAntiFont& font = GetAntiFont();
  // The label sits on the bar's first line. The comment goes on a second line only for a slot that
  // holds a save.
  font.DrawString(bar.x + 56, row.label, m_ScreenView, 0, bar.y + 10);
  if (row.present) font.DrawString(bar.x + 98, row.comment, m_ScreenView, 0, bar.y + 28);
  // The newest mark is drawn only on numbered bars, placed by its record's offset from the bar's
  // corner.
  if (IsSlotBar(item) && m_nNewest != kNoItem && SlotOfItem(item) == m_nNewest) {
    const LayoutButton& mark = SaveButtonLayout[kSaveItemNewest];
    AlphaBlitRect(m_ScreenView, m_Chip, bar.x + mark.x, bar.y + mark.y, mark.w, mark.h, mark.normalX, mark.normalY);
  }
}

void CSaveMode::BlankThumbnail() {
  const LayoutButton& t = Thumb();
  CopyPixelRect(m_ScreenView, m_Back, t.x, t.y, t.w, t.h, t.x, t.y);
}

void CSaveMode::DrawThumbnail(int slot, bool show) {
  if (slot == kNoItem || slot < 0) return;
  std::vector<std::uint32_t> px;
  const LayoutButton& t = Thumb();
  // Only a thumbnail of exactly the capture surface's size is taken; any
  // other file is treated as missing.
  if (ReadThumbnail(m_pCtx->eng.m_strProgramFolder, slot, kThumbnailWidth, kThumbnailHeight, &px)) {
    for (int y = 0; y < kThumbnailHeight; ++y) {
      std::copy_n(px.data() + static_cast<std::size_t>(y) * kThumbnailWidth, kThumbnailWidth, m_Capture.Row32(y));
    }
  } else {
    // For a missing thumbnail, the background under the thumbnail area is taken, so the area shows
    // empty.
    CopyPixelRect(m_Capture, m_Back, 0, 0, t.w, t.h, t.x, t.y);
  }
  // With show false only m_Capture is refreshed. RunCommentDialog puts it on screen later.
  if (show) CopyPixelRect(m_ScreenView, m_Capture, t.x, t.y, t.w, t.h, 0, 0);
}

void CSaveMode::DrawItem(int item, bool pressed) {
  if (item == kNoItem) {
    // Hover has left every item: the thumbnail of a slot hovered before is cleared.
    if (m_nPrevHover != kNoItem) BlankThumbnail();
    return;
  }
  if (!(item >= 0 && item <= kSaveItemReturn) && item != kSaveItemQuick) return;
  const LayoutButton& b = SaveButtonLayout[item];
  if (item == m_nHover) {
    DrawLook(item, pressed ? b.pressedX : b.hoverX, pressed ? b.pressedY : b.hoverY);
    if (IsSlotBar(item) || item == kSaveItemQuick) DrawThumbnail(SlotOfItem(item), true);
  } else if (IsTab(item) && item - 10 == m_nPage) {
    DrawLook(item, b.pressedX, b.pressedY);
  } else {
    DrawLook(item, b.normalX, b.normalY);
  }
  // Drawing a look covers the bar's text, so the text is drawn again on every bar and on the quick
  // bar.
  if (IsSlotBar(item) || item == kSaveItemQuick) DrawSlotText(item);
}

void CSaveMode::DrawPageItems() {
  for (int item = 0; item <= kSaveItemReturn; ++item) DrawItem(item, false);
  if (m_nKind == SAVEMODE_LOAD) DrawItem(kSaveItemQuick, false);
}

void CSaveMode::DrawAll() {
  CopyPixelRect(m_ScreenView, m_Back, 0, 0, kScreenW, kScreenH, 0, 0);
  DrawPageItems();
  // The thumbnail area stays empty unless the pointer is on a slot.
  if (SlotOfItem(m_nHover) < 0) BlankThumbnail();
  RedrawAll();
}

void CSaveMode::Update() {
  // While the panel is open, hover on the page is frozen.
  if (m_bPanelOpen) return;
  const int hit = HitTest();
  if (hit == m_nHover) return;
  m_nHover = hit;
  DrawItem(m_nPrevHover, false);
  DrawItem(m_nHover, false);
  m_nPrevHover = m_nHover;
  RedrawAll();
}

void CSaveMode::OnDecide() {
  const int item = m_nHover;
  const bool slotItem = IsSlotBar(item) || (item == kSaveItemQuick && m_nKind == SAVEMODE_LOAD);
  // Saving accepts any numbered bar. Loading accepts the numbered bars and the quick bar, but only
  // for a slot that holds a save.
  if (slotItem && (m_nKind == SAVEMODE_SAVE ? item != kSaveItemQuick : RowOf(item).present)) {
    DrawItem(item, true);
    RedrawAll();
    WaitKeyRelease(*this, KEY_ENTER);
    PlayVoiceCue(*this, SaveVoiceCues[m_nCueRow][m_nKind == SAVEMODE_SAVE ? 0 : 2]);
    const int panel = RunCommentDialog();
    // A yes to a load ends the screen at once. Anything else redraws the bar unpressed.
    if (m_nKind == SAVEMODE_LOAD && panel == 1) {
      m_bLoop = 0;
    } else {
      DrawItem(item, false);
      RedrawAll();
    }
  } else if (IsTab(item)) {
    DrawItem(item, true);
    RedrawAll();
    WaitKeyRelease(*this, KEY_ENTER);
    m_nPage = item - 10;
    // Changing page reads the new page's ten slots again before drawing.
    BuildSlotLabels();
    DrawPageItems();
  } else if (item == kSaveItemReturn) {
    DrawItem(item, true);
    RedrawAll();
    WaitKeyRelease(*this, KEY_ENTER);
    m_bLoop = 0;
  }
  RedrawAll();
  WaitKeyRelease(*this, KEY_ENTER);
}

void CSaveMode::OnCancel() {
  WaitKeyRelease(*this, KEY_SPACE);
  // Leaves with m_nResult as it stands, so a save made earlier in the run keeps its slot-plus-one
  // result.
  m_bLoop = 0;
  WaitKeyRelease(*this, KEY_SPACE);
}

int CSaveMode::CursorTarget(std::uint32_t key) const {
  const int h = m_nHover;
  const bool load = m_nKind == SAVEMODE_LOAD;
  // With nothing hovered, any cursor key goes to bar 0. A target of -1 means the pointer stays
  // where it is.
  if (h == kNoItem) return 0;
  if (IsSlotBar(h)) {
    switch (key) {
      // Up from bar 0 goes to the current page's tab: page 3 gives item 13.
      case KEY_UP: return h == 0 ? 10 + m_nPage : h - 1;
      case KEY_DOWN: return h == 9 ? kSaveItemReturn : h + 1;
      case KEY_LEFT: return load ? kSaveItemQuick : -1;
      default: return -1;
    }
  }
  if (IsTab(h)) {
    switch (key) {
      case KEY_DOWN: return 0;
      case KEY_LEFT: return h == 10 ? -1 : h - 1;
      case KEY_RIGHT: return h == 19 ? -1 : h + 1;
      default: return -1;
    }
  }
  if (h == kSaveItemReturn) return key == KEY_UP ? 9 : -1;
  if (h == kSaveItemQuick) {
    if (key == KEY_UP) return 10 + m_nPage;
    if (key == KEY_RIGHT) return 0;
  }
  return -1;
}

void CSaveMode::MoveCursorTo(int item) { SetLogicalCursorPos(LayoutCenter(SaveButtonLayout[item])); }

void CSaveMode::CursorKey(std::uint32_t key) {
  WaitKeyRelease(*this, key);
  const int target = CursorTarget(key);
  // Target 0 is a real item, so the test is >= 0.
  if (target >= 0) MoveCursorTo(target);
  WaitKeyRelease(*this, key);
}

void CSaveMode::OnUp() { CursorKey(KEY_UP); }
void CSaveMode::OnDown() { CursorKey(KEY_DOWN); }
void CSaveMode::OnLeft() { CursorKey(KEY_LEFT); }
void CSaveMode::OnRight() { CursorKey(KEY_RIGHT); }

// ------------------------------------------------------------ the panel

int CSaveMode::SelectedSlot() const { return SlotOfItem(m_nHover); }

int CSaveMode::RunCommentDialog() {
  // m_Backup keeps the page without the panel. It restores the page afterwards and is the base
  // DrawPanelButton redraws over.
  CopyPixelRect(m_Backup, m_ScreenView, 0, 0, kScreenW, kScreenH, 0, 0);
  OpenCommentDialog();
  static constexpr std::uint32_t kOrder[] = {KEY_ENTER, KEY_SPACE, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
  // The panel's own loop runs until a button sets m_nPanelResult or the loop ends. The page's
  // Update and handlers are not used meanwhile.
  while (m_nPanelResult == 0 && PumpAndPace()) {
    // The pointer's place is read before the hover is worked out: a tap
    // brings the pointer to a button with the press, and the press below
    // takes the button the hover found.
    CheckKey(0);
    PanelUpdate();
    if (CommentComposing()) {
      // The keys belong to the input method while it composes.
      for (std::uint32_t bit : {KEY_ENTER, KEY_SPACE, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_CTRL}) {
        WaitKeyRelease(*this, bit);
      }
      continue;
    }
    for (std::uint32_t bit : kOrder) {
      if (!CheckKey(bit)) continue;
      if (bit == KEY_ENTER) {
        PanelDecide();
      } else if (bit == KEY_SPACE) {
        PanelCancel();
      } else {
        PanelCursor(bit);
      }
      break;
    }
    // In display mode 1 this loop presents the changed region itself.
    if (m_bPresent == 1 && GetDisplayMode() == 1) PresentDirtyRegion();
  }
  m_bPanelOpen = false;
  const int result = m_nPanelResult;
  // After a successful load nothing is restored, since the screen is about to end.
  if (!(m_nKind == SAVEMODE_LOAD && result == 1)) {
    HideCommentEdits();
    CopyPixelRect(m_ScreenView, m_Backup, 0, 0, kScreenW, kScreenH, 0, 0);
    // After a save, the labels and the newest mark are read and drawn again.
    if (result == 1) {
      BuildSlotLabels();
      DrawPageItems();
    }
    const LayoutButton& t = Thumb();
    // m_Capture goes back into the thumbnail area: after a save it holds the captured game
    // picture, otherwise the last thumbnail drawn.
    CopyPixelRect(m_ScreenView, m_Capture, t.x, t.y, t.w, t.h, 0, 0);
    RedrawAll();
  }
  return result;
}

void CSaveMode::OpenCommentDialog() {
  m_nPanelHover = m_nPanelPrevHover = kNoItem;
  m_nPanelResult = 0;
  m_bPanelOpen = true;
  const LayoutButton& p = SaveDialogLayout[0];
  // The panel and both buttons in their normal looks are blended straight onto the page view.
  AlphaBlitRect(m_ScreenView, m_YesNo, p.x, p.y, p.w, p.h, p.normalX, p.normalY);
  for (int button = 1; button <= 2; ++button) {
    const LayoutButton& b = SaveDialogLayout[button];
    AlphaBlitRect(m_ScreenView, m_YesNo, b.x, b.y, b.w, b.h, b.normalX, b.normalY);
  }
  RedrawAll();
  GlideCursorTo(LayoutCenter(SaveDialogLayout[1]));
  // Loading has no comment, so nothing more is set up.
  if (m_nKind != SAVEMODE_SAVE) return;
  PumpAndPace();
  // The comment the slot will keep: the row's own, or the chapter's title
  // for a row without one of its own.
  const int slot = SelectedSlot();
  // The slot is mapped back to its row: slot 34 on page 3 gives row 4, and the quick slot its own
  // row.
  const SaveSlotInfo& row = RowOf(slot == kQuickSlot ? kSaveItemQuick : slot - m_nPage * 10);
  // An empty comment, or one equal to the title ignoring case, is replaced by the current
  // chapter's title.
  m_strComment = row.comment.empty() || sjis::EqualNoCase(row.comment, row.title) ? m_pCtx->eng.m_strChapter : row.comment;
  m_bCommentEnter = false;
  if (CChildEditWnd* edit = GetActiveCommentEdit()) {
    PlaceCommentEdit();
    edit->Show(pl::SW_SHOW);
    m_bCommentShown = true;
    // Records which field is shown, for MoveCommentText.
    m_nShownEdit = edit == &m_CommentEdit[1] ? 1 : 0;
    // All of it selected: what the player types replaces the offer.
    pl::SendMessage(edit->Handle(), pl::WM_SETTEXT, 0, reinterpret_cast<pl::LPARAM>(m_strComment.c_str()));
    pl::SendMessage(edit->Handle(), pl::EM_SETSEL, 0, static_cast<pl::LPARAM>(-1));
  }
}

void CSaveMode::CreateCommentEdits(pl::Window* mainWindow) {
  if (m_bEditsMade || !mainWindow) return;
  // Each field is made at the comment box's place in the client of its
  // modes, at that size, so that its font fits the box as the player sees
  // it; the field of the scaled full screen covers the box as the picture
  // is scaled.
  const pl::Rect window = CommentBoxInClient(0), scaled = CommentBoxInClient(1);
  const bool a = m_CommentEdit[0].CreateEdit(mainWindow, window.left, window.top, window.Width(), window.Height(),
                                             100) == 1;
  const bool b = m_CommentEdit[1].CreateEdit(mainWindow, scaled.left, scaled.top, scaled.Width(), scaled.Height(),
                                             101) == 1;
  // Without its fields the screen still saves, with the comment it offers.
  if (!a || !b) {
    DestroyCommentEdits();
    return;
  }
  // The field holds no more than the slot keeps, cut on a character
  // boundary, so the comment shown is the comment saved.
  for (CChildEditWnd& edit : m_CommentEdit) {
    // kCommentBytes is the field's limit.
    pl::SendMessage(edit.Handle(), pl::EM_SETLIMITTEXT, kCommentBytes, 0);
  }
  m_bEditsMade = true;
  m_bCommentShown = false;
}

void CSaveMode::DestroyCommentEdits() {
  m_CommentEdit[0].Destroy();
  m_CommentEdit[1].Destroy();
  m_bEditsMade = false;
  m_bCommentShown = false;
}

CChildEditWnd* CSaveMode::GetActiveCommentEdit() {
  if (!m_bEditsMade) return nullptr;
  // Display mode 1 uses field 1. Every other mode uses field 0.
  return &m_CommentEdit[GetDisplayMode() == 1 ? 1 : 0];
}

void CSaveMode::HideCommentEdits() {
  if (m_bEditsMade) {
    m_CommentEdit[0].Show(0);
    m_CommentEdit[1].Show(0);
  }
  m_bCommentShown = false;
}

pl::Rect CSaveMode::CommentBoxInClient(std::int32_t mode) {
  // The box at (394, 281), 236x20, becomes the logical rect {394, 281, 630, 301} before the mode's
  // mapping.
  const LayoutButton& box = SaveDialogLayout[3];
  return LogicalRectToClient(pl::Rect{box.x, box.y, box.x + box.w, box.y + box.h}, mode);
}

void CSaveMode::PlaceCommentEdit() {
  CChildEditWnd* edit = GetActiveCommentEdit();
  if (!edit) return;
  // The platform draws the field at its place in the client, over the
  // picture in every mode: it is put on the comment box as the mode shows
  // the box (the window, the 1024-wide screen's offset, the scaled box).
  const pl::Rect r = CommentBoxInClient(GetDisplayMode());
  edit->Move(r.left, r.top, r.Width(), r.Height(), true);
}

void CSaveMode::MoveCommentText(bool leavingMode1) {
  if (!m_bCommentShown || !m_bEditsMade) return;
  // The source is the field that is shown, whichever mode was left: between
  // the window and the 1024-wide full screen it is the same field, which
  // only moves (hiding it would empty it).
  const int target = leavingMode1 ? 0 : 1;
  PlaceCommentEdit();
  if (target == m_nShownEdit) return;
  CChildEditWnd& from = m_CommentEdit[m_nShownEdit];
  CChildEditWnd& to = m_CommentEdit[target];
  const std::string text = from.GetText();
  from.Show(0);
  to.Show(pl::SW_SHOW);
  m_nShownEdit = target;
  pl::SendMessage(to.Handle(), pl::WM_SETTEXT, 0, reinterpret_cast<pl::LPARAM>(text.c_str()));
  // The moved text is selected again, as on opening.
  pl::SendMessage(to.Handle(), pl::EM_SETSEL, 0, static_cast<pl::LPARAM>(-1));
}

bool CSaveMode::CommentHasFocus() {
  CChildEditWnd* edit = GetActiveCommentEdit();
  return m_bCommentShown && edit && edit->HasFocus();
}

bool CSaveMode::CommentComposing() {
  CChildEditWnd* edit = GetActiveCommentEdit();
  return m_bCommentShown && edit && edit->Ime() && edit->Ime()->IsComposing();
}

std::int32_t CSaveMode::OnWindowMessage(pl::Window* hWnd, std::uint32_t uMsg, pl::WPARAM wParam, pl::LPARAM lParam) {
  if (uMsg == pl::WM_KEYDOWN && m_bCommentShown) {
    CChildEditWnd* edit = GetActiveCommentEdit();
    // Tab hands the keyboard to the field only on a save screen when the field lacks it. Otherwise
    // it gives the keyboard back to the screen.
    if (wParam == pl::VK_TAB && edit) {
      if (m_nKind == SAVEMODE_SAVE && !edit->HasFocus()) {
        edit->SetFocus();
      } else {
        pl::SetFocus(m_hWnd);
      }
    } else if (wParam == pl::VK_RETURN && edit && edit->HasFocus()) {
      // Enter inside the field only sets a flag, which PanelUpdate and PanelDecide act on. The
      // message still goes on to the base handler.
      m_bCommentEnter = true;
    }
  }
  return IProgMode::OnWindowMessage(hWnd, uMsg, wParam, lParam);
}

void CSaveMode::DrawPanelButton(int button, int look) {
  if (button != 1 && button != 2) return;
  const LayoutButton& p = SaveDialogLayout[0];
  const LayoutButton& b = SaveDialogLayout[button];
  // The page from m_Backup, then the panel part under the button, then the look: without the panel
  // part the look would blend over the page. For yes, the panel cell offset is (0 + 357 - 277, 0 +
  // 303 - 191) = (80, 112).
  CopyPixelRect(m_ScreenView, m_Backup, b.x, b.y, b.w, b.h, b.x, b.y);
  AlphaBlitRect(m_ScreenView, m_YesNo, b.x, b.y, b.w, b.h, p.normalX + b.x - p.x, p.normalY + b.y - p.y);
  const int cx = look == 2 ? b.pressedX : look == 1 ? b.hoverX : b.normalX;
  const int cy = look == 2 ? b.pressedY : look == 1 ? b.hoverY : b.normalY;
  AlphaBlitRect(m_ScreenView, m_YesNo, b.x, b.y, b.w, b.h, cx, cy);
}

void CSaveMode::PanelUpdate() {
  if (m_bCommentEnter) {
    // Enter typed in the comment: the screen takes the keyboard back and
    // offers the yes button.
    if (CommentHasFocus()) pl::SetFocus(m_hWnd);
    GlideCursorTo(LayoutCenter(SaveDialogLayout[1]));
    m_bCommentEnter = false;
    WaitKeyRelease(*this, KEY_ENTER);
  }
  const pl::Point pt = LogicalCursor();
  int hover = kNoItem;
  for (int button = 1; button <= 2; ++button) {
    if (LayoutContains(SaveDialogLayout[button], pt)) {
      hover = button;
      break;
    }
  }
  m_nPanelHover = hover;
  if (m_nPanelHover == m_nPanelPrevHover) return;
  // Both buttons are redrawn on every hover change, so the one left loses its hover look.
  DrawPanelButton(1, m_nPanelHover == 1 ? 1 : 0);
  DrawPanelButton(2, m_nPanelHover == 2 ? 1 : 0);
  m_nPanelPrevHover = m_nPanelHover;
  RedrawAll();
}

void CSaveMode::PanelDecide() {
  const int button = m_nPanelHover;
  // While the field has the keyboard, an Enter typed in it counts only with yes hovered. Any other
  // hover returns without a decision.
  if (CommentHasFocus()) {
    WaitKeyRelease(*this, KEY_ENTER);
    if (m_bCommentEnter) {
      if (button != 1) return;
      m_bCommentEnter = false;
    }
  }
  if (button == 1 || button == 2) {
    DrawPanelButton(button, 2);
    RedrawAll();
  }
  WaitKeyRelease(*this, KEY_ENTER);
  if (!m_bLoop) return;
  if (button == 1) {
    const int slot = SelectedSlot();
    if (CommitSlot() == 1) {
      // The quick slot never becomes the newest mark.
      if (slot != kQuickSlot) m_nNewest = slot;
      m_nPanelResult = 1;
    } else if (m_nKind == SAVEMODE_LOAD) {
      // LoadGame has told why; the panel closes and the page stays.
      m_nPanelResult = 2;
    } else {
      // The panel stays for another try; what the failed save left of the
      // thumbnail is read again.
      DrawThumbnail(slot, false);
      DrawPanelButton(1, 1);
      RedrawAll();
    }
  } else if (button == 2) {
    m_nPanelResult = 2;
  }
}

void CSaveMode::PanelCancel() {
  // Space types into the comment while it has the keyboard.
  if (CommentHasFocus()) return;
  WaitKeyRelease(*this, KEY_SPACE);
  m_nPanelResult = 2;
  WaitKeyRelease(*this, KEY_SPACE);
}

void CSaveMode::PanelCursor(std::uint32_t key) {
  // Up and Down are left to the field while it has the keyboard.
  if ((key == KEY_UP || key == KEY_DOWN) && CommentHasFocus()) return;
  WaitKeyRelease(*this, key);
  const int h = m_nPanelHover;
  int target = -1;
  switch (key) {
    case KEY_UP:
    case KEY_DOWN:
      if (h == kNoItem) target = 2;
      break;
    case KEY_LEFT:
      // From no, Left goes to yes. On yes it stays. From off both buttons it goes to no.
      target = h == 2 ? 1 : h == 1 ? -1 : 2;
      break;
    case KEY_RIGHT:
      if (h != 2) target = 2;
      break;
    default:
      break;
  }
  if (target > 0) SetLogicalCursorPos(LayoutCenter(SaveDialogLayout[target]));
  WaitKeyRelease(*this, key);
}

int CSaveMode::CommitSlot() {
  const int slot = SelectedSlot();
  // A hover that is not a slot commits nothing and returns 0.
  if (slot < 0) return 0;
  SaveGameContext& ctx = *m_pCtx;
  int ok = 0;
  if (m_nKind == SAVEMODE_SAVE) {
    PlayVoiceCue(*this, SaveVoiceCues[m_nCueRow][1]);
    // The comment field keeps what fits the slot's field, cut on a
    // character boundary.
    if (CChildEditWnd* edit = GetActiveCommentEdit(); edit && m_bCommentShown) m_strComment = edit->GetText();
    // The comment is cut to kSlotCommentSize - 1 bytes on a character boundary.
    ctx.comment = sjis::CutBounded(m_strComment, kSlotCommentSize - 1);
    // The thumbnail shows the game, not this screen over it.
    CaptureThumbnail(m_KeptView);
    ok = SaveGame(ctx, slot, reinterpret_cast<const std::uint32_t*>(m_Capture.m_pcPix), kThumbnailWidth,
                  kThumbnailHeight);
    // The context keeps no comment after the call.
    ctx.comment.clear();
  } else {
    // When a third view exists, it takes the current screen picture before the load.
    if (m_bHasThird) CopyPixelRect(m_ThirdView, m_ScreenView, 0, 0, kScreenW, kScreenH, 0, 0);
    ok = LoadGame(ctx, slot, 0);
    if (ok == 1 && slot == kQuickSlot) m_nResult = kSaveResultQuickSlot;
  }
  // The slot plus one, so slot 0 gives 1 and 0 keeps meaning nothing was committed.
  if (ok == 1 && slot != kQuickSlot) m_nResult = slot + 1;
  return ok;
}
