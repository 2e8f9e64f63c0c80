#include "scene/message_text.h"

#include <algorithm>
#include <cstring>

#include "engine/script_box.h"
#include "engine/script_engine.h"
#include "framework/sjis.h"
#include "graphics/anti_font.h"
#include "graphics/virtual_screen.h"
#include "platform/text.h"
#include "platform/time.h"
#include "engine/settings_record.h"
#include "scene/pending.h"
#include "scene/presentation.h"
#include "scene/text_scan.h"

using namespace textscan;

namespace {

// The settings the text reads: the engine's live words, or the values of a
// first start while no engine has pointed the presentation at its own.
const CSettings& LiveSettings() {
  if (const CSettings* s = Presentation().m_pSettings) return *s;
  static const CSettings factory;
  return factory;
}

// The name of a text's last speaker: the last "[...]" that starts one of
// its lines (where the layout takes a name), empty for a line without one;
// `leading` tells whether the text itself starts with a name.
std::string LastSpeaker(std::string_view s, bool* leading) {
  std::string last;
  *leading = false;
  bool lineStart = true;
  for (std::size_t i = 0;;) {
    const Token t = TokenAt(s, i, lineStart);
    switch (t.kind) {
      case Tok::End:
        return last;
      case Tok::Name:
        if (t.at == 0) *leading = true;
        last = std::string(t.arg);
        lineStart = false;
        break;
      case Tok::Break:
      case Tok::Continue:
        lineStart = true;
        break;
      case Tok::Record:
      case Tok::Head:
      case Tok::Wait:
      case Tok::Own:
        break;  // our marks stand between lines: a name may still follow
      default:
        lineStart = false;
        break;
    }
    i = t.end;
  }
}

}  // namespace

std::int32_t CMessageText::TextSpeed() const { return LiveSettings().m_nTextSpeed; }

std::int32_t CMessageText::SkipReadOnly() const { return LiveSettings().m_bSkipReadOnly; }

CMessageText::CMessageText(CScriptEngine& eng, CObjectTables& tables, ITextHost* host)
    : m_Eng(eng), m_Tables(tables), m_pHost(host ? host : &m_NoHost), m_ChoiceList(*this, eng, tables, *m_pHost) {}

CTextWindow* CMessageText::Current() { return m_Tables.CurrentWindow(); }

TextPen TextPen::Of(const CTextWindow& w) {
  TextPen p;
  p.x = w.m_nX;
  p.y = w.m_nY;
  p.cursorX = w.m_nCursorX;
  p.cursorY = w.m_nCursorY;
  p.column = w.m_nColumn;
  p.line = w.m_nLine;
  p.homeX = w.m_nHomeX;
  p.homeY = w.m_nHomeY;
  p.charGap = w.m_nCharGap;
  p.lineGap = w.m_nLineGap;
  // Nothing would ever wrap at 0.
  p.charsPerLine = std::max<int>(1, w.m_nCharsPerLine);
  p.linesPerPage = std::max<int>(1, w.m_nLinesPerPage);
  p.firstRow = w.m_Page.firstRow;
  return p;
}

void TextPen::StoreTo(CTextWindow& w) const {
  w.m_nCursorX = static_cast<std::int16_t>(std::clamp(cursorX, -32768, 32767));
  w.m_nCursorY = static_cast<std::int16_t>(std::clamp(cursorY, -32768, 32767));
  w.m_nColumn = static_cast<std::uint8_t>(std::clamp(column, 0, 255));
  w.m_nLine = static_cast<std::uint8_t>(std::clamp(line, 0, 255));
  if (wrapped) w.m_Page.wrapped = true;
}

int CMessageText::PitchX(const TextPen& p) const { return p.charGap + m_Eng.m_nLetterSpacing; }
int CMessageText::PitchY(const TextPen& p) const { return p.lineGap + m_Eng.m_nTextSize; }

void CMessageText::NextLine(TextPen& p) const {
  p.column = 0;
  p.cursorX = p.homeX;
  if (p.line + 1 >= p.linesPerPage) {
    // Back to the page's first text row: the rows above it are the
    // speaker name's, which a wrap must not write over.
    p.line = std::clamp(p.firstRow, 0, p.linesPerPage - 1);
    p.cursorY = std::clamp(p.homeY + p.line * PitchY(p), -32768, 32767);
    p.wrapped = true;
  } else {
    ++p.line;
    p.cursorY = std::clamp(p.cursorY + PitchY(p), -32768, 32767);
  }
}

