// Message text: the typewriter reveal of a text line in the current window
// with its markup escapes, the page text, speaker names, the click waits
// inside and at the end of a page, choices and the backlog records.
//
// Text is drawn on layer 0 through the anti-aliased font, character by
// character, and each character's rectangle is presented. Main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value_node.h"
#include "scene/choice_list.h"
#include "scene/object_tables.h"

namespace textscan {
struct Token;
}

class CScriptEngine;

// The engine's own text switch. The text speed and skip-read-only are the
// live settings words (`TextSpeed`, `SkipReadOnly`), read at every step.
struct TextSettings {
  std::int32_t readMarkDisplay = 1;  // `readal`: read text in its own colour
};

// What the text needs from the engine object and the screen composition.
// Every call has a harmless default so that a host fills in what it has.
class ITextHost {
 public:
  virtual ~ITextHost() = default;
  // The window drawn again on layer 0 from the scene layers (frame,
  // buttons, name plate), its rectangle presented when asked.
  virtual void RedrawWindow(std::int32_t /*index*/, bool /*present*/) {}
  // Layer 0 restored from the scene under a rectangle (screen coordinates).
  virtual void RestoreArea(int /*x*/, int /*y*/, int /*w*/, int /*h*/) {}
  // The name plate restored before a new name is drawn on it.
  virtual void RestoreNamePlate(std::int32_t /*index*/) {}
  // The highlight picture behind the highlighted choice.
  virtual void DrawChoiceHighlight(int /*x*/, int /*y*/, int /*w*/, int /*h*/) {}
  // Size of the name window picture; false when there is none.
  virtual bool NameWindow(int* /*w*/, int* /*h*/) { return false; }
  virtual void PlayVoice(const std::string& /*name*/) {}
  virtual void GlideCursorTo(int /*x*/, int /*y*/) {}
  // The history window's picture at the backlog view's fade level.
  virtual void DrawHistoryWindow() {}
  // Whether the line being revealed lies below the read mark of its key.
  virtual bool IsCurrentLineRead() { return false; }
};

inline constexpr std::size_t kPageTextMax = 32768;  // well inside a save block
inline constexpr std::size_t kVoiceNameSize = 32;
inline constexpr std::uint32_t kReadTextColor = 0xFFFFA8;  // COLORREF
inline constexpr std::uint32_t kHistoryColor = 0xFFFF00;       // COLORREF
inline constexpr std::uint32_t kHistoryVoiceColor = 0x00FF00;
inline constexpr std::uint32_t kHistoryHoverColor = 0x00FFFF;

// Where text goes in a window and how it wraps (the window's layout
// fields, copied for layouts that must leave the window alone).
struct TextPen {
  int x = 0, y = 0;  // the window's position
  int cursorX = 0, cursorY = 0, column = 0, line = 0;
  int homeX = 0, homeY = 0;
  int charGap = 0, lineGap = 0, charsPerLine = 1, linesPerPage = 1;
  // The row a wrap past the last row goes back to: the page's first text
  // row (the row under a page's leading speaker name, else the top one).
  int firstRow = 0;
  bool wrapped = false;  // a line went back from past the last row
  static TextPen Of(const CTextWindow& w);
  void StoreTo(CTextWindow& w) const;
};

// The backlog record header: hit rectangle, mode, voice name.
enum : int { BL_LEFT = 0, BL_TOP, BL_RIGHT, BL_BOTTOM, BL_MODE, BL_VOICE };

class CMessageText {
 public:
  CMessageText(CScriptEngine& eng, CObjectTables& tables, ITextHost* host = nullptr);

  TextSettings m_Settings;
  // The live settings words the reveal reads: those the presentation points
  // at, or the factory values while it points at none.
  std::int32_t TextSpeed() const;
  std::int32_t SkipReadOnly() const;

  // --- the reveal
  // One typewriter step of the current window (the frame step calls it
  // while the reveal heads the operation table and no click wait is set).
  void ShowTextStep();
  // A text line starts (the interpreter has filled the line buffer): the
  // speaker name is kept for the reveal, which draws it on its first step.
  void PrepareTextLine(std::string_view name);
  // A text line starts, the interpreter's line buffer holding it: a fade
  // still running ends first, the window is shown, the line goes to the
  // backlog and the read marks, its name is drawn, and the reveal begins
  // with auto mode's deadline for `chars` characters. False (after the
  // script-fault box) when there is no current window.
  bool BeginTextLine(std::string_view name, bool named, std::uint32_t chars);
  // A choice list: a fade still running ends first, the list is shown in
  // the current window and waited for, and skip mode ends. False (after
  // the box) when there is no current window.
  bool BeginChoices(const std::vector<std::string>& choices);
  // The rest of a line goes on on a page of its own from `from` in the line
  // buffer: auto mode gives that page the reading time of what is left.
  void StartContinuationDeadline(std::size_t from);
  // The current window is shown at once and drawn when it is not.
  void EnsureWindowShown();
  // The current window's text position moves to the next text line.
  void NewTextLine();

