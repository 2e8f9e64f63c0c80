// The page oracle's work: the walk through the sample game's scripts, the
// rows laid by the rules of the guide and the pictures compared with the
// characters drawn by the font alone.
#include "tests/e2e/page_oracle.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "graphics/anti_font.h"
#include "platform/text.h"

namespace kvtest {

// Splits a UTF-8 string into one string per character, taking each piece's length from its lead
// byte: below 0x80 one byte, below 0xE0 two, below 0xF0 three, else four. For example, "aは" gives
// "a" and then the three bytes of "は". substr clamps at the end, so a cut-off last character comes
// out shorter.
std::vector<std::string> Utf8Chars(const std::string& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Reads a script into lines, dropping a trailing carriage return so that CRLF and LF files give
// the same lines. A file that cannot be opened gives an empty vector, because getline fails at
// once.
std::vector<std::string> ReadScriptLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Takes the text window's geometry from the "wnd(0,…)" lines of the demo's START.txt. Each kind of
// line sets one bit of found: kind 2 gives the position (1), kind 1 gives the size (2), kind 4
// gives the home point, gaps and row shape (4). ok is true only when all three were seen. A later
// line of the same kind overrides an earlier one.
WindowLayout ReadWindowLayout() {
  WindowLayout L;
  int found = 0;
  for (const std::string& l : ReadScriptLines(std::string(KIVZO_SOURCE_DIR) + "/demo/scripts/START.txt")) {
    // rfind with position 0 is a prefix test.
    if (l.rfind("wnd(0,", 0) != 0) continue;
    std::vector<int> a;
    // Drops "wnd(" and the line's last character, then splits on commas. "wnd(0,2,10,20)" gives a
    // = {0,2,10,20}, so x = 10 and y = 20. A quoted argument reads as 0 through atoi.
    std::stringstream in(l.substr(4, l.size() - 5));
    std::string item;
    while (std::getline(in, item, ',')) a.push_back(std::atoi(item.c_str()));
    if (a.size() >= 4 && a[1] == 2) L.x = a[2], L.y = a[3], found |= 1;
    if (a.size() >= 4 && a[1] == 1) L.w = a[2], L.h = a[3], found |= 2;
    if (a.size() >= 8 && a[1] == 4) {
      L.homeX = a[2], L.homeY = a[3], L.lineGap = a[4], L.charGap = a[5], L.rows = a[6], L.perRow = a[7];
      found |= 4;
    }
  }
  L.ok = found == 7;
  return L;
}

// Converts one UTF-8 character to CP932 and packs a two-byte result as lead << 8 | trail, so "lead
// 0x81, trail 0x50" becomes 0x8150. A one-byte result is that byte. An empty conversion gives 0,
// which none of the character tests below accept.
std::uint16_t Cp932Code(const std::string& utf8) {
  const std::string sj = pl::Utf8ToCp932(utf8);
  if (sj.empty()) return 0;
  return sj.size() == 2 ? static_cast<std::uint16_t>(static_cast<unsigned char>(sj[0]) << 8 |
                                                     static_cast<unsigned char>(sj[1]))
                        : static_cast<unsigned char>(sj[0]);
}

// True only for codes with lead byte 0x81. A trail in 0x41–0x4F always counts; a trail in
// 0x50–0x7B counts only when even, so 0x8150 is true and 0x8151 is false.
bool HangsPastTheEnd(const std::string& utf8) {
  const std::uint16_t c = Cp932Code(utf8);
  if (c >> 8 != 0x81) return false;
  const int t = c & 0xFF;
  return (t >= 0x41 && t <= 0x4F) || (t >= 0x50 && t <= 0x7B && t % 2 == 0);
}

// Even codes from 0x8166 to 0x817A. With OpensABracket's odd codes from 0x8165, each opening code
// is one below its closing one.
bool ClosesABracket(const std::string& utf8) {
  const std::uint16_t c = Cp932Code(utf8);
  return c >= 0x8166 && c <= 0x817A && c % 2 == 0;
}

bool OpensABracket(const std::string& utf8) {
  const std::uint16_t c = Cp932Code(utf8);
  return c >= 0x8165 && c <= 0x8179 && c % 2 == 1;
}

// Places each character of each text at a (row, column), wrapping at perRow. Row 0 is left free
// when the first text is named. A later named text starts one row further down, and every text
// ends with a step to the next row. When the rows run out with characters left, cutText and
// cutChar record where, and the outer loop stops. penRow is the first row after the laid text.
PageLayout LayPage(const std::vector<ScriptText>& page, const std::vector<int>& pick, const WindowLayout& L) {
  PageLayout out;
  out.firstRow = !page.empty() && page[0].named ? 1 : 0;
  int row = out.firstRow;
  for (std::size_t t = 0; t < page.size() && out.cutText == std::string::npos; ++t) {
    // A missing pick means alternative 0. ChoicesFit and AddText pass an empty pick for this
    // reason.
    const std::size_t alt = pick.size() > t ? static_cast<std::size_t>(pick[t]) : 0;
    const std::vector<std::string>& chars = page[t].alts[alt];
    out.at.emplace_back();
    if (t > 0 && page[t].named) ++row;
    int col = 0;
    // To the next row; false when the rows are used up with text to come.
    auto nextRow = [&](std::size_t from) {
      // The cut is taken only when characters remain. A line break that ends a text on the last
      // row still advances without cutting. Example with rows = 4: at row 3 with characters left,
      // nextRow records the cut and returns false.
      if (row + 1 >= L.rows && from < chars.size()) {
        out.cutText = t;
        out.cutChar = from;
        return false;
      }
      ++row, col = 0;
      return true;
    };
    for (std::size_t k = 0; k < chars.size(); ++k) {
      if (chars[k] == "\n") {
        // A line break takes no cell. The {-1, -1} placeholder keeps at's indices matching chars,
        // so Cells can skip it.
        out.at.back().push_back({-1, -1});
        if (!nextRow(k + 1)) break;
        continue;
      }
      out.at.back().push_back({row, col});
      ++col;
      // Stopping after the last character avoids a wrap with nothing to follow. The ++row below
      // then gives the text exactly the rows it used. With perRow 3 and "abcde": a, b, c on row 0,
      // d and e on row 1, penRow 2.
      if (k + 1 >= chars.size()) break;
      if (col >= L.perRow) {
        // A full row still takes one more character when the next is a line break, or a character
        // that HangsPastTheEnd at column perRow. At perRow + 1 it also takes a character that
        // ClosesABracket. So at most two characters run past the row's width.
        const bool keep = chars[k + 1] == "\n" || (col == L.perRow && HangsPastTheEnd(chars[k + 1])) ||
                          (col == L.perRow + 1 && ClosesABracket(chars[k + 1]));
        if (!keep && !nextRow(k + 1)) break;
      } else if (col == L.perRow - 1 && OpensABracket(chars[k + 1])) {
        if (!nextRow(k + 1)) break;
      }
    }
    ++row;
  }
  out.penRow = row;
  return out;
}

// The page is laid with alternative 0 for every text. The choice list must then fit in the rows
// left below penRow; Cells otherwise moves it to a page of its own.
bool ChoicesFit(const PageMoment& m, const WindowLayout& L) {
  int need = 0;
  for (const auto& c : m.choices) need += ChoiceRows(c, L);
  return LayPage(m.page, {}, L).penRow + need <= L.rows;
}

// Scans from the end, so the last named text gives the speaker. A page without a named text gives
// an empty string.
std::string PageSpeaker(const std::vector<ScriptText>& page) {
  for (auto t = page.rbegin(); t != page.rend(); ++t)
    if (t->named) return t->speaker;
  return {};
}

// Walks the sample's route from CH1's ENTRY label. Each choice or button set takes the next of
// picks, and every problem is added to errors as text rather than stopping the test. Picks left
// unused at the end are reported too.
RouteWalker WalkRoute(std::vector<int> picks, std::map<std::string, std::string> insert) {
  RouteWalker w;
  w.Load(std::string(KIVZO_SOURCE_DIR) + "/demo/scripts");
  w.picks = std::move(picks);
  w.insert = std::move(insert);
  w.Walk("CH1", "ENTRY");
  if (w.pickAt != w.picks.size()) w.errors += "picks left over\n";
  return w;
}

// Reads the six scripts by name; a missing file reads as empty. The window layout comes from
// ReadWindowLayout, which reads the source tree's START.txt and not folder.
void RouteWalker::Load(const std::string& folder) {
  for (const char* name : {"START", "TITLE", "CH1", "CH2", "CH3", "ENDING"})
    files[name] = ReadScriptLines(folder + "/" + name + ".txt");
  layout = ReadWindowLayout();
  if (!layout.ok) errors += "no window layout in START\n";
}

// A line is text when it starts with a speaker bracket, a backslash or "@" escape, or a byte of
// 0x80 or more.
bool RouteWalker::IsTextLine(const std::string& l) {
  if (l.empty()) return false;
  const unsigned char c = static_cast<unsigned char>(l[0]);
  return c == '[' || c == '\\' || c == '@' || c >= 0x80;
}

// Turns one (possibly joined) script line into a ScriptText with one alternative. Escapes are
// taken two characters at a time. "C" skips the ASCII run after it. "S" splices in a text from
// insert. "n" adds a line break character. "i" sets continued and stops. "f" stops quietly; any
// other escape stops with an error. A backslash or "@" as the last byte is kept as an ordinary
// character.
ScriptText RouteWalker::ParseText(const std::string& l, const std::string& file, std::size_t i0, bool* continued) {
  ScriptText t;
  t.where = file + ":" + std::to_string(i0 + 1);
  t.key = Key();
  t.line = static_cast<int>(i0 + 1);
  std::size_t i = 0;
  if (!l.empty() && l[0] == '[') {
    const std::size_t close = l.find(']');
    // A speaker written as "\s" or "\S" plus a name is looked up in insert, so "[\sname]" shows
    // whatever the last $name="…" line gave.
    t.speaker = l.substr(1, close - 1);
    // A name given by a text variable shows the variable's text.
    if (t.speaker.size() > 2 && t.speaker[0] == '\\' && (t.speaker[1] == 's' || t.speaker[1] == 'S')) {
      auto it = insert.find(t.speaker.substr(2));
      if (it == insert.end()) errors += t.where + ": no text for the name " + t.speaker + "\n";
      else t.speaker = it->second;
    }
    t.named = true;
    i = close + 1;
  }
  std::vector<std::string> chars;
  *continued = false;
  while (i < l.size()) {
    const char c = l[i];
    if ((c == '\\' || c == '@') && i + 1 < l.size()) {
      const char e = l[i + 1];
      i += 2;
      if (e == 'C' || e == 'c') {
        while (i < l.size() && static_cast<unsigned char>(l[i]) < 0x80 && l[i] != '[' && l[i] != '\\' && l[i] != '@') ++i;
      } else if (e == 'S' || e == 's') {
        std::string name;
        while (i < l.size() && (std::isalnum(static_cast<unsigned char>(l[i])) || l[i] == '_')) name += l[i++];
        auto it = insert.find(name);
        if (it == insert.end()) errors += t.where + ": no text for @s" + name + "\n";
        else for (const std::string& ch : Utf8Chars(it->second)) chars.push_back(ch);
      } else if (e == 'n' || e == 'N') {
        chars.push_back("\n");
      } else if (e == 'i' || e == 'I') {
        *continued = true;
        break;
      } else {
        if (e != 'f' && e != 'F') errors += t.where + ": an escape the oracle does not draw\n";
        break;
      }
      continue;
    }
    // At most four bytes are decoded, which is enough for one character, and only the first piece
    // is taken.
    const std::vector<std::string> one = Utf8Chars(l.substr(i, 4));
    chars.push_back(one[0]);
    i += one[0].size();
  }
  t.alts.push_back(chars);
  return t;
}

// Adds a text to the page being built. A fresh page starts when no row is left, or a named text
// would have no row under its own. It also starts when a named text follows a page whose first
// text is unnamed, since named pages reserve row 0. A text that overflows is split at the cut: the
// head is recorded as a mid-line moment, and the rest goes on to a fresh page, for up to 20
// pieces.
void RouteWalker::AddText(ScriptText t, const std::string& where) {
  if (!page.empty()) {
    const PageLayout now = LayPage(page, {}, layout);
    const bool noRoom = now.penRow >= layout.rows || (t.named && now.penRow + 1 >= layout.rows);
    if (noRoom || (t.named && !page[0].named)) page.clear();
  }
  t.id = nextId++;
  for (int guard = 0; guard < 20; ++guard) {
    page.push_back(t);
    const PageLayout laid = LayPage(page, {}, layout);
    if (laid.cutText == std::string::npos) return;
    // Only the newest text may be cut, and only when it has a single alternative; otherwise the
    // split would depend on which alternative shows.
    if (laid.cutText != page.size() - 1 || t.alts.size() > 1) {
      errors += where + ": a page the oracle cannot split\n";
      return;
    }
    ScriptText& head = page.back();
    const std::vector<std::string> all = head.alts[0];
    head.alts[0].assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(laid.cutChar));
    head.lineEnd = false;
    Moment(false, where);
    moments.back().midLine = true;
    // The rest: under the page's name (the line's own speaker, or the
    // page's for a line without a name), from the page's first row.
    ScriptText rest = t;
    rest.alts[0].assign(all.begin() + static_cast<std::ptrdiff_t>(laid.cutChar), all.end());
    // rest reads page[0] before the clear below, so it takes the name of the page it came from.
    rest.named = page[0].named;
    rest.speaker = page[0].named ? PageSpeaker(page) : std::string();
    rest.id = nextId++;
    page.clear();
    t = rest;
  }
  errors += where + ": a text that never fits\n";
}

// "%name" reads vars, where an unset name reads as 0 through map insertion. Anything else goes
// through atoi, so a non-number is 0. Reading %reg after "rand" is reported but still returns the
// stale value.
int RouteWalker::Value(const std::string& expr) {
  if (!expr.empty() && expr[0] == '%') {
    if (expr == "%reg" && !regKnown) errors += "the walker cannot know %reg here\n";
    return vars[expr.substr(1)];
  }
  return std::atoi(expr.c_str());
}

// Tries "==", then "!=", then "<", splitting at the first one found. "%idle==0" compares
// vars["idle"] with 0. A condition with none of these is reported and reads as false.
bool RouteWalker::Condition(const std::string& c) {
  for (const char* op : {"==", "!=", "<"}) {
    const std::size_t at = c.find(op);
    if (at == std::string::npos) continue;
    const int a = Value(c.substr(0, at)), b = Value(c.substr(at + std::string(op).size()));
    return op[0] == '=' ? a == b : op[0] == '!' ? a != b : a < b;
  }
  errors += "a condition the walker does not read: " + c + "\n";
  return false;
}

// Text between the first '(' and the last ')'; empty when either is missing. "fnt(24,0xFFFFFF)"
// gives "24,0xFFFFFF".
std::string RouteWalker::Operand(const std::string& l) {
  const std::size_t a = l.find('('), b = l.rfind(')');
  return a == std::string::npos || b == std::string::npos ? std::string() : l.substr(a + 1, b - a - 1);
}

// Drops the first character, the control sign, and stops at '('. "^wh(%idle==0)" gives "wh" and
// "^endw" gives "endw".
std::string RouteWalker::Word(const std::string& l) {
  if (l.empty()) return std::string();
  const std::size_t a = l.find('(');
  return l.substr(1, a == std::string::npos ? std::string::npos : a - 1);
}

// Scans the ^ lines from i, counting nested "if"s. It returns the index of the "endi" that closes
// the current level, or, with stopAtElse, an "else" or "elif" at that level, and stores that word
// in *at. With no match it returns f.size() and leaves *at unchanged.
std::size_t RouteWalker::SkipIf(const std::vector<std::string>& f, std::size_t i, bool stopAtElse, std::string* at) {
  int depth = 0;
  for (; i < f.size(); ++i) {
    if (f[i].empty() || f[i][0] != '^') continue;
    const std::string w = Word(f[i]);
    if (w == "if") ++depth;
    else if (w == "endi" && depth > 0) --depth;
    else if (depth == 0 && (w == "endi" || (stopAtElse && (w == "else" || w == "elif")))) {
      *at = w;
      return i;
    }
  }
  return i;
}

// Snapshots the page as it stands, along with the font size, fade hold and the counts of picks and
// marks used so far, so each moment can be matched to the route's progress.
void RouteWalker::Moment(bool pause, const std::string& where) {
  PageMoment m;
  m.page = page;
  m.fontSize = fontSize;
  m.pause = pause;
  m.where = where;
  m.picksBefore = pickAt;
  m.held = held;
  m.marksBefore = marks.size();
  moments.push_back(m);
}

// Runs the script line by line from a label, following branches, jumps and choices as the game
// would. It records moments and pages without drawing anything. The guard caps the walk at 100000
// steps. The walk ends at the end of a file, a backtitle or exit, or any line it cannot follow.
void RouteWalker::Walk(std::string file, const std::string& start) {
  std::size_t i = Find(file, start);
  label = start;
  curFile = file;
  local.clear();
  keyKnown = true;
  int guard = 0;
  while (++guard < 100000) {
    const std::vector<std::string>& f = files[file];
    if (i >= f.size()) return;
    const std::string& l = f[i];
    const std::string where = file + ":" + std::to_string(i + 1);
    // A new label ends the current local block.
    if (l.rfind("::", 0) == 0) label = l.substr(2), local.clear();
    // Blank lines and $ lines are passed to Mark here because they skip the Mark call below.
    if (l.empty() || l[0] == '$') Mark(i);
    // A text variable given a literal ($name="text"): what "@s" and a
    // speaker name "[\\sname]" show from here on.
    if (!l.empty() && l[0] == '$') {
      const std::size_t eq = l.find("=\"");
      if (eq != std::string::npos && l.size() >= eq + 3 && l.back() == '"')
        insert[l.substr(1, eq - 1)] = l.substr(eq + 2, l.size() - eq - 3);
    }
    if (l.empty() || l[0] == '#' || l[0] == ':' || l[0] == '$') {
      ++i;
      continue;
    }
    Mark(i);
    if (IsTextLine(l)) {
      // A physical line that begins with a two-byte character or "@" goes
      // on with the text line before it, after a line break.
      const std::size_t first = i;
      std::string joined = l;
      // Physical lines that start with a byte of 0x80 or more, or with "@", are joined with a "\n"
      // escape. ParseText then reads them as one text with line breaks.
      while (i + 1 < f.size() && !f[i + 1].empty() &&
             (static_cast<unsigned char>(f[i + 1][0]) >= 0x80 || f[i + 1][0] == '@'))
        joined += "\\n" + f[++i];
      bool continued = false;
      ScriptText t = ParseText(joined, file, first, &continued);
      if (continued) t.lineEnd = false;
      AddText(t, where);
      // A blank line after the text ends the page. The moment is taken first, so it still shows
      // the full page.
      const bool pageEnd = i + 1 < f.size() && f[i + 1].empty();
      // A text that goes on ("\i") takes no moment; the page is shown only once its line ends.
      if (!continued) Moment(false, where);
      if (pageEnd) page.clear();
      ++i;
      continue;
    }
    if (l[0] == '/') {  // a choice list: a moment, the pick, then a page of its own
      if (pickAt >= picks.size()) {
        errors += where + ": no pick left for the choice\n";
        return;
      }
      std::string list;
      // The list may span lines. Each '#' comment is cut off, and the first part holding "//" ends
      // it.
      for (; i < f.size(); ++i) {
        const std::string part = f[i].substr(0, f[i].find('#'));
        list += part;
        if (part.find("//") != std::string::npos) break;
      }
      ++i;
      std::vector<std::vector<std::string>> choices;
      std::string one;
      // Splits on '/', dropping blanks and tabs and skipping empty pieces. "/はい/いいえ//" gives the
      // two choices "はい" and "いいえ".
      for (std::size_t k = 0; k < list.size(); ++k) {
        if (list[k] == '/') {
          if (!one.empty()) choices.push_back(Utf8Chars(one));
          one.clear();
        } else if (list[k] != ' ' && list[k] != '\t') {
          one += list[k];
        }
      }
      // The moment with the list comes before the pick. The pick's value becomes %reg, and the
      // text after the choice starts on a fresh page.
      Moment(false, where);
      moments.back().choices = choices;
      marksAtPick.push_back(marks.size());
      vars["reg"] = picks[pickAt++];
      regKnown = true;
      page.clear();
      continue;
    }
    if (l[0] == '%') {
      const std::size_t eq = l.find('=');
      const std::string name = l.substr(1, eq - 1);
      // Names holding an arithmetic sign are compound assignments and are left unfollowed, so
      // their variables keep their last value.
      if (name.find_first_of("+-*/") == std::string::npos) {
        const std::string rhs = l.substr(eq + 1);
        // A copy of %reg after "rand" makes the variable unknown, which later makes Switch merge
        // its branches.
        if (rhs == "%reg" && !regKnown) vars.erase(name), unknown[name] = true;
        else {
          vars[name] = Value(rhs);
          unknown.erase(name);
        }
      }
      ++i;
      continue;
    }
    if (l[0] == '^') {
      const std::string w = Word(l), op = Operand(l);
      std::string at;
      if (w == "if") {
        keyKnown = true;
        local = "^if" + std::to_string(i + 1);
        if (Condition(op)) {
          ++i;
          continue;
        }
        // Each false branch: the next elif, else or endi.
        std::size_t j = i + 1;
        for (;;) {
          j = SkipIf(f, j, true, &at);
          if (j < f.size()) local = "^if" + std::to_string(j + 1);
          if (j >= f.size() || at == "endi" || at == "else") break;
          if (Condition(Operand(f[j]))) break;
          ++j;
        }
        i = j + 1;
        continue;
      }
      // Reaching "elif" or "else" while running means the taken branch is done, so the walk jumps
      // past the matching "endi".
      if (w == "elif" || w == "else") {  // the end of a branch taken
        i = SkipIf(f, i + 1, false, &at);
        keyKnown = true;
        local = "^if" + std::to_string(i + 1);
        ++i;
        continue;
      }
      if (w == "endi" || w == "ends") {
        keyKnown = true;
        local = (w == "endi" ? "^if" : "^sw") + std::to_string(i + 1);
        ++i;
        continue;
      }
      if (w == "endw") {
        ++i;
        continue;
      }
      if (w == "wh") {
        // The sample's loops hold no text; the block the last round ends
        // in is that of the body's last "endi" or "ends" at its top.
        int depth = 0;
        // The loop body is skipped in one pass. Only its top-level "endi" or "ends" lines set
        // local, so the last such line is the one that stays.
        for (++i; i < f.size() && !(depth == 0 && Word(f[i]) == "endw"); ++i) {
          if (IsTextLine(f[i])) errors += where + ": text inside a loop\n";
          const std::string inner = f[i].empty() || f[i][0] != '^' ? std::string() : Word(f[i]);
          if (inner == "if" || inner == "sw") ++depth;
          if (inner == "endi" || inner == "ends") {
            if (--depth == 0) local = (inner == "endi" ? "^if" : "^sw") + std::to_string(i + 1), keyKnown = true;
          }
        }
        Mark(i);
        ++i;
        continue;
      }
      if (w == "sw") {
        i = Switch(f, i, file, op);
        continue;
      }
      if (w == "case" || w == "df") {  // the end of a branch taken: after its "ends"
        while (i < f.size() && Word(f[i]) != "ends") ++i;
        ++i;
        continue;
      }
      if (w == "go") {
        const std::size_t dot = op.find('.');
        file = op.substr(0, dot);
        // "CH2.ENTRY" jumps to that label in CH2; a bare "CH2" jumps to its START label.
        label = dot == std::string::npos ? "START" : op.substr(dot + 1);
        i = Find(file, label);
        curFile = file;
        local.clear();
        keyKnown = true;
        // Find returns the line after the label, so i - 1 marks the label line itself.
        if (i > 0) Mark(i - 1);
        continue;
      }
      errors += where + ": a control word the walker does not follow\n";
      return;
    }
    // Commands.
    const std::string cmd = l.substr(0, l.find('('));
    const std::string op = Operand(l);
    if (cmd == "backtitle" || cmd == "exit") return;
    if (cmd == "cls") page.clear();
    if (cmd == "pause") Moment(true, where);
    // atoi stops at the first comma, so "fnt(24,0xFFFFFF,2,0x101018)" gives 24.
    if (cmd == "fnt") fontSize = std::atoi(op.c_str());
    if (cmd == "rand") regKnown = false;
    // A fade leaves the screen white or black until its counterpart; a
    // wait for it to end keeps it so, any other command clears it.
    if (cmd == "wout") held = 'w';
    else if (cmd == "bout") held = 'b';
    else if (cmd != "wait") held = 0;
    // A button set uses up a pick like a choice list, but takes no moment and keeps the page.
    if (cmd == "btnenable") {
      if (pickAt >= picks.size()) {
        errors += where + ": no pick left for the buttons\n";
        return;
      }
      marksAtPick.push_back(marks.size());
      vars["reg"] = picks[pickAt++];
      regKnown = true;
    }
    ++i;
  }
}

// With a known value, the walk goes on after the first "case" that matches, or after a "df" or
// "ends" met first in scan order. With an unknown value, every branch's text lines become
// alternatives of one ScriptText. They must share a speaker and not go on, and the pick is then
// left to CheckRows.
std::size_t RouteWalker::Switch(const std::vector<std::string>& f, std::size_t i, const std::string& file, const std::string& op) {
  const std::string name = op.substr(1);
  std::size_t j = i + 1;
  local = "^sw" + std::to_string(i + 1);
  if (!unknown.count(name)) {
    const int v = vars[name];
    for (; j < f.size(); ++j) {
      const std::string w = Word(f[j]);
      if (f[j].empty() || f[j][0] != '^') continue;
      if (w == "ends" || w == "df") return j + 1;
      if (w == "case" && std::atoi(Operand(f[j]).c_str()) == v) return j + 1;
    }
    return j;
  }
  // A value drawn at random: the block the walk goes on in is not known.
  keyKnown = false;
  ScriptText all;
  std::string lastWhere;
  bool pageEnd = false;
  for (; j < f.size() && Word(f[j]) != "ends"; ++j) {
    if (!IsTextLine(f[j])) continue;
    bool continued = false;
    lastWhere = file + ":" + std::to_string(j + 1);
    ScriptText t = ParseText(f[j], file, j, &continued);
    if (all.alts.empty()) all = t;
    else all.alts.push_back(t.alts[0]);
    if (t.speaker != all.speaker || continued) errors += lastWhere + ": branches the oracle cannot merge\n";
    // The page ends after the merged text if any branch's line is followed by a blank line.
    pageEnd = pageEnd || (j + 1 < f.size() && f[j + 1].empty());
  }
  // The branches' lines are read as the one that shows.
  AddText(all, lastWhere);
  Moment(false, lastWhere);
  if (pageEnd) page.clear();
  return j + 1;
}

// Returns the index after the "::name" line. A missing label is reported and returns f.size(), so
// the walk stops on its next step.
std::size_t RouteWalker::Find(const std::string& file, const std::string& name) {
  const std::vector<std::string>& f = files[file];
  for (std::size_t i = 0; i < f.size(); ++i)
    if (f[i] == "::" + name) return i + 1;
  errors += "no label " + file + "." + name + "\n";
  return f.size();
}

// Each named ink allows a tolerance of 6. Choice ink also accepts the grey used for choices. Any
// other ink accepts whatever TextColoured accepts.
bool PageOracle::HasInk(std::uint32_t p, Ink ink) {
  switch (ink) {
    case kTextInk: return NearColour(p, kText, 6);
    case kReadInk: return NearColour(p, kRead, 6);
    case kChoiceInk: return NearColour(p, kText, 6) || NearColour(p, kGreyChoice, 6);
    default: return TextColoured(p);
  }
}

// Lists each expected character's top-left on screen, with its CP932 code and ink. The column
// pitch is charGap plus the font's cell width; the row pitch is lineGap plus the font size. pick
// must hold an entry for every text of the page. Choice cells carry text index -1.
std::vector<PageOracle::Cell> PageOracle::Cells(const PageMoment& m, const std::vector<int>& pick, const std::vector<Ink>& inks, int* pitchX,
                          int* pitchY) {
  CAntiFont& f = Font(m.fontSize);
  *pitchX = layout_.charGap + f.CellWidth();
  *pitchY = layout_.lineGap + m.fontSize;
  auto at = [&](int row, int col) {
    return std::pair<int, int>{layout_.x + layout_.homeX + col * *pitchX, layout_.y + layout_.homeY + row * *pitchY};
  };
  std::vector<Cell> cells;
  const bool choiceList = !m.choices.empty();
  const bool ownPage = choiceList && !ChoicesFit(m, layout_);
  int choiceRow = 0;
  if (!ownPage) {
    const PageLayout laid = LayPage(m.page, pick, layout_);
    for (std::size_t t = 0; t < laid.at.size(); ++t) {
      const std::vector<std::string>& chars = m.page[t].alts[static_cast<std::size_t>(pick[t])];
      for (std::size_t k = 0; k < laid.at[t].size(); ++k) {
        if (laid.at[t][k].first < 0) continue;
        const auto [x, y] = at(laid.at[t][k].first, laid.at[t][k].second);
        cells.push_back({x, y, Cp932Code(chars[k]), inks[t], static_cast<int>(t)});
      }
    }
    choiceRow = laid.penRow;
  } else {
    // The list on a page of its own, from the page's first row: under
    // the plate when the rows under it hold the list, else from the
    // window's top row.
    int need = 0;
    for (const auto& c : m.choices) need += ChoiceRows(c, layout_);
    // A list on its own page starts under the plate row only when the first text is named and all
    // choice rows fit below it; otherwise it starts at row 0.
    choiceRow = !m.page.empty() && m.page[0].named && 1 + need <= layout_.rows ? 1 : 0;
  }
  if (choiceList) {
    for (const std::vector<std::string>& c : m.choices) {
      for (std::size_t k = 0; k < c.size(); ++k) {
        // Choices wrap every perRow characters, and each starts on a row of its own. With perRow
        // 10, a choice's 12th character lands one row down, in column 1.
        const int row = choiceRow + static_cast<int>(k) / layout_.perRow, col = static_cast<int>(k) % layout_.perRow;
        const auto [x, y] = at(row, col);
        cells.push_back({x, y, Cp932Code(c[k]), kChoiceInk, -1});
      }
      choiceRow += ChoiceRows(c, layout_);
    }
  }
  return cells;
}

// The alternative for each text is chosen greedily in page order: later texts stay at alternative
// 0 while an earlier one is tried, and a perfect match stops the search. The final call's text is
// the report; an empty string means the page matched.
std::string PageOracle::CheckRows(const Picture& pic, const PageMoment& m, const Rect* excluded, int excludedCount,
                        const std::vector<Ink>& inks) {
  // Each random text's alternatives: the one that fits best.
  std::vector<int> pick(m.page.size(), 0);
  for (std::size_t t = 0; t < m.page.size(); ++t) {
    if (m.page[t].alts.size() < 2) continue;
    int bestMiss = -1, best = 0;
    for (std::size_t a = 0; a < m.page[t].alts.size(); ++a) {
      pick[t] = static_cast<int>(a);
      int miss = 0;
      Faults(pic, m, pick, excluded, excludedCount, inks, &miss);
      if (bestMiss < 0 || miss < bestMiss) bestMiss = miss, best = static_cast<int>(a);
      if (miss == 0) break;
    }
    pick[t] = best;
  }
  int miss = 0;
  return Faults(pic, m, pick, excluded, excludedCount, inks, &miss);
}

// Compares the plate's ink with the speaker's name drawn alone. With no speaker the plate must
// hold no ink. Otherwise the name's first full-coverage pixel is aligned to the plate's top-left
// ink. The 49 offsets within 3 pixels are tried, and the best must differ nowhere.
std::string PageOracle::CheckPlate(const Picture& pic, const std::string& speaker, Rect plate, int fontSize) {
  if (pic.Empty()) return "no picture";
  int x0 = plate.x + plate.w, y0 = plate.y + plate.h, inkCount = 0;
  for (int y = plate.y; y < plate.y + plate.h; ++y)
    for (int x = plate.x; x < plate.x + plate.w; ++x)
      if (TextColoured(pic.At(x, y))) x0 = std::min(x0, x), y0 = std::min(y0, y), ++inkCount;
  if (speaker.empty()) return inkCount == 0 ? std::string() : "the plate holds a name (" + std::to_string(inkCount) + " pixels of ink) where none should be";
  if (inkCount == 0) return "the plate is empty, expected " + speaker;
  // The name drawn alone into a scratch picture; its first full pixel
  // laid on the plate's first ink.
  CAntiFont& f = Font(fontSize);
  // The name is drawn on one row of a 400 by 100 buffer. Characters past the buffer's right edge
  // are clipped away.
  const int sw = 400, sh = 100;
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(sw) * sh, 0);
  int pen = 0;
  for (const std::string& ch : Utf8Chars(speaker)) {
    Stamp(f, Cp932Code(ch), pen, 0, scratch, sw, sh);
    pen += layout_.charGap + f.CellWidth();
  }
  int sx0 = sw, sy0 = sh;
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x)
      if (scratch[static_cast<std::size_t>(y) * sw + x] == 255) sx0 = std::min(sx0, x), sy0 = std::min(sy0, y);
  // The plate's top-left ink may lie on a partly covered pixel of the
  // name: try the nearby placements.
  int bestBad = -1;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      const int ox = x0 - sx0 + dx, oy = y0 - sy0 + dy;
      int bad = 0;
      for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
          const int px = ox + x, py = oy + y;
          const std::uint8_t c = scratch[static_cast<std::size_t>(y) * sw + x];
          const bool inside = px >= plate.x && py >= plate.y && px < plate.x + plate.w && py < plate.y + plate.h;
          // Only full-coverage pixels of the name must show ink, so edge pixels may go either way.
          // Coverage 0 counts against stray plate ink.
          if (c == 255 && (!inside || !TextColoured(pic.At(px, py)))) ++bad;
        }
      // Ink of the plate where the name has no coverage.
      for (int y = plate.y; y < plate.y + plate.h; ++y)
        for (int x = plate.x; x < plate.x + plate.w; ++x) {
          if (!TextColoured(pic.At(x, y))) continue;
          const int sxx = x - ox, syy = y - oy;
          if (sxx < 0 || syy < 0 || sxx >= sw || syy >= sh || scratch[static_cast<std::size_t>(syy) * sw + sxx] == 0) ++bad;
        }
      if (bestBad < 0 || bad < bestBad) bestBad = bad;
    }
  return bestBad == 0 ? std::string() : "the plate does not show " + speaker + " (" + std::to_string(bestBad) + " pixels differ from the name drawn alone)";
}