void CMessageText::NextLine(CTextWindow& w) const {
  TextPen p = TextPen::Of(w);
  NextLine(p);
  p.StoreTo(w);
}

bool CMessageText::NeedsOwnPage(const CTextWindow& w, bool named) const {
  if (m_strPage.empty()) return false;
  // The rows ran out and went back over the page's text; a speaker's text
  // goes one row below the pen, after the name.
  if (w.m_Page.wrapped) return true;
  return named && (!w.m_Page.plate || w.m_nLine + 1 >= std::max<int>(1, w.m_nLinesPerPage));
}

bool CMessageText::BreakPage(CTextWindow& w, const TextPen* last) {
  if (!PlayerReadsEachLine(TextSpeed())) {
    // Nobody reads it now: the text goes on on a new page at once.
    StartRestOfLine(w, m_Tables.CurrentIndex());
    return false;
  }
  if (!last) {
    PlaceCursors(w);
  } else if (w.m_nPageCursorFixed == -1) {
    // The text wrapped already: the cursors go after its last character.
    PutCursorsAt(w, last->cursorX + PitchX(*last), last->cursorY);
  }
  w.m_Page.breakWaits = true;
  BeginWaitUnlessBacklog(PND_PROMPT_PAGE);
  EndFastRun();
  return true;
}

std::string CMessageText::LineSpeaker() const {
  if (LeadingName(m_Eng.m_LineBuf, nullptr)) return m_strLineName;
  bool leading = false;
  return LastSpeaker(m_strPage, &leading);
}

void CMessageText::StartNewPage(CTextWindow& w, std::int32_t index, bool named) {
  // A line without a name of its own at the page's start goes on under the
  // speaker, on the row where the old page's text began.
  const bool underName = !named && w.m_Page.firstRow > 0;
  const std::string speaker = underName ? LineSpeaker() : std::string();
  ClearPageText();
  w.HomeText();
  w.m_Page.plate = named || underName;
  m_pHost->RedrawWindow(index, true);
  if (!underName) return;
  PutText(w, index, speaker, true);
  NextLine(w);
  w.m_Page.firstRow = w.m_nLine;
  AppendPageText(NameMarkup(speaker));
}

void CMessageText::StartRestOfLine(CTextWindow& w, std::int32_t index) {
  StartNewPage(w, index, false);
  CScriptFrame& f = RevealFrame(m_Eng);
  const std::size_t cur = std::min(f.m_nCursor, m_Eng.m_LineBuf.size());
  // The line's record is the whole line: the page keeps the part that the
  // pages before it showed.
  AppendPageText(HeadMark(std::string_view(m_Eng.m_LineBuf).substr(0, cur)));
  f.m_nLineStart = cur;
}

void CMessageText::AfterChar(TextPen& p, std::string_view text, std::size_t next, int bytes) const {
  const int pitch = PitchX(p);
  p.cursorX = std::clamp(p.cursorX + (bytes == 2 ? pitch : pitch / 2 + 1), -32768, 32767);
  if (p.column < 255) ++p.column;
  const int cpl = p.charsPerLine;
  const Token after = NextShownToken(text, next);
  const bool wide = after.kind == Tok::Char && after.Bytes() == 2;
  if (p.column >= cpl) {
    // The line's end and a break that follows need no wrap of their own;
    // one punctuation mark may hang past the last column, and a closing
    // bracket after it (a speech's 。」 stays on its row), no more.
    bool keep = after.kind == Tok::End || after.kind == Tok::Break;
    if (!keep && wide)
      keep = (p.column == cpl && IsHanging(after.code)) || (p.column == cpl + 1 && IsClosing(after.code));
    if (!keep) NextLine(p);
  } else if (p.column == cpl - 1 && wide && IsOpening(after.code)) {
    NextLine(p);
  }
}

void CMessageText::AfterChar(CTextWindow& w, std::string_view text, std::size_t next, int bytes) const {
  TextPen p = TextPen::Of(w);
  AfterChar(p, text, next, bytes);
  p.StoreTo(w);
}

