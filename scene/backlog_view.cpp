/*
 * The backlog viewer: one global CBacklogView pages through the records that the message text
 * keeps in its backlog list. A page is a run of records closed by a record whose text ends in a
 * page-end mark. Each input handler first puts a temporary page mark on the last record so that
 * the page being read counts as closed, and takes it off again before returning. Opening saves the
 * wait state on the message text and installs a redraw hook; LeaveBacklog gives the state back and
 * clears the view's page, hover index and open flag.
 */
#include "scene/backlog_view.h"

#include <cstring>

#include "scene/scene_host.h"
#include "engine/value_node.h"
#include "framework/globals.h"
#include "framework/key_manager.h"
#include "framework/script_fault.h"
#include "framework/sjis.h"
#include "graphics/layer_draw.h"
#include "graphics/virtual_screen.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "scene/message_text.h"
#include "scene/object_tables.h"
#include "scene/pending.h"
#include "scene/presentation.h"
#include "scene/render_tick.h"
#include "scene/text_scan.h"
#include "scene/wait_input.h"
#include "sound/sound_request.h"

namespace {

// The single view every handler works on; ResetBacklogView replaces it with a default-constructed
// one.
CBacklogView g_View;

// DrawWindowButton's selectors: onto layer 0, restoring from layer 2.
constexpr int kToLayer0 = 3;
constexpr int kFromLayer2 = 1;
// The arrows hold three looks: normal, hover, pressed.
constexpr int kArrowRowsLessOne = 2;
constexpr int kArrowCount = kHistoryImages;

CMessageText* Text() { return Presentation().m_pText; }

// Null when there is no message text, and every caller returns early then.
ValueList* Backlog() {
  CMessageText* text = Text();
  return text ? &text->Backlog() : nullptr;
}

bool IsRecord(const ValueNode* n) { return n && n->type == VT_BACKLOG; }

// The start of the page that `end` closes: the record after the previous
// page mark, or the list's first record.
ValueNode* PageStartOf(ValueNode* end) {
  // Walks back to just after the previous closing record. For example, with records A, B (closes),
  // C, D (closes), PageStartOf(D) is C. A null `end` gives null.
  ValueNode* start = end;
  for (ValueNode* p = end ? end->prev : nullptr; p; p = p->prev) {
    if (IsRecord(p) && EndsBacklogPage(*p)) break;
    start = p;
  }
  return start;
}

// The record that closes the page starting at `first`, or null.
ValueNode* PageEndOf(ValueNode* first) {
  for (ValueNode* p = first; p; p = p->next) {
    if (IsRecord(p) && EndsBacklogPage(*p)) return p;
  }
  return nullptr;
}

// The last record that closes a page, walking back from the list's end.
ValueNode* LastPageEnd(ValueList& list) {
  for (ValueNode* p = list.Last(); p; p = p->prev) {
    if (IsRecord(p) && EndsBacklogPage(*p)) return p;
  }
  return nullptr;
}

bool CurrentWindowShown() {
  CObjectTables* t = GetObjectTables();
  const CTextWindow* w = t ? t->CurrentWindow() : nullptr;
  return w && w->m_nState == kWindowShown;
}

bool InViewableWait() {
  return AtClickWaitOrChoice() || BacklogOpen();
}

// Strictly inside an arrow's rectangle (one look high).
bool InsideArrow(const CLayerImage& a, int px, int py) {
  // One look's height, because the image stacks all three looks. The bounds are strict, so a point
  // on an edge is outside.
  const int h = LookHeight(a, kArrowRowsLessOne);
  return a.m_nX < px && px < a.m_nX + a.m_nWidth && a.m_nY < py && py < a.m_nY + h;
}

void DrawArrow(CLayerImage& a, int look) {
  a.m_nShownState = static_cast<std::uint8_t>(look);
  // The look is recorded even without an image, so RedrawPage and Hover still see the state it was
  // last given.
  if (a.m_szName[0] == '\0') return;
  DrawWindowButton(a, a.m_nX, a.m_nY, look, kArrowRowsLessOne, kToLayer0, kFromLayer2);
}

void PresentArrow(const CLayerImage& a) {
  PresentScreenArea(a.m_nX, a.m_nY, a.m_nWidth, LookHeight(a, kArrowRowsLessOne));
}

// Whether a record's hit rectangle (history window coordinates) holds a
// screen point strictly.
bool RecordHolds(const ValueNode& r, const CTextWindow& h, int x, int y) {
  // Header rectangles are stored relative to the history window, so the window's origin is taken
  // off the screen point first.
  const int mx = x - h.m_nX, my = y - h.m_nY;
  return mx > r.header[BL_LEFT] && mx < r.header[BL_RIGHT] && my > r.header[BL_TOP] && my < r.header[BL_BOTTOM];
}

// A plain function, so that it can sit in Presentation's redraw-hook pointer.
void RedrawPageHook() { g_View.RedrawPage(); }

}  // namespace

