// Part of CMessageText (scene/message_text.h): the backlog records and the
// history pages drawn from them, the markup scan of a line, and the page a
// loaded game shows.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/script_engine.h"
#include "framework/sjis.h"
#include "scene/message_text.h"
#include "scene/pending.h"
#include "scene/text_scan.h"

using namespace textscan;

namespace {

// What a loaded page gives back: a record for each line it kept (its text
// whole, also where the page shows only the rest of it, and the voice it
// had), and the wait on a full page when the page was saved in one.
struct PageReading {
  struct Record {
    std::string text, voice;
  };
  std::vector<Record> records;
  bool marked = false;  // the page holds marks of its own (not an older page)
  bool waits = false;
  std::size_t waitCursor = 0;
  std::string waitVoice;
  std::size_t waitAt = 0;  // where the wait's mark stands in the page
};

PageReading ReadPage(std::string_view page) {
  PageReading r;
  std::string head, body;
  bool ownBreak = false;  // the page's break after a line's record
  for (std::size_t i = 0;;) {
    const Token t = TokenAt(page, i, false);
    switch (t.kind) {
      case Tok::End:
        // An older page, without marks: its text is one record.
        if (!r.marked && !body.empty()) r.records.push_back({body, std::string()});
        return r;
      case Tok::Record:
        r.marked = true;
        r.records.push_back({head + body, std::string(t.arg)});
        head.clear();
        body.clear();
        ownBreak = t.lineEnd;
        break;
      case Tok::Head:
        // What stands before it (the speaker's name the page goes on
        // under) is the page's, not the line's.
        r.marked = true;
        head = std::string(t.arg);
        body.clear();
        ownBreak = false;
        break;
      case Tok::Wait:
        r.marked = true;
        r.waits = ReadWaitMark(t, &r.waitCursor, &r.waitVoice);
        r.waitAt = t.at;
        break;
      case Tok::Break:
        if (!ownBreak) body.append(page, t.at, t.end - t.at);
        ownBreak = false;
        break;
      case Tok::Own:
        break;
      default:
        body.append(page, t.at, t.end - t.at);
        ownBreak = false;
        break;
    }
    i = t.end;
  }
}

}  // namespace

int CMessageText::ParseTextLine(const CTextWindow& win, std::string_view text, bool* any) {
  TextPen w = TextPen::Of(win);
  w.column = w.line = 0;
  w.cursorX = w.homeX;
  w.cursorY = w.homeY;
  w.linesPerPage = 1 << 20;  // counting, not paging
  bool has = false;
  // A record is one line: its name stands at its start only.
  for (std::size_t i = 0;;) {
    const Token t = TokenAt(text, i, i == 0);
    if (t.kind == Tok::End) break;
    switch (t.kind) {
      case Tok::Name:
        NextLine(w);
        break;
      case Tok::Numeral:
      case Tok::Char:
        has = true;
        AfterChar(w, text, t.end, t.Bytes());
        break;
      case Tok::Break:
        has = true;
        NextLine(w);
        break;
      default:
        break;  // cues, page ends, continuations, other escapes, marks
    }
    i = t.end;
  }
  if (any) *any = has;
  return w.line + (w.column > 0 ? 1 : 0);
}

// ---------------------------------------------------------------- backlog

std::string CMessageText::VoiceOf(std::string_view text) const {
  for (std::size_t i = 0;;) {
    const Token t = TokenAt(text, i, i == 0);
    if (t.kind == Tok::End) return std::string();
    if (t.kind == Tok::Cue) {
      const ValueNode* cv = m_Eng.m_Root.m_Vars.Find("cv");
      if (!cv || cv->type != VT_TEXT) return std::string();
      return sjis::CutBounded(cv->text + std::string(t.arg), kVoiceNameSize - 1);
    }
    i = t.end;
  }
}

void CMessageText::AddBacklogLine(std::string_view text) {
  std::string voice = VoiceOf(text);
  if (voice.empty()) voice = m_strVoice;
  m_strVoice.clear();
  AddBacklogRecord(text, voice);
}