std::uint32_t CMessageText::TextColour() const {
  // At a choice the page is the text revealed before it: in the colour of
  // the line it ended with (the choice line itself is never "read").
  const bool read = AtChoice() ? m_bLineRead : !BacklogOpen() && m_pHost->IsCurrentLineRead();
  if (m_Settings.readMarkDisplay && read) return kReadTextColor;
  return static_cast<std::uint32_t>(m_Eng.m_nTextColor) & 0xFFFFFFu;
}

void CMessageText::PresentChar(int x, int y, int bytes) {
  const CAntiFont& f = GetAntiFont();
  const int off = static_cast<int>(static_cast<std::uint32_t>(m_Eng.m_nShadow) >> 24);
  int w = f.Advance(bytes) + off + 1, h = std::max(f.Height(), m_Eng.m_nTextSize) + off + 1;
  int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(kScreenWidth, x + w), y1 = std::min(kScreenHeight, y + h);
  if (x1 <= x0 || y1 <= y0) return;
  PresentRect(x0, y0, x1 - x0, y1 - y0, x0, y0, nullptr);
}

void CMessageText::DrawTextChar(int x, int y, const char* ch, int bytes) { DrawTextChar(x, y, ch, bytes, TextColour()); }

void CMessageText::DrawTextChar(int x, int y, const char* ch, int bytes, std::uint32_t colour) {
  VirtualScreen* screen = GetVirtualScreen(0);
  CAntiFont& font = GetAntiFont();
  if (!screen || !font.HasFont()) return;
  auto* pixels = reinterpret_cast<std::uint8_t*>(screen->Pixels());
  const int off = static_cast<int>(static_cast<std::uint32_t>(m_Eng.m_nShadow) >> 24);
  if (off != 0) {
    const std::uint32_t shadow = static_cast<std::uint32_t>(m_Eng.m_nShadow) & 0xFFFFFFu;
    font.DrawString(x + off, ch, pixels, shadow, y + off, bytes);
  }
  font.DrawString(x, ch, pixels, colour, y, bytes);
}

// ---------------------------------------------------------------- layout

void CMessageText::DrawTextAtOnce(std::string_view text, CTextWindow& w) { DrawTextAtOnce(text, w, TextColour()); }

void CMessageText::DrawTextAtOnce(std::string_view text, CTextWindow& w, std::uint32_t colour) {
  TextPen p = TextPen::Of(w);
  DrawTextAtOnce(text, p, colour);
  p.StoreTo(w);
}

void CMessageText::DrawTextAtOnce(std::string_view text, TextPen& w, std::uint32_t colour) {
  std::string buf(text);  // the font reads NUL-terminated text
  const std::string_view s(buf);
  bool lineStart = true;
  for (std::size_t i = 0;;) {
    const Token t = TokenAt(s, i, lineStart);
    switch (t.kind) {
      case Tok::End:
        return;
      case Tok::Numeral: {
        char icon[3];
        IconOf(s, t, icon);
        DrawTextChar(w.x + w.cursorX, w.y + w.cursorY, icon, 2, colour);
        AfterChar(w, s, t.end, 2);
        lineStart = false;
        break;
      }
      case Tok::Char:
        DrawTextChar(w.x + w.cursorX, w.y + w.cursorY, buf.data() + t.at, t.Bytes(), colour);
        AfterChar(w, s, t.end, t.Bytes());
        lineStart = false;
        break;
      case Tok::Break:
        NextLine(w);
        lineStart = true;
        break;
      case Tok::Name:
        // A later line's speaker: its name was on the plate, its text starts
        // on the next line, as the reveal put it.
        NextLine(w);
        lineStart = false;
        break;
      case Tok::Continue:
        // A line continued after "i" may start with its speaker's name, as
        // the reveal takes it.
        lineStart = true;
        break;
      case Tok::Record:
      case Tok::Head:
      case Tok::Wait:
      case Tok::Own:
        break;  // our marks: never drawn, a name may still follow
      case Tok::Cue:
      case Tok::PageEnd:
      case Tok::Stop:
      case Tok::Escape:
        lineStart = false;  // passed over
        break;
    }
    i = t.end;
  }
}

// ---------------------------------------------------------------- names