bool EndsBacklogPage(const ValueNode& record) { return textscan::LastTokenKind(record.text) == textscan::Tok::PageEnd; }

std::string BacklogVoiceName(const ValueNode& record) {
  // One byte longer than the field, so strnlen stops inside the buffer even when all
  // kVoiceNameSize bytes are used. Each header word holds four bytes, lowest byte first, the same
  // order AddBacklogPart packs them in.
  char field[kVoiceNameSize + 1] = {};
  for (std::size_t k = 0; k < kVoiceNameSize / 4; ++k) {
    const std::uint32_t v = static_cast<std::uint32_t>(record.header[BL_VOICE + k]);
    for (std::size_t b = 0; b < 4; ++b) field[4 * k + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
  }
  return std::string(field, strnlen(field, kVoiceNameSize));
}

CBacklogView& BacklogView() { return g_View; }
void ResetBacklogView() { g_View = CBacklogView(); }

// ---------------------------------------------------------------- page mark

int CBacklogView::AppendPageMark(ValueNode** entry, std::string* previous) {
  ValueList* list = Backlog();
  ValueNode* last = list ? list->Last() : nullptr;
  // Returns 0 and changes nothing when the list's last node is not a record or already closes a
  // page. Otherwise it reports the record and its old text and returns 1.
  if (!IsRecord(last) || EndsBacklogPage(*last)) return 0;
  if (entry) *entry = last;
  if (previous) *previous = last->text;
  last->text += textscan::PageEndMarkup();
  return 1;
}

void CBacklogView::SwapInTempText() {
  // A second swap while armed keeps the first saved text, so the text put back is always the one
  // from before any mark.
  if (m_Temp.armed) return;
  ValueNode* entry = nullptr;
  std::string previous;
  if (!AppendPageMark(&entry, &previous)) return;
  m_Temp.entry = entry;
  m_Temp.previous = std::move(previous);
  m_Temp.armed = true;
}

void CBacklogView::RestoreTempText() {
  if (!m_Temp.armed) return;
  // A record freed meanwhile (the backlog emptied) has nothing to put back.
  ValueList* list = Backlog();
  // The record may have been freed since the swap (for example when the backlog was cleared), so
  // it is only written after Contains confirms it is still in the list.
  if (list && list->Contains(m_Temp.entry)) m_Temp.entry->text = std::move(m_Temp.previous);
  m_Temp = TempText();
}

ValueNode* CBacklogView::LivePage() {
  ValueList* list = Backlog();
  // The page pointer can outlive its record when the backlog is cleared; a freed page counts as
  // none.
  if (!m_pPage || !list || !list->Contains(m_pPage)) return nullptr;
  return m_pPage;
}

// ---------------------------------------------------------------- drawing

void CBacklogView::SetTitleItemGreyed(bool greyed) {
  if (ISceneHost* host = Presentation().m_pEngine) host->AllowTitleReturn(!greyed);
}

void CBacklogView::DrawPage() {
  int x = 0, y = 0;
  GetCursorPoint(&x, &y);
  DrawPageAt(x, y, true);
}

void CBacklogView::RedrawPage() {
  int x = 0, y = 0;
  GetCursorPoint(&x, &y);
  DrawPageAt(x, y, false);
  // The scene composed again under the view took the arrows off with it:
  // they go back on in the looks they had.
  if (CObjectTables* t = GetObjectTables()) {
    for (CLayerImage& a : t->m_HistoryImages) DrawArrow(a, a.m_nShownState);
  }
}

void CBacklogView::DrawPageAt(int x, int y, bool present) {
  CMessageText* text = Text();
  ValueNode* page = LivePage();
  if (!text || !page) return;
  const ValueNode* hovered = text->DrawHistoryPage(page, x, y);
  // The hover index counts every node from the page's start, records or not, up to the page's
  // closing record. HitHistoryEntry counts the same way, so the two indices can be compared; -1
  // means nothing is hovered on this page.
  m_nHovered = -1;
  int i = 0;
  for (ValueNode* r = page; r && hovered; r = r->next, ++i) {
    if (r == hovered) {
      m_nHovered = i;
      break;
    }
    if (IsRecord(r) && EndsBacklogPage(*r)) break;
  }
  if (present) PresentRect(0, 0, kScreenWidth, kScreenHeight, 0, 0, nullptr);
}

void CBacklogView::ShowPage(ValueNode* page) {
  m_pPage = page;
  DrawPage();
  PumpFrames(2);
  m_bOpen = 1;
  SetTitleItemGreyed(true);
}

void CBacklogView::OpenAt(ValueNode* page) {
  if (!page) return;
  if (m_bOpen) {
    ShowPage(page);
    return;
  }
  // The wait state from before the view opened is kept on the message text so that LeaveBacklog
  // can hand it back.
  const std::uint32_t saved = OpenBacklogWait();
  if (CMessageText* text = Text()) text->m_nBacklogSavedState = saved;
  if (CObjectTables* t = GetObjectTables()) {
    for (CLayerImage& a : t->m_HistoryImages) {
      // Each arrow that has an image starts in its normal look.
      if (a.m_szName[0] != '\0') a.m_nShownState = 0;
    }
  }
  m_bOpen = 1;
  m_nHovered = -1;
  SetTitleItemGreyed(true);
  m_pPage = page;
  // A recomposed scene draws the page again over itself.
  Presentation().m_pfnRedrawBacklogPage = &RedrawPageHook;
  // RedrawLayers(1) here and RedrawLayers(0) in LeaveBacklog bracket the open view.
  RedrawLayers(1);
  DrawPage();
  PumpFrames(2);
}

void CBacklogView::LeaveBacklog() {
  CMessageText* text = Text();
  RedrawLayers(0);
  LeaveBacklogWait(text ? text->m_nBacklogSavedState : 0);
  if (text) text->ResetWindowText(nullptr, false);
  PresentRect(0, 0, kScreenWidth, kScreenHeight, 0, 0, nullptr);
  if (AtChoice() && text) text->Choices().GlideCursorToChoice();
  StopVoice();
  m_pPage = nullptr;
  m_nHovered = -1;
  m_bOpen = 0;
  if (text) text->m_nBacklogSavedState = 0;
  SetTitleItemGreyed(false);
}

// ---------------------------------------------------------------- input

void CBacklogView::OnWheel(std::int32_t delta) {
  if (!CurrentWindowShown() || !InViewableWait()) return;
  ValueList* list = Backlog();
  if (!list) return;
  // From here on, every return path calls RestoreTempText first, so the temporary mark never
  // outlives the handler.
  SwapInTempText();
  const bool open = BacklogOpen();
  ValueNode* page = open ? LivePage() : nullptr;
  // A negative delta turns forward. While the view is closed, the mark comes off and the turn is
  // passed on as a left click.
  if (delta < 0) {
    if (!open) {
      RestoreTempText();
      OnLeftClick(0);
      return;
    }
    ValueNode* end = PageEndOf(page);
    ValueNode* next = end ? end->next : nullptr;
    // A next page exists only if a closing record follows. The page being read is closed by the
    // temporary mark, so turning forward from it has nowhere to go and leaves the view.
    if (!next || !PageEndOf(next)) {
      RestoreTempText();
      LeaveBacklog();
      return;
    }
    ShowPage(next);
  } else if (open) {
    ValueNode* previousEnd = nullptr;
    // Turning back finds the closing record before this page. On the first page there is none, and
    // the same page is simply shown again.
    for (ValueNode* p = page ? page->prev : nullptr; p && !previousEnd; p = p->prev) {
      if (IsRecord(p) && EndsBacklogPage(*p)) previousEnd = p;
    }
    ShowPage(previousEnd ? PageStartOf(previousEnd) : page);
  } else if (ValueNode* end = LastPageEnd(*list)) {
    // The page being read, not the one before it.
    OpenAt(PageStartOf(end));
  }
  RestoreTempText();
}

void CBacklogView::OnKey(std::uint32_t bit) {
  if (bit != KEY_HOME && bit != KEY_END) return;
  if (!CurrentWindowShown() || !InViewableWait()) return;
  ValueList* list = Backlog();
  if (!list) return;
  SwapInTempText();
  // Home opens the list's first node and End opens the latest page. Neither does anything while no
  // record closes a page.
  if (ValueNode* end = LastPageEnd(*list)) OpenAt(bit == KEY_HOME ? list->Head() : PageStartOf(end));
  RestoreTempText();
}

int CBacklogView::OnScrollArrow(int press) {
  CObjectTables* t = GetObjectTables();
  if (!t) return 0;
  int px = 0, py = 0;
  GetCursorPoint(&px, &py);
  int result = 0;
  // With press 1 the arrow under the cursor only takes its pressed look and the call returns 1;
  // arrows checked before it are reset. With press 0 the arrow under the cursor acts, then every
  // arrow goes back to its normal look and is presented.
  for (int i = 0; i < kArrowCount; ++i) {
    CLayerImage& a = t->m_HistoryImages[i];
    if (InsideArrow(a, px, py)) {
      DrawArrow(a, 2);
      PresentArrow(a);
      if (press == 1) return 1;
      switch (i) {
        case kArrowPageBack:
          // Frames are pumped first so the pressed look is seen. The turn is posted, not called,
          // so it arrives through the message loop like a real wheel.
          PumpFrames(4);
          PostBacklogWheel();
          break;
        case kArrowPageForward:
          PumpFrames(4);
          PostBacklogWheel(false);
          break;
        case kArrowFirstPage:
          ::OnKey(KEY_HOME);
          break;
        case kArrowLastPage:
          ::OnKey(KEY_END);
          break;
        default:
          ::OnKey(KEY_SPACE);
          break;
      }
      result = 1;
    }
    a.m_nShownState = 0;
    PresentArrow(a);
  }
  return result;
}

void CBacklogView::Click(int x, int y) {
  if (OnScrollArrow(0)) return;
  CObjectTables* t = GetObjectTables();
  ValueNode* page = LivePage();
  if (!t || !page) return;
  // Every voiced record on the shown page whose rectangle holds the point plays its voice, up to
  // the page's closing record.
  for (ValueNode* r = page; r; r = r->next) {
    if (!IsRecord(r)) continue;
    const std::string voice = BacklogVoiceName(*r);
    if (!voice.empty() && RecordHolds(*r, t->m_History, x, y)) {
      // The player asks for it again, no script line: a missing voice is
      // told at none.
      const NoScriptPlace replay;
      PlaySoundByKind(1, voice, "cv", 0);
    }
    if (EndsBacklogPage(*r)) break;
  }
}

void CBacklogView::Press() { OnScrollArrow(1); }

void CBacklogView::Hover(int x, int y) {
  if (CObjectTables* t = GetObjectTables()) {
    for (CLayerImage& a : t->m_HistoryImages) {
      // Outside: normal look. Inside: hover look, unless the arrow is pressed.
      if (!InsideArrow(a, x, y)) {
        DrawArrow(a, 0);
      } else if (a.m_nShownState != 2) {
        DrawArrow(a, 1);
      } else {
        continue;  // pressed: left as it is
      }
      PresentArrow(a);
    }
  }
  HitHistoryEntry(x, y);
}

int CBacklogView::HitHistoryEntry(int x, int y) {
  CObjectTables* t = GetObjectTables();
  ValueNode* page = LivePage();
  if (!t || !page) return -1;
  int found = -1, i = 0;
  for (ValueNode* r = page; r; r = r->next, ++i) {
    if (!IsRecord(r)) continue;
    // If rectangles overlap, the last matching record wins. The index counts non-record nodes too,
    // as DrawPageAt does.
    if (!BacklogVoiceName(*r).empty() && RecordHolds(*r, t->m_History, x, y)) found = i;
    if (EndsBacklogPage(*r)) break;
  }
  // The page is drawn again only when the hovered record changes, not on every mouse move.
  if (found != m_nHovered) DrawPageAt(x, y, true);
  return found;
}

// The turn is the signed high word of the message's WPARAM: +1 or -1.
void PostBacklogWheel(bool back) {
  // A high word of 0x0001 is +1, which OnWheel takes as a backward turn; 0xFFFF is -1, a forward
  // turn. The low word, the key state, is left at zero.
  pl::PostMessage(GetMainWindowHandle(), pl::WM_MOUSEWHEEL, back ? 0x00010000u : 0xFFFF0000u, 0);
}
