// What a page of the sample game should look like, worked out from the
// game's own scripts and drawn by the font alone, and the comparison of a
// presented picture with it.
//
// RouteWalker reads demo/scripts/*.txt as the text of the game: its text
// lines (a following line that begins with a two-byte character joined on
// after a line break, "[name]" prefixes, voice cues, "@s" insertions, "\i"
// going on without a click, the empty line that ends a page), its choice
// lists and buttons (answered from a list of picks), its "if", "sw" and
// "go" lines, "cls", "pause", "fnt" and the fades to white and black. The
// result is the row of moments a player stops at (a click wait, a page
// full in mid-line, a pause, a choice), each with the page as it stands.
//
// The rows follow the window's own numbers from the script ("wnd"
// sub-commands 2, 1 and 4: the window's place, size, text origin, gaps,
// rows and characters a row) and the rules of the guide: the first text
// row at the window's home y, or the row under it when the page opens with
// a speaker's name (the name plate stands over the top row); one row per
// finished text line, a later speaker's text one row lower (the row of
// its name); a speaker who comes onto a page that opened without a name,
// or who finds no row free under the page's text, starts a page of his
// own; a text that runs out of rows waits for a click in mid-line and goes
// on on a new page, from the same first row under the same name; a choice
// list goes on the rows under the page's text, or on a page of its own
// when it does not fit there. Each expected character is drawn by a font
// renderer of the oracle's own: the pixels its glyph covers fully must be
// in the expected colour (the text colour for text not read before, the
// read colour for text read before); text-coloured pixels of the text area
// outside the expected cells are ink that should not be there. The plate
// must hold the speaker's name drawn by the same font (found where it
// lies), or nothing when the line has no speaker; a page that opens
// without a name has no plate, and the window's frame runs whole.
//
// The oracle knows the window only from the script's own numbers and draws
// with the font alone: it never asks the engine where text goes or where a
// row wraps. Its work is in page_oracle.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/picture.h"
#include "tests/e2e/play_driver.h"

class CAntiFont;

namespace kvtest {


// One text line of a script as the player should read it (or the part of
// it that one page holds).
struct ScriptText {
  std::string speaker;  // UTF-8; empty: no name on the plate
  bool named = false;   // the page part begins under "[...]" (maybe empty)
  // The characters (UTF-8, one per entry; "\n" a line break). More than one
  // alternative when the script picks one at random ("rand" and "sw").
  std::vector<std::vector<std::string>> alts;
  std::string where;    // FILE:LINE
  // The read-mark key the line is read under (file, label and the block
  // it stands in, "^ifN" or "^swN" by the line of the control word that
  // last set it; empty when a random pick decides it).
  std::string key;
  int line = 0;         // the line's number in its file
  int id = 0;           // one number for each page part, in walk order
  bool lineEnd = true;  // this part ends its line (not cut by a full page)
};

// A moment the player stops at, with the page as it stands.
struct PageMoment {
  std::vector<ScriptText> page;
  int fontSize = 24;
  bool pause = false;    // "pause()" rather than a click wait after a line
  bool midLine = false;  // the page ran full in mid-line: the rest comes on the next
  // A choice list waits (each choice's characters, UTF-8, one per entry).
  std::vector<std::vector<std::string>> choices;
  char held = 0;  // 'w' or 'b': the screen stands white or black behind the window
  std::size_t picksBefore = 0;  // choices and buttons answered before it
  std::size_t marksBefore = 0;  // the route's read-mark steps up to it (its own line's too)
  std::string where;            // the last text's FILE:LINE
  std::string Describe() const {
    std::string out = where + (midLine ? " (full page)" : "") + " [";
    for (const ScriptText& t : page) {
      out += (t.speaker.empty() ? std::string() : t.speaker + ":");
      for (const std::string& c : t.alts[0]) out += c;
      out += " | ";
    }
    for (const auto& c : choices) {
      out += "/";
      for (const std::string& ch : c) out += ch;
    }
    return out + "]";
  }
};

std::vector<std::string> Utf8Chars(const std::string& s);

std::vector<std::string> ReadScriptLines(const std::string& path);

// The message window's numbers as the sample's START script sets them.
struct WindowLayout {
  int x = 0, y = 0, w = 0, h = 0;
  int homeX = 0, homeY = 0, lineGap = 0, charGap = 0, rows = 1, perRow = 1;
  bool ok = false;
};
WindowLayout ReadWindowLayout();

std::uint16_t Cp932Code(const std::string& utf8);
// Full-width punctuation that may stand past a row's end.
bool HangsPastTheEnd(const std::string& utf8);
// A closing bracket, which may hang after a mark that hangs (。」).
bool ClosesABracket(const std::string& utf8);
// An opening bracket, which does not stand in a row's last column.
bool OpensABracket(const std::string& utf8);

// The rows and columns of a page's characters.
struct PageLayout {
  // Per text, per character: its row and column (-1, -1 for a line break).
  std::vector<std::vector<std::pair<int, int>>> at;
  int firstRow = 0;
  int penRow = 0;  // the row under the page's last text
  // The first character that finds no row left (its text and index), or
  // npos when the page holds everything.
  std::size_t cutText = std::string::npos, cutChar = std::string::npos;
};
PageLayout LayPage(const std::vector<ScriptText>& page, const std::vector<int>& pick, const WindowLayout& L);
// The rows a choice takes (a long one wraps).
inline int ChoiceRows(const std::vector<std::string>& choice, const WindowLayout& L) {
  return std::max<int>(1, (static_cast<int>(choice.size()) + L.perRow - 1) / std::max(1, L.perRow));
}
// A choice list that does not fit under the page's text has a page of its
// own.
bool ChoicesFit(const PageMoment& m, const WindowLayout& L);
// The speaker of the page's last line: its own name, or the name of the
// text it goes on from.
std::string PageSpeaker(const std::vector<ScriptText>& page);

struct RouteWalker {
  std::map<std::string, std::vector<std::string>> files;
  std::map<std::string, int> vars;
  bool regKnown = true;
  std::vector<int> picks;  // choice lists and button waits, in order
  std::size_t pickAt = 0;
  std::map<std::string, std::string> insert;  // "@s" names -> their text
  std::vector<PageMoment> moments;
  std::vector<ScriptText> page;
  int fontSize = 24;
  char held = 0;  // the screen left white ('w') or black ('b') by a fade
  std::string label;  // the section the walk is in
  // The block the walk is in (the read marks' local label), and whether it
  // is known (a random "sw" picks a block the walker cannot know).
  std::string local;
  bool keyKnown = true;
  // Each line the script runs marks it read under the key it runs under.
  std::vector<std::pair<std::string, int>> marks;
  std::vector<std::size_t> marksAtPick;  // the read-mark steps up to each pick
  std::string curFile;
  std::string Key() const { return keyKnown ? curFile + "," + label + "," + local : std::string(); }
  void Mark(std::size_t i) {
    if (keyKnown) marks.push_back({Key(), static_cast<int>(i + 1)});
  }
  int nextId = 0;
  WindowLayout layout;
  std::string errors;