void CMessageText::PutText(CTextWindow& w, std::int32_t index, std::string_view name, bool homeY, bool nameWindow) {
  w.m_nColumn = 0;
  w.m_nCursorX = w.m_nHomeX;
  if (homeY) {
    w.m_nLine = 0;
    w.m_nCursorY = w.m_nHomeY;
  }
  if (index >= 0 && w.m_nState != kWindowShown) {
    w.m_nState = kWindowShown;
    m_pHost->RedrawWindow(index, false);
  }
  int nw = 0, nh = 0;
  const bool onPlate = nameWindow && m_pHost->NameWindow(&nw, &nh);
  const NamePlateRect r = NamePlateOf(w, nw > 0 ? nw : kNamePlateWidthUnknown, nh);
  const int px = std::max(0, r.x), py = std::max(0, r.y);
  const int pw = std::min(kScreenWidth, r.x + r.width) - px, ph = std::min(kScreenHeight, r.y + r.height) - py;
  if (onPlate && index >= 0) {
    // The plate is laid again first: an older speaker's name must not stay
    // on it, nor under a line without a speaker.
    m_pHost->RestoreNamePlate(index);
    if (name.empty() && pw > 0 && ph > 0) PresentRect(px, py, pw, ph, px, py, nullptr);
  }
  if (name.empty()) return;
  if (onPlate) {
    const int pitch = PitchX(TextPen::Of(w));
    const int off = static_cast<int>(static_cast<std::uint32_t>(m_Eng.m_nShadow) >> 24);
    // Centred across the plate, and 7 pixels below its middle.
    int x = r.x + nw / 2 - pitch * static_cast<int>(name.size() / 2) / 2;
    const int y = r.y + nh / 2 - (off + m_Eng.m_nTextSize) / 2 + 7;
    const std::string buf(name);
    for (std::size_t i = 0; i < buf.size();) {
      const std::size_t n = sjis::CharLen(std::string_view(buf), i);
      if (n == 0) break;
      DrawTextChar(x, y, buf.data() + i, static_cast<int>(n));
      x += n == 2 ? pitch : pitch / 2 + 1;
      i += n;
    }
    if (pw > 0 && ph > 0) PresentRect(px, py, pw, ph, px, py, nullptr);
    return;
  }
  std::string plate = SJ("【");
  plate += name;
  plate += SJ("】");
  DrawTextAtOnce(plate, w);
  if (index >= 0) PresentWindow(w);
}

// The window's rectangle (what its text and choices were drawn into) to
// the screen; a redraw from the scene here would wipe them.
void CMessageText::PresentWindow(const CTextWindow& w) {
  if (w.m_nWidth <= 0 || w.m_nHeight <= 0) return;
  const int x0 = std::max(0, static_cast<int>(w.m_nX)), y0 = std::max(0, static_cast<int>(w.m_nY));
  const int x1 = std::min(kScreenWidth, w.m_nX + w.m_nWidth), y1 = std::min(kScreenHeight, w.m_nY + w.m_nHeight);
  if (x1 > x0 && y1 > y0) PresentRect(x0, y0, x1 - x0, y1 - y0, x0, y0, nullptr);
}

// ---------------------------------------------------------------- reveal

void CMessageText::PrepareTextLine(std::string_view name) {
  m_strName = sjis::CutBounded(WithoutOwnMarks(name), 255);
  m_strLineName = m_strName;
  m_strLineVoice = m_strRecordVoice;
  m_bVoiceReported = false;
  RevealFrame(m_Eng).m_nLineStart = 0;
}

void CMessageText::EnsureWindowShown() {
  CTextWindow* w = Current();
  if (!w || w->m_nState == kWindowShown) return;
  w->m_nState = kWindowShown;
  m_pHost->RedrawWindow(m_Tables.CurrentIndex(), true);
}

void CMessageText::NewTextLine() {
  if (CTextWindow* w = Current()) NextLine(*w);
}

void CMessageText::AppendPageText(std::string_view text) {
  if (m_strPage.size() + text.size() > kPageTextMax) m_bPageFull = true;
  AppendBounded(m_strPage, text, kPageTextMax);
}

std::string CMessageText::ShownText() const {
  std::string shown = m_strPage;
  const std::string& line = m_Eng.m_LineBuf;
  if (!IsMessageText(line)) return shown;
  const CScriptFrame& f = m_Eng.DeepestFrame();
  const std::size_t from = std::min(f.m_nLineStart, line.size());
  const std::size_t to = std::min(f.m_nCursor, line.size());
  if (to > from) shown.append(line, from, to - from);
  // A line waiting on its full page says so, and where it goes on: the
  // page a save keeps is then resumed in that wait, and only then.
  const CTextWindow* w = m_Tables.CurrentWindow();
  if (w && w->m_Page.breakWaits) shown += WaitMark(to, m_strLineVoice);
  return shown;
}

