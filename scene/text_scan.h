// The one reader of message text markup, for the reveal, the layouts, the
// backlog and the page text a save keeps: `TokenAt` cuts a text into
// characters, numerals, escapes, speaker names and the page text's own
// marks, never past the text's end or its NUL. Every loop over a line or a
// page is a switch over these tokens. The writers of the page's own marks
// are here too, beside their reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/script_engine.h"
#include "framework/sjis.h"

namespace textscan {

inline constexpr std::size_t kLineMax = 65535;  // the line buffer's room
inline constexpr int kVoiceCueMax = 16;         // single-byte characters after "@c"

// The byte that opens and closes a mark of the page text's own: a control
// byte, never part of a double-byte character (no trail byte is below
// 0x40) and taken out of every line before it reaches the page, so that no
// script text can make or break a mark.
inline constexpr char kOwnMark = '\x1F';

enum class Tok {
  End,       // the text's end, its NUL or a lone escape byte at its end
  Char,      // one character (1 or 2 bytes)
  Numeral,   // "@0".."@9": an icon drawn as one character
  Break,     // "@n", "@N"
  PageEnd,   // "@f", "@F"
  Continue,  // "@i": the next line goes on on the same page without a click
  Stop,      // "@I": the interpreter's copy of the line ended there, without a continuation
  Cue,       // "@c" and its single-byte characters (the voice cue)
  Name,      // "[...]" where a speaker name may stand
  Escape,    // any other escape: passed over by every reader
  Record,    // own mark: a line's record ends here, with its voice
  Head,      // own mark: the record going on here began on an earlier page
  Wait,      // own mark: the line waits here on its full page
  Own,       // own mark of a kind this reader does not know: passed over
};

struct Token {
  Tok kind = Tok::End;
  std::size_t at = 0, end = 0;  // its bytes
  std::string_view arg;         // cue characters, name, voice, head, wait
  std::uint16_t code = 0;       // a double-byte character's code
  bool closed = true;           // a name's closing bracket was found
  bool lineEnd = false;         // a record after which the page's break follows
  int Bytes() const { return static_cast<int>(end - at); }
};

inline bool AtEnd(std::string_view s, std::size_t i) { return i >= s.size() || s[i] == '\0'; }
inline bool IsEscapeByte(char c) { return c == '@' || c == '\\'; }

// A character's length: a lead byte takes the next byte only when that is
// a trail byte (0x40 and above), so a stray lead byte never swallows a
// mark or the line's end.
inline std::size_t CharBytes(std::string_view s, std::size_t i) {
  if (AtEnd(s, i)) return 0;
  if (!sjis::IsLead(static_cast<unsigned char>(s[i])) || i + 1 >= s.size()) return 1;
  return static_cast<unsigned char>(s[i + 1]) >= 0x40 ? 2 : 1;
}

// The token at i. `nameHere`: a '[' here opens a speaker name (each reader
// says where a name may stand).
inline Token TokenAt(std::string_view s, std::size_t i, bool nameHere) {
  Token t;
  t.at = t.end = i;
  if (AtEnd(s, i)) return t;
  const char c = s[i];
  if (c == kOwnMark) {
    std::size_t j = i + 1;
    const char kind = AtEnd(s, j) ? '\0' : s[j++];
    const std::size_t from = j;
    while (j < s.size() && s[j] != kOwnMark) ++j;
    t.arg = s.substr(from, j - from);
    t.end = j < s.size() ? j + 1 : j;
    switch (kind) {
      case 'L':
      case 'E':
        t.kind = Tok::Record;
        t.lineEnd = kind == 'L';
        break;
      case 'H': t.kind = Tok::Head; break;
      case 'W': t.kind = Tok::Wait; break;
      default: t.kind = Tok::Own; break;
    }
    return t;
  }
  const std::size_t n = CharBytes(s, i);
  if (n == 1 && IsEscapeByte(c)) {
    if (AtEnd(s, i + 1)) return t;  // a lone escape byte ends the text
    const char e = s[i + 1];
    t.end = i + 2;
    if (e >= '0' && e <= '9') {
      t.kind = Tok::Numeral;
    } else if (e == 'N' || e == 'n') {
      t.kind = Tok::Break;
    } else if (e == 'F' || e == 'f') {
      t.kind = Tok::PageEnd;
    } else if (e == 'i') {
      t.kind = Tok::Continue;
    } else if (e == 'I') {
      t.kind = Tok::Stop;
    } else if (e == 'C' || e == 'c') {
      t.kind = Tok::Cue;
      std::size_t j = i + 2;
      while (!AtEnd(s, j) && j - (i + 2) < static_cast<std::size_t>(kVoiceCueMax) && CharBytes(s, j) == 1 &&
             s[j] != '[' && s[j] != kOwnMark && !IsEscapeByte(s[j]))
        ++j;
      t.arg = s.substr(i + 2, j - (i + 2));
      t.end = j;
    } else {
      t.kind = Tok::Escape;
    }
    return t;
  }
  if (n == 1 && c == '[' && nameHere) {
    t.kind = Tok::Name;
    std::size_t j = i + 1;
    t.closed = false;
    while (!AtEnd(s, j) && s[j] != kOwnMark) {
      const std::size_t m = CharBytes(s, j);
      if (m == 1 && s[j] == ']') {
        t.closed = true;
        break;
      }
      j += m;
    }
    t.arg = s.substr(i + 1, j - (i + 1));
    t.end = t.closed ? j + 1 : j;
    return t;
  }
  t.kind = Tok::Char;
  t.end = i + n;
  if (n == 2)
    t.code = static_cast<std::uint16_t>((static_cast<unsigned char>(s[i]) << 8) | static_cast<unsigned char>(s[i + 1]));
  return t;
}

// Whether a token is one of the page's own marks (nothing of which is
// ever drawn or counted).
inline bool IsOwnMark(const Token& t) {
  return t.kind == Tok::Record || t.kind == Tok::Head || t.kind == Tok::Wait || t.kind == Tok::Own;
}

// The next token at or after i that is not an own mark: what the layout
// sees after a character.
inline Token NextShownToken(std::string_view s, std::size_t i) {
  Token t = TokenAt(s, i, false);
  while (IsOwnMark(t) && t.end > t.at) t = TokenAt(s, t.end, false);
  return t;
}

// The speaker name a line starts with, or false.
inline bool LeadingName(std::string_view line, Token* name) {
  const Token t = TokenAt(line, 0, true);
  if (t.kind != Tok::Name) return false;
  if (name) *name = t;
  return true;
}

// The kind of a text's last token (own marks left out): what a backlog
// record ends with.
inline Tok LastTokenKind(std::string_view s) {
  Tok last = Tok::End;
  for (std::size_t i = 0;;) {
    const Token t = TokenAt(s, i, i == 0);
    if (t.kind == Tok::End) return last;
    if (!IsOwnMark(t)) last = t.kind;
    i = t.end;
  }
}

// The characters of a text that take reading time, counted as the
// interpreter counts a line's: double-byte characters and numerals; names,
// breaks, cues and marks take none. In a page a name may stand at each
// line's start, in a line only at its start.
inline std::uint32_t ReadingChars(std::string_view s, std::size_t from, bool page) {
  std::uint32_t chars = 0;
  bool nameHere = from == 0;
  for (std::size_t i = from;;) {
    const Token t = TokenAt(s, i, nameHere);
    if (t.kind == Tok::End) return chars;
    if (t.kind == Tok::Numeral || (t.kind == Tok::Char && t.Bytes() == 2)) ++chars;
    if (!IsOwnMark(t)) nameHere = page && (t.kind == Tok::Break || t.kind == Tok::Continue);
    i = t.end;
  }
}

// The font knows its icons by "@" and the digit.
inline void IconOf(std::string_view s, const Token& t, char out[3]) {
  out[0] = '@';
  out[1] = s[t.at + 1];
  out[2] = '\0';
}

// Full-width punctuation that may stand one place past the line's end.
inline bool IsHanging(std::uint16_t c) { return (c >= 0x8141 && c <= 0x814F) || (c >= 0x8150 && c <= 0x817B && c % 2 == 0); }
// The opening brackets of the same row, which never end a line.
inline bool IsOpening(std::uint16_t c) { return c >= 0x8165 && c <= 0x8179 && c % 2 == 1; }
// Their closing forms, which may follow a hanging mark past the line's end.
inline bool IsClosing(std::uint16_t c) { return c >= 0x8166 && c <= 0x817A && c % 2 == 0; }

// --- the writers of the page text's markup

inline std::string NameMarkup(std::string_view name) { return "[" + std::string(name) + "]"; }
inline std::string BreakMarkup() { return "\\n"; }
inline std::string PageEndMarkup() { return "\\f"; }

inline std::string OwnMark(char kind, std::string_view payload) {
  std::string m(1, kOwnMark);
  m += kind;
  m += payload;
  m += kOwnMark;
  return m;
}
// A line's record ends: its voice (empty for none); `lineEnd`: the page's
// own break follows it (a line ended by "@f" or "@i" has none).
inline std::string RecordMark(std::string_view voice, bool lineEnd) { return OwnMark(lineEnd ? 'L' : 'E', voice); }
// The part of the line that an earlier page showed.
inline std::string HeadMark(std::string_view head) { return OwnMark('H', head); }
// The line waits on its full page: where its reveal goes on, and its voice.
inline std::string WaitMark(std::size_t cursor, std::string_view voice) {
  static const char kHex[] = "0123456789abcdef";
  std::string payload;
  for (int shift = 28; shift >= 0; shift -= 4) payload += kHex[(cursor >> shift) & 15];
  payload += voice;
  return OwnMark('W', payload);
}
// The cursor and voice of a wait mark's token; false when it is not one.
inline bool ReadWaitMark(const Token& t, std::size_t* cursor, std::string* voice) {
  if (t.kind != Tok::Wait || t.arg.size() < 8) return false;
  std::size_t v = 0;
  for (std::size_t k = 0; k < 8; ++k) {
    const char c = t.arg[k];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<std::size_t>(d);
  }
  *cursor = v;
  *voice = std::string(t.arg.substr(8));
  return true;
}

// A text with every byte of our marks taken out: what reaches the page
// from a script (a line, a name, a voice) can never make or break one.
inline std::string WithoutOwnMarks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s)
    if (c != kOwnMark) out += c;
  return out;
}