  // --- page text and the continued-text flag
  bool IsPageTextEmpty() const { return m_strPage.empty(); }
  // What the window shows of the page: the page text, then the part of the
  // line being revealed that the reveal has passed.
  std::string ShownText() const;
  // The wait a click on the in-page prompt hands on to: the reveal again
  // when the line waits on a full page (its rest goes on on a new page),
  // else none (the script goes on).
  std::uint32_t StateAfterPrompt() const;
  // After the load's dissolve: the reveal of such a line takes the head of
  // the operation table again, to go on after the click.
  void ResumeReveal();
  // Appends as much as the page's room holds (cut on a character); a page
  // that runs full ends at the next line's end.
  void AppendPageText(std::string_view text);
  void ClearPageText();
  // An empty line of the novel mode on the page: a break that is a record
  // of its own.
  void AppendEmptyLine();
  const std::string& PageText() const { return m_strPage; }
  bool GetContinuedText() const { return m_bContinued; }
  void SetContinuedText(bool on) { m_bContinued = on; }
  const std::string& SpeakerName() const { return m_strName; }
  void ClearSpeakerName() { m_strName.clear(); }
  // The reset's share: bracket depth and the last voice name.
  void ResetTextState();
  // The voice the next backlog record takes when its line has no voice cue
  // of its own (`cvon`, or a loaded game's newest voice); cut to the
  // record's field on a character.
  void SetVoiceName(std::string_view name);

  // --- drawing
  // One character (1 or 2 bytes, or a two-byte icon escape) with its
  // shadow at a screen point, in the text or the read colour.
  void DrawTextChar(int x, int y, const char* ch, int bytes);
  void DrawTextChar(int x, int y, const char* ch, int bytes, std::uint32_t colour);
  // The same at the window's text position (the position does not move).
  void DrawCursorChar(const CTextWindow& w, const char* ch, int bytes) {
    DrawTextChar(w.m_nX + w.m_nCursorX, w.m_nY + w.m_nCursorY, ch, bytes);
  }
  // A whole text from the window's text position, by the reveal's escapes
  // and wrapping, without timing, waits or voices.
  void DrawTextAtOnce(std::string_view text, CTextWindow& w);
  void DrawTextAtOnce(std::string_view text, CTextWindow& w, std::uint32_t colour);
  void DrawTextAtOnce(std::string_view text, TextPen& pen, std::uint32_t colour);
  // A speaker name in the window's name place (or in "【】" at the start
  // of the text area without a name window).
  // An index below 0 is a window outside the table (the history window).
  void PutText(CTextWindow& w, std::int32_t index, std::string_view name, bool homeY, bool nameWindow = true);
  // The current window drawn again with a text (the page text when null).
  void ResetWindowText(const std::string* text, bool present);

  // --- choices
  CChoiceList& Choices() { return m_ChoiceList; }
  const CChoiceList& Choices() const { return m_ChoiceList; }
  // The state the backlog view saved on opening (its owner keeps it here):
  // a choice behind the view is drawn again with the window's text.
  std::uint32_t m_nBacklogSavedState = 0;

  // --- backlog records
  // A record for a line: its voice is its own cue's, else the voice set
  // for the next record (`cvon`), which it takes.
  void AddBacklogLine(std::string_view text);
  // A record with the voice it is known to have (a loaded page's line). An
  // entry taller than a backlog page goes on on the next page, each part a
  // record of its own with the line's voice.
  void AddBacklogRecord(std::string_view text, std::string_view voice);
  void ClearBacklog();
  // What a load gives back of the page, once the script stands where it was
  // saved (the page text is restored already): the wait on a full page, the
  // read state of the page's line, and the backlog: a record for each line
  // of the page, the newest taking the saved voice unless its own cue
  // names one.
  void RestoreLoadedPage(std::string_view page, std::string_view voice, std::uint32_t state);
  ValueList& Backlog() { return m_Backlog; }
  // Lines the text takes in a copy of a window; `any` tells whether it
  // holds a character or a line break.
  int ParseTextLine(const CTextWindow& w, std::string_view text, bool* any);
  // The backlog page from `first` up to the record with the page mark, in
  // the history window; returns the voiced record under the screen point
  // (the hovered one), or null.
  ValueNode* DrawHistoryPage(ValueNode* first, int mouseX, int mouseY);