void CMessageText::AddBacklogRecord(std::string_view text, std::string_view voice) {
  // The history page draws no text over its own first rows: an entry taller
  // than a page is cut where the page's room ends.
  const CTextWindow& h = m_Tables.m_History;
  const int room = std::max<int>(1, h.m_nLinesPerPage) - 1 - (m_Eng.m_nMode != 2 ? 2 : 1);
  std::string_view rest = text;
  for (std::size_t cut = BacklogPageCut(rest, room); cut < rest.size(); cut = BacklogPageCut(rest, room)) {
    AddBacklogPart(rest.substr(0, cut), voice);
    rest = rest.substr(cut);
  }
  AddBacklogPart(rest, voice);
}

std::size_t CMessageText::BacklogPageCut(std::string_view text, int room) {
  const CTextWindow& h = m_Tables.m_History;
  if (ParseTextLine(h, text, nullptr) <= room) return text.size();
  // The places a record may end: after any token but the speaker's name,
  // so that no name, escape or mark of ours is cut.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0;;) {
    const Token t = TokenAt(text, i, i == 0);
    if (t.kind == Tok::End) break;
    i = t.end;
    if (t.kind != Tok::Name) ends.push_back(std::min(i, text.size()));
  }
  // The longest part that the room holds (the rows only grow with the
  // text), at least one token so that the text always goes on.
  std::size_t lo = 0, hi = ends.size();
  while (lo + 1 < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (ParseTextLine(h, text.substr(0, ends[mid - 1]), nullptr) <= room) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return ends.empty() ? text.size() : ends[std::max<std::size_t>(lo, 1) - 1];
}

void CMessageText::AddBacklogPart(std::string_view text, std::string_view voice) {
  const CTextWindow& h = m_Tables.m_History;
  bool any = false;
  int lines = ParseTextLine(h, text, &any);
  const std::int32_t mode = m_Eng.m_nMode;
  if (mode != 2) {
    lines += 2;
  } else if (any) {
    lines += 1;
  }
  const int page = std::max<int>(1, h.m_nLinesPerPage);
  auto endsPage = [](const std::string& t) { return LastTokenKind(t) == Tok::PageEnd; };
  // A change of mode starts a new page.
  if (m_nBacklogMode != -1 && m_nBacklogMode != mode) m_nBacklogLines = page;
  // The view shows a page the script ended ("\f" after its last line) on
  // its own, so the next record is drawn at the top of the next one: its
  // hit rectangle must be there too.
  if (!m_Backlog.Empty() && endsPage(m_Backlog.Last()->text)) m_nBacklogLines = 0;
  if (m_nBacklogLines + lines > page - 1 && !m_Backlog.Empty()) {
    std::string& t = m_Backlog.Last()->text;
    if (!endsPage(t)) t += PageEndMarkup();
    m_nBacklogLines = 0;
  } else if (m_nBacklogLines + lines > page - 1) {
    m_nBacklogLines = 0;
  }
  BacklogHeader hdr{};
  const int pitchY = PitchY(TextPen::Of(h));
  hdr[BL_LEFT] = h.m_nHomeX;
  hdr[BL_RIGHT] = h.m_nHomeX + PitchX(TextPen::Of(h)) * std::max<int>(1, h.m_nCharsPerLine);
  hdr[BL_TOP] = h.m_nHomeY + m_nBacklogLines * pitchY;
  hdr[BL_BOTTOM] = hdr[BL_TOP] + lines * pitchY;
  hdr[BL_MODE] = mode;
  m_strRecordVoice = sjis::CutBounded(voice, kVoiceNameSize - 1);
  char field[kVoiceNameSize] = {};
  sjis::CopyBounded(field, sizeof field, m_strRecordVoice);
  for (int k = 0; k < 8; ++k) {
    const auto* b = reinterpret_cast<const unsigned char*>(field + 4 * k);
    hdr[static_cast<std::size_t>(BL_VOICE + k)] =
        static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
  }
  m_nBacklogLines += lines;
  m_nBacklogMode = mode;
  m_Backlog.AddBacklog("@", hdr, text);
}

