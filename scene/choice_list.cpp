#include "scene/choice_list.h"

#include <algorithm>

#include "engine/script_box.h"
#include "engine/script_engine.h"
#include "framework/sjis.h"
#include "graphics/virtual_screen.h"
#include "platform/text.h"
#include "scene/message_text.h"
#include "scene/object_tables.h"
#include "scene/pending.h"
#include "scene/presentation.h"

CChoiceList::CChoiceList(CMessageText& text, CScriptEngine& eng, CObjectTables& tables, ITextHost& host)
    : m_Text(text), m_Eng(eng), m_Tables(tables), m_Host(host) {}

CTextWindow* CChoiceList::Current() { return m_Tables.CurrentWindow(); }

void CChoiceList::ShowChoices(const std::vector<std::string>& choices) {
  CTextWindow* w = Current();
  if (!w) return;
  m_Text.EnsureWindowShown();
  const int cpl = std::max<int>(1, w->m_nCharsPerLine);
  // The rows each choice takes (a long one wraps onto the next).
  std::vector<int> rowsOf;
  for (std::size_t k = 0; k < choices.size() && k < static_cast<std::size_t>(kChoiceSlots); ++k) {
    const std::string& c = choices[k];
    int chars = 0;
    for (std::size_t i = 0; i < c.size() && c[i] != '\0';) {
      const std::size_t n = sjis::CharLen(c, i);
      if (n == 0) break;
      i += n;
      ++chars;
    }
    rowsOf.push_back(std::max(1, (chars + cpl - 1) / cpl));
  }
  // No choice is drawn outside the window: a list longer than its rows is
  // the script's fault, and only the choices the rows hold are offered.
  const int pageRows = std::max<int>(1, w->m_nLinesPerPage);
  std::size_t fit = 0;
  int rows = 0;
  while (fit < rowsOf.size() && rows + rowsOf[fit] <= pageRows) rows += rowsOf[fit++];
  if (fit < rowsOf.size()) {
    int all = rows;
    for (std::size_t k = fit; k < rowsOf.size(); ++k) all += rowsOf[k];
    ScriptBox(FormatText(SJ("選択肢が %d 行あり、%d 行のウィンドウに収まりません。"), all, pageRows), SJ("デバッグ"));
    // A wait with nothing to choose would never end.
    fit = std::max<std::size_t>(fit, std::min<std::size_t>(1, rowsOf.size()));
  }
  // A list that does not fit the rows left starts a page of its own, as a
  // line of text does: under the plate when the rows under it hold the
  // list, else from the window's first row, without the plate.
  if (!m_Text.IsPageTextEmpty() && (w->m_Page.wrapped || w->m_nLine + rows > pageRows)) {
    if (w->m_Page.firstRow + rows > pageRows) w->m_Page.firstRow = 0;
    m_Text.StartNewPage(*w, m_Tables.CurrentIndex(), false);
  }
  if (m_Text.IsPageTextEmpty()) {
    // The list opens the page: as a page without a name, it has no plate
    // over its top row.
    const bool plate = w->m_nLine > 0;
    if (w->m_Page.plate != plate) {
      w->m_Page.plate = plate;
      m_Host.RedrawWindow(m_Tables.CurrentIndex(), true);
    }
  }
  const int lineH = m_Text.PitchY(TextPen::Of(*w));
  const int width = m_Text.PitchX(TextPen::Of(*w)) * cpl;
  for (int i = 0; i < kChoiceSlots; ++i) {
    ChoiceRecord& r = m_Choices[static_cast<std::size_t>(i)];
    r = ChoiceRecord();
    r.m_nX = static_cast<std::int16_t>(std::clamp(w->m_nCursorX + (i / kChoiceSlots) * width, -32768, 32767));
    r.m_nY = static_cast<std::int16_t>(std::clamp(w->m_nCursorY + (i % kChoiceSlots) * lineH, -32768, 32767));
    r.m_nWidth = static_cast<std::int16_t>(std::clamp(width, 0, 32767));
    r.m_nHeight = static_cast<std::int16_t>(std::clamp(lineH, 0, 32767));
  }
  m_nChoiceCount = 0;
  for (const std::string& c : choices) {
    if (m_nChoiceCount >= kChoiceSlots || static_cast<std::size_t>(m_nChoiceCount) >= fit) break;
    ChoiceRecord& r = m_Choices[static_cast<std::size_t>(m_nChoiceCount)];
    // Copied a character at a time, so that single bytes keep their place.
    int chars = 0;
    for (std::size_t i = 0; i < c.size();) {
      const std::size_t n = sjis::CharLen(c, i);
      if (n == 0 || c[i] == '\0' || r.m_strText.size() + n > kChoiceTextMax) break;
      r.m_strText.append(c, i, n);
      i += n;
      if (++chars % cpl == 0 && i < c.size()) {
        // A choice longer than a text line takes the next one too.
        r.m_nHeight = static_cast<std::int16_t>(std::min(32767, r.m_nHeight + lineH));
        for (int k = m_nChoiceCount + 1; k < kChoiceSlots; ++k) {
          ChoiceRecord& later = m_Choices[static_cast<std::size_t>(k)];
          later.m_nY = static_cast<std::int16_t>(std::min(32767, later.m_nY + lineH));
        }
      }
    }
    ++m_nChoiceCount;
  }
  m_nHighlight = -1;
  DrawChoices();
  m_Text.PresentWindow(*w);
  GlideCursorToChoice();
}