 private:
  // The list lays itself out on the page and draws with the page's pen.
  friend class CChoiceList;
  struct Walk;
  CTextWindow* Current();
  int PitchX(const TextPen& p) const;
  int PitchY(const TextPen& p) const;
  void NextLine(TextPen& p) const;
  void NextLine(CTextWindow& w) const;
  // A new text line at the reveal's start finds no room on the page: its
  // rows are used up, or a speaker comes onto a page that opened without a
  // name (the plate would stand over its text). The page starts again at the
  // top, its old text taken away.
  bool NeedsOwnPage(const CTextWindow& w, bool named) const;
  // The window emptied for a new page. `named`: the line that starts it
  // draws its own name. Otherwise the page goes on under the speaker of the
  // line being revealed (the last speaker of the page for a line without a
  // name) when the old page had a name, on the row under it.
  void StartNewPage(CTextWindow& w, std::int32_t index, bool named);
  // A line break or a wrap with the page's rows used up and more text after it: the
  // page waits for a click (the reveal stays and goes on after it on a new
  // page), or, while nobody reads it, starts the new page at once. True
  // when it waits. `last`: the pen before a character that wrapped past
  // the last row (the cursors go after that character).
  bool BreakPage(CTextWindow& w, const TextPen* last = nullptr);
  // One character of the line at the window's pen (`bytes` long at `cur`,
  // a numeral escape as two): drawn, presented, the pen moved on and `cur`
  // past it. True when the character filled the page and the reveal now
  // waits for the click that goes on on a new page.
  bool RevealChar(CTextWindow& w, std::string_view text, const textscan::Token& t, const char* glyph);
  // The speaker of the line being revealed: its own name, or the page's
  // last speaker for a line without one.
  std::string LineSpeaker() const;
  // A loaded game's page that was saved waiting on its full page: the
  // click goes on with the rest of the line from `cursor` on a page of its
  // own. False when the line has nothing there.
  bool ResumeFullPage(std::size_t cursor);
  // The rest of the line being revealed goes on on a new page, under its
  // speaker: the page keeps the part of the line the pages before showed.
  void StartRestOfLine(CTextWindow& w, std::int32_t index);
  // After a character: the pen moves on and wraps as the line-break rules
  // say, looking at the text from `next`.
  void AfterChar(TextPen& p, std::string_view text, std::size_t next, int bytes) const;
  void AfterChar(CTextWindow& w, std::string_view text, std::size_t next, int bytes) const;
  std::uint32_t TextColour() const;
  void PresentChar(int x, int y, int bytes);
  void EndOfLine(CTextWindow& w, std::size_t cursor);
  // The page ends at `cursor` (after the line's page-end escape, or where
  // a full page text ended the line).
  void PageEnd(CTextWindow& w, std::size_t cursor);
  // The line's text (from where this page took it) goes to the page, with
  // the mark of its record's end and voice, so that a loaded page gives
  // each line its own record back; `lineEnd`: the page's break follows.
  void AppendRecord(std::string_view body, bool lineEnd);
  void PlaceCursors(CTextWindow& w);
  // The click cursors at a point of the window, kept inside it.
  void PutCursorsAt(CTextWindow& w, int x, int y);
  void PresentWindow(const CTextWindow& w);
  std::string VoiceOf(std::string_view text) const;
  // Where a backlog entry's first part ends: the end of the longest part
  // that `room` history rows hold, or the text's size when all of it fits.
  std::size_t BacklogPageCut(std::string_view text, int room);
  // One record of the backlog, on the page it fits.
  void AddBacklogPart(std::string_view text, std::string_view voice);

  CScriptEngine& m_Eng;
  CObjectTables& m_Tables;
  ITextHost m_NoHost;
  ITextHost* m_pHost;

  std::string m_strPage;
  bool m_bPageFull = false;
  bool m_bContinued = false;
  std::string m_strName;
  std::string m_strLineName;  // the line's own speaker, kept past its brackets
  bool m_bLineRead = false;   // the line last revealed had been read before
  std::int32_t m_nBracketDepth = 0;
  std::uint32_t m_dwLastChar = 0;
  bool m_bHangUsed = false;
  bool m_bVoiceReported = false;  // a missing "cv" is told once a line
  std::string m_strVoice;        // the voice of `cvon` for the next record
  std::string m_strRecordVoice;  // the voice the newest record took
  std::string m_strLineVoice;    // the voice of the line being revealed

  CChoiceList m_ChoiceList;

  ValueList m_Backlog;
  std::int32_t m_nBacklogLines = 0;
  std::int32_t m_nBacklogMode = -1;
};
