// The choice list of the current message window: its records laid out
// under the page's text, drawn with the highlighted choice in the text
// colour, hovered, glided to, chosen and kept for a save. Main thread only.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CScriptEngine;
class CObjectTables;
class CMessageText;
class ITextHost;
struct CTextWindow;

inline constexpr int kChoiceSlots = 15;
inline constexpr std::size_t kChoiceTextMax = 255;
inline constexpr std::uint32_t kGreyChoiceColor = 0xC0C0C0;

struct ChoiceRecord {
  std::int16_t m_nX = 0, m_nY = 0, m_nWidth = 0, m_nHeight = 0;  // relative to the window
  std::int32_t m_nWord0 = 0, m_nWord1 = 0;
  std::string m_strText;
};

class CChoiceList {
 public:
  CChoiceList(CMessageText& text, CScriptEngine& eng, CObjectTables& tables, ITextHost& host);

  void ShowChoices(const std::vector<std::string>& choices);
  void DrawChoices();
  void DrawChoice(std::int32_t newIndex, std::int32_t oldIndex);
  // Index of the choice under a screen point (bounds included), or -1.
  std::int32_t ChoiceAt(int x, int y);
  // The player chose: "reg" = index, the continued-text flag cleared and
  // the wait ended. False (nothing changed) for an index without a choice.
  bool ApplyChoice(std::int32_t index);
  void GlideCursorToChoice();
  void UpdateCursorGlide();
  // The choices of a loaded game, as they were saved (at most the slots
  // there are; texts cut to their limit on a character), none highlighted.
  // Nothing is drawn: the dissolve after the load shows them.
  void RestoreChoices(const std::vector<ChoiceRecord>& choices);
  std::int32_t ChoiceCount() const { return m_nChoiceCount; }
  std::int32_t Highlighted() const { return m_nHighlight; }
  const ChoiceRecord& Choice(int i) const { return m_Choices[static_cast<std::size_t>(i)]; }
  // Highlight style: the unhighlighted choices in grey.
  bool m_bChoiceHighlightStyle = true;

 private:
  CTextWindow* Current();
  void DrawOneChoice(CTextWindow& w, int i, std::uint32_t colour);

  CMessageText& m_Text;
  CScriptEngine& m_Eng;
  CObjectTables& m_Tables;
  ITextHost& m_Host;

  std::array<ChoiceRecord, kChoiceSlots> m_Choices{};
  std::int32_t m_nChoiceCount = 0;
  std::int32_t m_nHighlight = -1;
};