  void Load(const std::string& folder);

  static bool IsTextLine(const std::string& l);
  // A text line as the reveal shows it; `continued` for "\i".
  ScriptText ParseText(const std::string& l, const std::string& file, std::size_t i0, bool* continued);

  // A text comes onto the page: on a page of its own when a speaker finds
  // none of his room there; split at each full page (a moment in mid-line
  // each), the rest on a new page under the same name.
  void AddText(ScriptText t, const std::string& where);

  int Value(const std::string& expr);
  bool Condition(const std::string& c);
  static std::string Operand(const std::string& l);
  static std::string Word(const std::string& l);
  // From line `i` (just after an "if" or at an "elif"/"else" passed over),
  // the line after this block's next else/elif/endi (`stopAtElse`) or after
  // its endi.
  std::size_t SkipIf(const std::vector<std::string>& f, std::size_t i, bool stopAtElse, std::string* at);
  void Moment(bool pause, const std::string& where);

  // Walks from FILE's label until the return to the title or the end.
  void Walk(std::string file, const std::string& start);
  std::map<std::string, bool> unknown;

  // A "sw": the branch of a known value; for a value the script drew at
  // random, one text whose alternatives are the branches' texts.
  std::size_t Switch(const std::vector<std::string>& f, std::size_t i, const std::string& file, const std::string& op);

  std::size_t Find(const std::string& file, const std::string& name);
};

// The moments of one route: from CH1's entry down the picks, with the
// texts the "@s" names stand for on that run.
RouteWalker WalkRoute(std::vector<int> picks, std::map<std::string, std::string> insert);

class PageOracle {
 public:
  // The text colour of the sample ("fnt" colour 0xFFFFFF), the colour of
  // text read before (0xFFFFA8 as a GDI colour: red A8, green and blue
  // FF), as presented pixels, and the grey of a choice not highlighted.
  static constexpr std::uint32_t kText = 0xFFFFFF, kRead = 0xA8FFFF, kGreyChoice = 0xC0C0C0;
  static bool TextColoured(std::uint32_t p) { return NearColour(p, kText, 6) || NearColour(p, kRead, 6); }
  // The colour a character must have.
  enum Ink { kEitherInk, kTextInk, kReadInk, kChoiceInk };
  static bool HasInk(std::uint32_t p, Ink ink);
  static const char* InkName(Ink ink) {
    return ink == kTextInk ? "the text colour" : ink == kReadInk ? "the read colour" : ink == kChoiceInk ? "a choice's colour" : "a text colour";
  }

  explicit PageOracle(const std::string& faceCp932);
  ~PageOracle();
  const WindowLayout& Layout() const { return layout_; }

  struct Cell {
    int x, y;
    std::uint16_t code;
    Ink ink;
    int text;  // the page text it belongs to, -1 for a choice
  };
  // Where each character of the page (and of a waiting choice list) lies,
  // for one choice of alternatives; `inks` per page text.
  std::vector<Cell> Cells(const PageMoment& m, const std::vector<int>& pick, const std::vector<Ink>& inks, int* pitchX,
                          int* pitchY);

  // The faults of the text area against the moment's page; empty when the
  // page is right. `inks`: the colour of each page text.
  std::string CheckRows(const Picture& pic, const PageMoment& m, const Rect* excluded, int excludedCount,
                        const std::vector<Ink>& inks);

  // The name on the plate: `speaker` (UTF-8) drawn by the font, found
  // where it lies in `plate`, and no other text-coloured ink there; or no
  // ink at all for an empty speaker.
  std::string CheckPlate(const Picture& pic, const std::string& speaker, Rect plate, int fontSize);

  CAntiFont& Font(int size);

 private:
  // The glyph's coverage into a mask at (x, y); the mask keeps the largest.
  static void Stamp(CAntiFont& f, std::uint16_t code, int x, int y, std::vector<std::uint8_t>& mask, int mw, int mh);

  std::string Faults(const Picture& pic, const PageMoment& m, const std::vector<int>& pick, const Rect* excluded,
                     int excludedCount, const std::vector<Ink>& inks, int* miss);

  std::string face_;
  WindowLayout layout_;
  std::map<int, std::unique_ptr<CAntiFont>> fonts_;
};

}  // namespace kvtest