std::uint32_t CMessageText::StateAfterPrompt() const {
  const CTextWindow* w = m_Tables.CurrentWindow();
  return w && w->m_Page.breakWaits ? PND_TYPING : 0u;
}

bool CMessageText::ResumeFullPage(std::size_t cursor) {
  CTextWindow* w = Current();
  const std::string& line = m_Eng.m_LineBuf;
  if (!w || !IsMessageText(line) || cursor >= line.size()) return false;
  w->m_Page.breakWaits = true;
  CScriptFrame& f = RevealFrame(m_Eng);
  f.m_nCursor = f.m_nLineStart = cursor;
  // The line's own speaker, for the page the rest goes on on.
  m_strLineName.clear();
  Token name;
  if (LeadingName(line, &name)) m_strLineName = std::string(name.arg);
  return true;
}

void CMessageText::ResumeReveal() {
  const CTextWindow* w = Current();
  if (w && w->m_Page.breakWaits) ::SetPendingOp(kTextRevealOp, m_Tables.CurrentIndex());
}

void CMessageText::ClearPageText() {
  m_strPage.clear();
  m_bPageFull = false;
  for (std::int32_t i = 0; i < m_Tables.WindowCount(); ++i) {
    if (CTextWindow* w = m_Tables.WindowAt(i)) w->m_Page.NewPage();
  }
}

void CMessageText::ResetTextState() {
  m_nBracketDepth = 0;
  m_strVoice.clear();
  m_strRecordVoice.clear();
  m_strLineVoice.clear();
}

void CMessageText::SetVoiceName(std::string_view name) {
  m_strVoice = sjis::CutBounded(WithoutOwnMarks(name.substr(0, std::min(name.size(), name.find('\0')))), kVoiceNameSize - 1);
}

void CMessageText::PlaceCursors(CTextWindow& w) {
  if (w.m_nPageCursorFixed != -1) return;
  TextPen at = TextPen::Of(w);
  // A full row sends the cursors to the next row's start; after the page's
  // last row that would be the page's first, over its text: they stay
  // after the last character there.
  if (at.column >= at.charsPerLine && at.line + 1 < at.linesPerPage) NextLine(at);
  PutCursorsAt(w, at.cursorX, at.cursorY);
}

void CMessageText::PutCursorsAt(CTextWindow& w, int x, int y) {
  // Hanging punctuation may take the text up to the window's edge: the
  // cursors (square frames as wide as their pictures) stay inside it.
  const int size = std::max<int>(w.m_PageCursor.m_nWidth, w.m_PromptCursor.m_nWidth);
  x = std::clamp(x, 0, std::max(0, w.m_nWidth - size));
  y = std::clamp(y, 0, std::max(0, w.m_nHeight - size));
  w.m_nPageCursorX = w.m_nPromptCursorX = static_cast<std::int16_t>(x);
  w.m_nPageCursorY = w.m_nPromptCursorY = static_cast<std::int16_t>(y);
}

void CMessageText::AppendRecord(std::string_view body, bool lineEnd) {
  AppendPageText(body);
  AppendPageText(RecordMark(m_strLineVoice, lineEnd));
  if (lineEnd) AppendPageText(BreakMarkup());
  m_strLineVoice.clear();
}

void CMessageText::AppendEmptyLine() {
  // The record the empty line just got, with the voice it took.
  m_strLineVoice = m_strRecordVoice;
  AppendRecord(BreakMarkup(), false);
}

void CMessageText::PageEnd(CTextWindow& w, std::size_t cursor) {
  CScriptFrame& f = RevealFrame(m_Eng);
  PopPendingOp();
  const std::string& text = m_Eng.m_LineBuf;
  if (f.m_nLineStart < cursor && cursor <= text.size())
    AppendRecord(std::string_view(text).substr(f.m_nLineStart, cursor - f.m_nLineStart), false);
  f.m_nLineStart = cursor;
  if (PlayerReads()) {
    PlaceCursors(w);
    BeginWaitUnlessBacklog(PND_FPROMPT);
    m_Eng.ReopenSaveAndLoad();
  } else {
    ::SetPendingOp(OP_PAGE_CLEAR, m_Tables.CurrentIndex());
  }
}

