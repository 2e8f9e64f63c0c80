// A recording stand-in for the scene, for the interpreter's tests and fuzz
// target.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene_interface.h"
#include "scene/wait_word.h"

namespace kvtest {

class FakeScene : public IScriptScene {
 public:
  std::uint32_t pending = 0;
  bool skipEnabled = true;
  int pauses = 0;
  std::uint32_t waitStart = 0, waitLength = 0;
  std::uint32_t deadlineChars = 0;
  std::int32_t windowCount = 0;
  std::int32_t currentWindow = -1;
  int windowsShown = 0, newTextLines = 0;
  std::vector<std::string> names;  // BeginTextLine
  std::vector<bool> named;
  std::string pageText;
  bool continued = false;
  std::vector<std::string> backlog;
  std::vector<std::vector<std::string>> choiceLists;
  std::vector<std::int32_t> fontSizes;
  std::int32_t advance = 22;

  // Where the double keeps the wait it begins.
  virtual void Wait(std::uint32_t s) { pending = s; }
  void SetSkipEnabled(bool on) override { skipEnabled = on; }
  // The scene waits for a click (the pause's own rule is the scene's).
  void BeginPause() override {
    ++pauses;
    Wait(PND_PAUSE);
  }
  void BeginTimedWait(std::uint32_t start, std::uint32_t length) override {
    waitStart = start;
    waitLength = length;
    Wait(PND_TIMER);
  }
  std::int32_t GetCurrentWindow() override { return currentWindow; }
  std::int32_t GetWindowCount() override { return windowCount; }
  void SelectWindow(std::int32_t index) override { currentWindow = index; }
  void NewTextLine() override { ++newTextLines; }
  // The line is recorded, and the script waits as for its reveal.
  bool BeginTextLine(std::string_view name, bool isNamed, std::uint32_t chars) override {
    if (currentWindow < 0) return false;
    names.emplace_back(name);
    named.push_back(isNamed);
    deadlineChars = chars;
    Wait(PND_TYPING);
    return true;
  }
  bool IsPageTextEmpty() override { return pageText.empty(); }
  void AppendEmptyLine() override { pageText += "\\n"; }
  void ClearPageText() override { pageText.clear(); }
  bool GetContinuedText() override { return continued; }
  void SetContinuedText(bool on) override { continued = on; }
  void AddBacklogLine(std::string_view t) override { backlog.emplace_back(t); }
  void ClearBacklog() override { backlog.clear(); }
  bool BeginChoices(const std::vector<std::string>& c) override {
    if (currentWindow < 0) return false;
    choiceLists.push_back(c);
    Wait(PND_SLCT);
    return true;
  }
  std::int32_t SetScreenFont(std::int32_t size) override {
    fontSizes.push_back(size);
    return advance;
  }
};

}  // namespace kvtest