ValueNode* CMessageText::DrawHistoryPage(ValueNode* first, int mouseX, int mouseY) {
  m_pHost->DrawHistoryWindow();
  CTextWindow& h = m_Tables.m_History;
  h.HomeText();
  ValueNode* hovered = nullptr;
  const int mx = mouseX - h.m_nX, my = mouseY - h.m_nY;
  for (ValueNode* r = first; r; r = r->next) {
    if (r->type != VT_BACKLOG) continue;
    std::uint32_t colour = kHistoryColor;
    if ((r->header[BL_VOICE] & 0xFF) != 0) {
      const bool inside = mx > r->header[BL_LEFT] && mx < r->header[BL_RIGHT] && my > r->header[BL_TOP] &&
                          my < r->header[BL_BOTTOM];
      colour = inside ? kHistoryHoverColor : kHistoryVoiceColor;
      if (inside) hovered = r;
    }
    std::string_view t(r->text);
    Token name;
    if (LeadingName(t, &name)) {
      PutText(h, -1, name.arg, false, false);
      NextLine(h);
      t = t.substr(name.end);
    }
    DrawTextAtOnce(t, h, colour);
    // Where the record ends: a page mark, a continuation "@i" (an "@I" is
    // taken as one here too: the line ended there without a break).
    const Tok last = LastTokenKind(r->text);
    const bool endsPage = last == Tok::PageEnd;
    const bool endsI = last == Tok::Continue || last == Tok::Stop;
    int breaks = r->header[BL_MODE] != 2 ? 2 : (r->text.empty() ? 1 : 0);
    if (h.m_nColumn > 0 && !endsI) ++breaks;
    for (int k = 0; k < breaks; ++k) NextLine(h);
    if (endsPage) break;
  }
  return hovered;
}

void CMessageText::RestoreLoadedPage(std::string_view page, std::string_view voice, std::uint32_t state) {
  PageReading read = ReadPage(page);
  std::string olderVoice;
  if (!read.marked) {
    // A page of an older save: its voice marks are neither drawn nor read
    // as text; its one record takes the voice they named.
    m_strPage = textscan::WithoutOlderVoiceMarks(m_strPage, &olderVoice);
    read = ReadPage(textscan::WithoutOlderVoiceMarks(page, nullptr));
    for (PageReading::Record& r : read.records)
      if (r.voice.empty()) r.voice = olderVoice;
  }
  m_bLineRead = m_pHost->IsCurrentLineRead();
  ClearBacklog();
  SetVoiceName({});
  m_strLineVoice.clear();
  // A full-page wait comes back only where the page was saved in one. (A
  // page of an older save, without marks, tells it by a line with text
  // after its cursor, as those saves were read.)
  bool resumed = false;
  if (read.waits) {
    resumed = ResumeFullPage(read.waitCursor);
    // The page itself ends before the mark: the wait is the load's to
    // give back, not the page's to keep.
    m_strPage.resize(std::min(m_strPage.size(), read.waitAt));
  } else if (!read.marked && state == PND_PROMPT_PAGE) {
    resumed = ResumeFullPage(std::min(m_Eng.DeepestFrame().m_nCursor, m_Eng.m_LineBuf.size()));
  }
  for (const PageReading::Record& r : read.records) AddBacklogRecord(r.text, r.voice);
  if (resumed) {
    // The line waiting on its full page: its record is the whole line, as
    // when it began, and it goes on with the voice it took.
    AddBacklogRecord(m_Eng.m_LineBuf, read.waits ? std::string_view(read.waitVoice) : voice);
    m_strLineVoice = m_strRecordVoice;
  }
  // Without a record the saved voice stays the current one: the next
  // record takes it.
  if (read.records.empty() && !resumed) SetVoiceName(voice);
}

void CMessageText::ClearBacklog() {
  m_Backlog.Clear();
  m_nBacklogLines = 0;
  m_nBacklogMode = -1;
}