void CMessageText::EndOfLine(CTextWindow& w, std::size_t cursor) {
  CScriptFrame& f = RevealFrame(m_Eng);
  const std::string& text = m_Eng.m_LineBuf;
  const std::size_t end = std::min(cursor, text.size());
  AppendRecord(std::string_view(text).substr(std::min(f.m_nLineStart, end), end - std::min(f.m_nLineStart, end)), true);
  f.m_nLineStart = end;
  f.m_nCursor = end;
  m_Eng.UpdateReadMark();
  if (m_bPageFull) {
    // No room for another line: the page ends here, as with "\f".
    NextLine(w);
    PageEnd(w, end);
    return;
  }
  PlaceCursors(w);
  NextLine(w);
  // The reveal is over: nothing may run it again for this line.
  PopPendingOp();
  if (PlayerReadsEachLine(TextSpeed())) {
    BeginWaitUnlessBacklog(PND_PROMPT_PAGE);
    EndFastRun();
  } else {
    EndWait();
  }
}

bool CMessageText::RevealChar(CTextWindow& w, std::string_view text, const Token& t, const char* glyph) {
  const int bytes = t.Bytes();
  const int x = w.m_nX + w.m_nCursorX, y = w.m_nY + w.m_nCursorY;
  DrawTextChar(x, y, glyph, bytes);
  PresentChar(x, y, bytes);
  RevealFrame(m_Eng).m_nCursor = t.end;
  // Where the cursors would go after this character on its own row.
  TextPen before = TextPen::Of(w);
  if (bytes != 2) before.cursorX += PitchX(before) / 2 + 1 - PitchX(before);
  const bool wrapped = w.m_Page.wrapped;
  AfterChar(w, text, t.end, bytes);
  // Wrapped past the last row by its own length: the page is full.
  return !wrapped && w.m_Page.wrapped && BreakPage(w, &before);
}