// A page kept by a save of an earlier version ends each voiced line with
// "\V" and the voice's name (up to 31 single-byte characters). That page
// without those marks, so that no name is drawn, and the last voice they
// named (empty when none).
inline constexpr std::size_t kOlderVoiceNameMax = 31;
inline std::string WithoutOlderVoiceMarks(std::string_view page, std::string* lastVoice) {
  std::string out;
  out.reserve(page.size());
  for (std::size_t i = 0;;) {
    const Token t = TokenAt(page, i, false);
    if (t.kind == Tok::End) return out;
    i = t.end;
    if (t.kind == Tok::Escape && page[t.at] == '\\' && page[t.at + 1] == 'V') {
      std::size_t j = i;
      while (!AtEnd(page, j) && j - i < kOlderVoiceNameMax && CharBytes(page, j) == 1 && !IsEscapeByte(page[j])) ++j;
      if (lastVoice) *lastVoice = std::string(page.substr(i, j - i));
      i = j;
      continue;
    }
    out.append(page, t.at, t.end - t.at);
  }
}

// Whether a line in the buffer is message text (it begins with a
// double-byte character, "@", "[" or a backslash), as the interpreter
// tells its line kinds.
inline bool IsMessageText(std::string_view line) {
  if (line.empty()) return false;
  const char c = line[0];
  return sjis::IsLead(static_cast<unsigned char>(c)) || c == '@' || c == '[' || c == '\\';
}

// The line buffer of the frame whose line is being revealed.
inline CScriptFrame& RevealFrame(CScriptEngine& eng) { return eng.DeepestFrame(); }

inline void AppendBounded(std::string& out, std::string_view s, std::size_t cap) {
  if (out.size() >= cap) return;
  out += sjis::CutBounded(s, cap - out.size());
}

}  // namespace textscan
