// The engine's side of the scene: what the interpreter asks of the scene
// (IScriptScene), answered from the page text and the parts of the scene
// that draw windows and text, and the input the main loop hands the scene.
#pragma once
#include <string>

#include "engine/scene_interface.h"
#include "platform/window.h"
#include "scene/pending.h"

class CKivBase;

class CSceneBridge : public IScriptScene {
 public:
  explicit CSceneBridge(CKivBase& engine) : m_Engine(engine) {}

  // IScriptScene
  void SetSkipEnabled(bool on) override;
  void BeginPause() override;
  void BeginTimedWait(std::uint32_t start, std::uint32_t length) override;
  std::int32_t GetCurrentWindow() override;
  std::int32_t GetWindowCount() override;
  void SelectWindow(std::int32_t index) override;
  void NewTextLine() override;
  bool BeginTextLine(std::string_view name, bool named, std::uint32_t chars) override;
  bool IsPageTextEmpty() override;
  void AppendEmptyLine() override;
  void ClearPageText() override;
  bool GetContinuedText() override;
  void SetContinuedText(bool on) override;
  void AddBacklogLine(std::string_view text) override;
  void ClearBacklog() override;
  bool BeginChoices(const std::vector<std::string>& choices) override;
  std::int32_t SetScreenFont(std::int32_t size) override;
  void BackTitle() override;
  void OpenScreen(std::int32_t which, std::string_view text) override;

  // The input of the waits, the backlog and the render tick, as the main
  // loop calls them.
  void OnLeftClick(int fromUser);
  void PressWindowButton();
  void OnRightClick();
  void OnKey(std::uint32_t bit);
  void OnWheel(std::uint32_t wheel);
  void OnMouseHover(pl::Window* hWnd);
  void RenderFrame();
  bool AnyWindowShown();


 private:
  CKivBase& m_Engine;
};