void CMessageText::ShowTextStep() {
  CTextWindow* w = Current();
  if (!w) {
    // Without its window the reveal could never end.
    PopPendingOp();
    EndWait();
    return;
  }
  const std::int32_t index = m_Tables.CurrentIndex();
  if (w->m_nState != kWindowShown) {
    w->m_nState = kWindowShown;
    m_pHost->RedrawWindow(index, true);
  }
  const std::uint32_t now = pl::TickMs();
  // With skipping disabled (run mode 0) the text comes as in run mode 1;
  // the page at once of speed 3 leaves run mode 0 as it is.
  bool pageAtOnce = false;
  if (PlayerReadsAtPace()) {
    static constexpr std::uint32_t kInterval[3] = {90, 45, 16};
    if (TextSpeed() >= 0 && TextSpeed() <= 2) {
      if (now - m_dwLastChar < kInterval[TextSpeed()]) return;
    } else if (TextSpeed() == 3) {
      ShowRestOfPage();
      pageAtOnce = true;
    }
  }
  m_dwLastChar = now;
  m_bLineRead = m_pHost->IsCurrentLineRead();
  if (IsSkipping() && SkipReadOnly() && !m_bLineRead) {
    StopSkipping();  // skipping stops at what was never read
  }

  CScriptFrame& f = RevealFrame(m_Eng);
  const std::string& buf = m_Eng.m_LineBuf;
  const std::string_view text(buf);
  std::size_t& cur = f.m_nCursor;
  if (w->m_Page.breakWaits) {
    // The click on the full page came: the text goes on on a page of its own.
    StartRestOfLine(*w, index);
    StartContinuationDeadline(cur);
  }
  for (;;) {
    // The name stands only at the line's start, as the interpreter took it.
    const Token t = TokenAt(text, cur, cur == 0);
    if (cur == 0) {
      const bool named = t.kind == Tok::Name;
      if (NeedsOwnPage(*w, named)) StartNewPage(*w, index, named);
      if (m_strPage.empty() && w->m_Page.plate != named) {
        // The page's first line says whether the plate is the page's.
        w->m_Page.plate = named;
        m_pHost->RedrawWindow(index, true);
      }
    }
    bool shown = false;
    switch (t.kind) {
      case Tok::End:
        // A lone escape byte at the end stays in the line's text.
        EndOfLine(*w, AtEnd(text, cur) ? cur : text.size());
        return;
      case Tok::Name: {
        const bool pageStart = m_strPage.empty();
        cur = t.end;
        PutText(*w, index, m_strName, pageStart);
        NextLine(*w);
        if (pageStart) w->m_Page.firstRow = w->m_nLine;
        continue;
      }
      case Tok::Numeral: {
        char icon[3];
        IconOf(text, t, icon);
        if (RevealChar(*w, text, t, icon)) return;
        shown = true;
        break;
      }
      case Tok::Cue: {
        cur = t.end;
        const ValueNode* cv = m_Eng.m_Root.m_Vars.Find("cv");
        if (!cv || cv->type != VT_TEXT) {
          // Told once a line; the cue is passed over so the box does not
          // come back on every frame.
          if (!m_bVoiceReported) ScriptBox(SJ("cvコマンドが未使用です。"), SJ("デバッグ"));
          m_bVoiceReported = true;
          continue;
        }
        // The line's own backlog record took the cue when it was added; the
        // next record must not take it again.
        const std::string voice = sjis::CutBounded(cv->text + std::string(t.arg), kVoiceNameSize - 1);
        if (PlayerReadsEachLine(TextSpeed())) m_pHost->PlayVoice(voice);
        continue;
      }
      case Tok::Break: {
        cur = t.end;
        const bool full = w->m_nLine + 1 >= std::max<int>(1, w->m_nLinesPerPage);
        if (full && TokenAt(text, cur, false).kind != Tok::End && BreakPage(*w)) return;
        NextLine(*w);
        continue;
      }
      case Tok::PageEnd:
        cur = t.end;
        PageEnd(*w, cur);
        return;
      case Tok::Continue:
        cur = t.end;
        if (f.m_nLineStart < cur) AppendRecord(text.substr(f.m_nLineStart, cur - f.m_nLineStart), false);
        f.m_nLineStart = cur;
        m_bContinued = true;
        // The page shown at once is over: a `pause` after it waits for its
        // click as after a timed reveal.
        EndPageAtOnce();
        EndWait();
        PopPendingOp();
        return;
      case Tok::Stop:
      case Tok::Escape:
      case Tok::Record:
      case Tok::Head:
      case Tok::Wait:
      case Tok::Own:
        // Passed over (a line never holds our marks: they are taken out
        // before it reaches the reveal).
        cur = t.end;
        continue;
      case Tok::Char:
        if (t.Bytes() == 2) {
          if (t.code == 0x8169 || t.code == 0x8175 || t.code == 0x8177) ++m_nBracketDepth;
          if (t.code == 0x816A || t.code == 0x8176 || t.code == 0x8178) {
            if (--m_nBracketDepth <= 0) {
              m_nBracketDepth = 0;
              m_strName.clear();
            }
          }
        }
        if (RevealChar(*w, text, t, buf.data() + t.at)) return;
        shown = true;
        break;
    }
    if (shown && !pageAtOnce && PlayerReadsAtPace()) return;
  }
}

void CMessageText::ResetWindowText(const std::string* text, bool present) {
  CTextWindow* w = Current();
  if (!w) return;
  const std::int32_t index = m_Tables.CurrentIndex();
  w->HomeText();
  const std::string page = text ? *text : ShownText();
  std::string_view rest(page);
  // The plate holds the speaker of the page's last line that names one; a
  // page that opened without a name has none.
  bool leading = false;
  const std::string speaker = LastSpeaker(rest, &leading);
  if (!page.empty()) w->m_Page.plate = leading;
  w->m_Page.wrapped = false;  // found again by the drawing below
  m_pHost->RedrawWindow(index, false);
  if (leading) {
    PutText(*w, index, speaker, true);
    NextLine(*w);
    w->m_Page.firstRow = w->m_nLine;
    rest = rest.substr(TokenAt(rest, 0, true).end);
  } else {
    w->m_Page.firstRow = 0;
  }
  DrawTextAtOnce(rest, *w);
  if (w->m_nColumn >= std::max<int>(1, w->m_nCharsPerLine)) NextLine(*w);
  const bool choosing = AtChoice() || m_nBacklogSavedState == PND_SLCT;
  if (choosing && m_ChoiceList.ChoiceCount() > 0) m_ChoiceList.DrawChoices();
  if (present) PresentWindow(*w);
}