void CChoiceList::DrawOneChoice(CTextWindow& w, int i, std::uint32_t colour) {
  const ChoiceRecord& r = m_Choices[static_cast<std::size_t>(i)];
  TextPen pen = TextPen::Of(w);
  pen.homeX = pen.cursorX = r.m_nX;
  pen.homeY = pen.cursorY = r.m_nY;
  pen.column = pen.line = 0;
  pen.linesPerPage = 1 << 20;
  m_Text.DrawTextAtOnce(r.m_strText, pen, colour);
}

void CChoiceList::DrawChoices() {
  CTextWindow* w = Current();
  if (!w) return;
  m_Text.EnsureWindowShown();
  const std::uint32_t text = static_cast<std::uint32_t>(m_Eng.m_nTextColor) & 0xFFFFFFu;
  for (int i = 0; i < m_nChoiceCount; ++i) {
    const ChoiceRecord& r = m_Choices[static_cast<std::size_t>(i)];
    m_Host.RestoreArea(w->m_nX + r.m_nX, w->m_nY + r.m_nY, r.m_nWidth, r.m_nHeight);
    const bool grey = m_bChoiceHighlightStyle && i != m_nHighlight;
    DrawOneChoice(*w, i, grey ? kGreyChoiceColor : text);
  }
}

void CChoiceList::DrawChoice(std::int32_t newIndex, std::int32_t oldIndex) {
  CTextWindow* w = Current();
  if (!w) return;
  m_nHighlight = (newIndex >= 0 && newIndex < m_nChoiceCount) ? newIndex : -1;
  const std::uint32_t text = static_cast<std::uint32_t>(m_Eng.m_nTextColor) & 0xFFFFFFu;
  for (const std::int32_t i : {oldIndex, newIndex}) {
    // The first highlight has no old one.
    if (i < 0 || i >= m_nChoiceCount) continue;
    const ChoiceRecord& r = m_Choices[static_cast<std::size_t>(i)];
    const int x = w->m_nX + r.m_nX, y = w->m_nY + r.m_nY;
    m_Host.RestoreArea(x, y, r.m_nWidth, r.m_nHeight);
    if (i == m_nHighlight && w->m_Frame.m_szName[0] != '\0') m_Host.DrawChoiceHighlight(x, y, r.m_nWidth, r.m_nHeight);
    const bool grey = m_bChoiceHighlightStyle && i != m_nHighlight;
    DrawOneChoice(*w, i, grey ? kGreyChoiceColor : text);
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(kScreenWidth, x + r.m_nWidth), y1 = std::min(kScreenHeight, y + r.m_nHeight);
    if (x1 > x0 && y1 > y0) PresentRect(x0, y0, x1 - x0, y1 - y0, x0, y0, nullptr);
  }
}

std::int32_t CChoiceList::ChoiceAt(int x, int y) {
  const CTextWindow* w = Current();
  if (!w) return -1;
  const int rx = x - w->m_nX, ry = y - w->m_nY;
  for (int i = 0; i < m_nChoiceCount; ++i) {
    const ChoiceRecord& r = m_Choices[static_cast<std::size_t>(i)];
    if (rx >= r.m_nX && rx <= r.m_nX + r.m_nWidth && ry >= r.m_nY && ry <= r.m_nY + r.m_nHeight) return i;
  }
  return -1;
}

bool CChoiceList::ApplyChoice(std::int32_t index) {
  if (index < 0 || index >= m_nChoiceCount) return false;
  if (ValueNode* reg = m_Eng.Reg()) reg->SetInt(index);
  m_Text.SetContinuedText(false);
  EndWait();
  return true;
}

void CChoiceList::GlideCursorToChoice() {
  const CTextWindow* w = Current();
  if (!w || m_nChoiceCount <= 0) return;
  const ChoiceRecord& r = m_Choices[0];
  m_Host.GlideCursorTo(w->m_nX + r.m_nX + 4, w->m_nY + r.m_nY + r.m_nHeight - 5);
}

void CChoiceList::RestoreChoices(const std::vector<ChoiceRecord>& choices) {
  m_nChoiceCount = 0;
  for (ChoiceRecord& r : m_Choices) r = ChoiceRecord();
  for (const ChoiceRecord& in : choices) {
    if (m_nChoiceCount >= kChoiceSlots) break;
    ChoiceRecord& r = m_Choices[static_cast<std::size_t>(m_nChoiceCount++)];
    r = in;
    r.m_strText.clear();
    for (std::size_t i = 0; i < in.m_strText.size();) {
      const std::size_t n = sjis::CharLen(in.m_strText, i);
      if (n == 0 || in.m_strText[i] == '\0' || r.m_strText.size() + n > kChoiceTextMax) break;
      r.m_strText.append(in.m_strText, i, n);
      i += n;
    }
  }
  m_nHighlight = -1;
  // A loaded page that holds only the list has the list's plate, as when it
  // was shown (the page text has no name to tell it).
  CTextWindow* w = Current();
  if (w && m_nChoiceCount > 0 && m_Text.IsPageTextEmpty()) w->m_Page.plate = m_Choices[0].m_nY > w->m_nHomeY;
}

void CChoiceList::UpdateCursorGlide() {
  if (AtChoice()) GlideCursorToChoice();
}

