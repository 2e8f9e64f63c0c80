/*
 * Implements the interpreter's scene interface and the main loop's input hooks by forwarding each
 * call: page text, backlog and choices go to the engine's message text, window selection to its
 * object tables, waits and input to the scene's free functions of the same names, and the title
 * reset and screens to the engine itself.
 */
#include "app/scene_bridge.h"

#include "app/kiv_base.h"
#include "graphics/anti_font.h"
#include "graphics/virtual_screen.h"
#include "platform/text.h"
#include "scene/backlog_view.h"
#include "scene/compose.h"
#include "scene/render_tick.h"
#include "scene/wait_input.h"
#include "sound/sound_system.h"

// The global scope qualifier picks the scene's free function of the same name; without it the call
// would recurse into this member.
void CSceneBridge::SetSkipEnabled(bool on) { ::SetSkipEnabled(on); }
void CSceneBridge::BeginPause() { ::BeginPause(); }

void CSceneBridge::BeginTimedWait(std::uint32_t start, std::uint32_t length) { ::BeginTimedWait(start, length); }

std::int32_t CSceneBridge::GetCurrentWindow() { return m_Engine.Tables().CurrentIndex(); }
std::int32_t CSceneBridge::GetWindowCount() { return m_Engine.Tables().WindowCount(); }
void CSceneBridge::SelectWindow(std::int32_t index) { m_Engine.Tables().SelectWindow(index); }
void CSceneBridge::NewTextLine() { m_Engine.Text().NewTextLine(); }
bool CSceneBridge::BeginTextLine(std::string_view name, bool named, std::uint32_t chars) {
  return m_Engine.Text().BeginTextLine(name, named, chars);
}

bool CSceneBridge::IsPageTextEmpty() { return m_Engine.Text().IsPageTextEmpty(); }
void CSceneBridge::AppendEmptyLine() { m_Engine.Text().AppendEmptyLine(); }
void CSceneBridge::ClearPageText() { m_Engine.Text().ClearPageText(); }
bool CSceneBridge::GetContinuedText() { return m_Engine.Text().GetContinuedText(); }
void CSceneBridge::SetContinuedText(bool on) { m_Engine.Text().SetContinuedText(on); }
void CSceneBridge::AddBacklogLine(std::string_view text) { m_Engine.Text().AddBacklogLine(text); }
void CSceneBridge::ClearBacklog() { m_Engine.Text().ClearBacklog(); }
bool CSceneBridge::BeginChoices(const std::vector<std::string>& choices) {
  return m_Engine.Text().BeginChoices(choices);
}


std::int32_t CSceneBridge::SetScreenFont(std::int32_t size) {
  return MakeMessageFont(m_Engine.MessageFontFace(), size);
}

void CSceneBridge::OnLeftClick(int fromUser) { ::OnLeftClick(fromUser); }

// The input of the waits and of the backlog view (scene/wait_input.h,
// scene/backlog_view.h).
void CSceneBridge::PressWindowButton() { ::PressWindowButton(); }
void CSceneBridge::OnRightClick() { ::OnRightClick(); }
void CSceneBridge::OnKey(std::uint32_t bit) { ::OnKey(bit); }
// The wheel word is WM_MOUSEWHEEL's WPARAM: the turn is its signed high word.
void CSceneBridge::OnWheel(std::uint32_t wheel) {
  // For example a wheel word of 0xFF880000 gives a high word of 0xFF88, which reads as -120 once
  // cast to a signed 16-bit value.
  BacklogView().OnWheel(static_cast<std::int16_t>(static_cast<std::uint16_t>(wheel >> 16)));
}
void CSceneBridge::OnMouseHover(pl::Window* hWnd) { ::OnMouseHover(hWnd); }
void CSceneBridge::RenderFrame() { ::RenderFrame(); }
// Scans indices from 0 up to the table's window count, skipping null entries; with no windows it
// answers false.
bool CSceneBridge::AnyWindowShown() {
  CObjectTables& t = m_Engine.Tables();
  for (std::int32_t i = 0; i < t.WindowCount(); ++i) {
    if (CTextWindow* w = t.WindowAt(i); w && w->m_nState == kWindowShown) return true;
  }
  return false;
}

// Unlike the menu's title command this asks no question: the engine resets without the menu-only
// steps and then applies its mode.
void CSceneBridge::BackTitle() { m_Engine.BackTitle(); }

void CSceneBridge::OpenScreen(std::int32_t which, std::string_view text) { m_Engine.OpenScreen(which, text); }