// One font per size, built on first use in bold (weight 700) from face_. The map holds each
// unique_ptr, so the reference returned stays valid while the oracle lives.
CAntiFont& PageOracle::Font(int size) {
  std::unique_ptr<CAntiFont>& f = fonts_[size];
  if (!f) {
    f = std::make_unique<CAntiFont>();
    LogFontA lf = MakeLogFont(face_.c_str(), size, 700);
    f->SetFont(lf);
  }
  return *f;
}

// Max-blends the glyph's coverage into mask at (x, y), clipping to mw by mh. A code the font has
// no glyph for draws nothing.
void PageOracle::Stamp(CAntiFont& f, std::uint16_t code, int x, int y, std::vector<std::uint8_t>& mask, int mw, int mh) {
  GlyphCoverage g;
  if (!f.GetGlyph(code, &g)) return;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.stride; ++c) {
      const int px = x + c, py = y + r;
      if (px < 0 || py < 0 || px >= mw || py >= mh) continue;
      std::uint8_t& d = mask[static_cast<std::size_t>(py) * mw + px];
      d = std::max(d, g.bits[static_cast<std::size_t>(r) * g.stride + c]);
    }
}

// Scores a picture against the expected page. A character misses when any of its full-coverage
// pixels lacks the right ink. Stray ink counts once, plus once per 50 pixels: 2 misses and 120
// stray pixels give 2 + 1 + 2 = 5. An empty picture scores 1 << 20, so any real picture scores
// better.
std::string PageOracle::Faults(const Picture& pic, const PageMoment& m, const std::vector<int>& pick, const Rect* excluded,
                     int excludedCount, const std::vector<Ink>& inks, int* miss) {
  if (pic.Empty()) {
    *miss = 1 << 20;
    return "no picture";
  }
  int pitchX = 0, pitchY = 0;
  const std::vector<Cell> cells = Cells(m, pick, inks, &pitchX, &pitchY);
  CAntiFont& f = Font(m.fontSize);
  // The expected coverage over the whole screen.
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(kScreenW) * kScreenH, 0);
  std::string out;
  int missing = 0, firstMissing = -1;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    // Each cell is stamped alone so its full pixels are counted without overlap from neighbours.
    // The shared mask still gets the union.
    std::vector<std::uint8_t> one(mask.size(), 0);
    Stamp(f, cells[k].code, cells[k].x, cells[k].y, one, kScreenW, kScreenH);
    int full = 0, shown = 0;
    for (std::size_t p = 0; p < one.size(); ++p) {
      if (one[p] == 0) continue;
      mask[p] = std::max(mask[p], one[p]);
      if (one[p] != 255) continue;
      ++full;
      shown += HasInk(pic.px[p], cells[k].ink) ? 1 : 0;
    }
    if (shown < full) {
      ++missing;
      if (firstMissing < 0) firstMissing = static_cast<int>(k);
    }
  }
  // Text-coloured ink in the rows' area outside every expected glyph.
  const Rect area{layout_.x + layout_.homeX, layout_.y + layout_.homeY, layout_.perRow * pitchX + pitchX,
                  layout_.rows * pitchY};
  int stray = 0, strayX = -1, strayY = -1;
  for (int y = area.y; y < std::min(kScreenH, area.y + area.h); ++y)
    for (int x = area.x; x < std::min(kScreenW, area.x + area.w); ++x) {
      bool skip = false;
      for (int e = 0; e < excludedCount && !skip; ++e)
        skip = x >= excluded[e].x && y >= excluded[e].y && x < excluded[e].x + excluded[e].w && y < excluded[e].y + excluded[e].h;
      if (skip || mask[static_cast<std::size_t>(y) * kScreenW + x] != 0) continue;
      if (TextColoured(pic.At(x, y))) {
        if (stray == 0) strayX = x, strayY = y;
        ++stray;
      }
    }
  *miss = missing + (stray > 0 ? 1 + stray / 50 : 0);
  if (missing > 0) {
    const Cell& c = cells[static_cast<std::size_t>(firstMissing)];
    // The row and column are worked back from the cell's screen position through the same pitches.
    out += std::to_string(missing) + " of " + std::to_string(cells.size()) +
           " characters are not drawn in their cells (the first at row " +
           std::to_string((c.y - layout_.y - layout_.homeY) / pitchY) + ", column " +
           std::to_string((c.x - layout_.x - layout_.homeX) / pitchX) + ", in " + InkName(c.ink) + "); ";
  }
  if (stray > 0)
    out += std::to_string(stray) + " pixels of text ink outside the expected characters (the first at " +
           std::to_string(strayX) + "," + std::to_string(strayY) + ", row " +
           std::to_string((strayY - layout_.y - layout_.homeY) / pitchY) + "); ";
  return out;
}

// faceCp932 is the face name already in CP932, passed as is to MakeLogFont. The layout is read
// once, here.
PageOracle::PageOracle(const std::string& faceCp932) : face_(faceCp932) { layout_ = ReadWindowLayout(); }
PageOracle::~PageOracle() = default;

}  // namespace kvtest
