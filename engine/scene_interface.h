// What the interpreter and its commands ask of the scene (its waits,
// message windows, page text, backlog, choices, the screen font and the
// engine's screens). The scene implements it; tests use
// a recording double. Every text is CP932.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class IScriptScene {
 public:
  virtual ~IScriptScene() = default;

  // --- waits and run mode
  // `skipenable` (on) and `skipdisable`.
  virtual void SetSkipEnabled(bool on) = 0;
  // `pause`: a wait for any click while the player reads at the text's
  // pace; nothing while skipping.
  virtual void BeginPause() = 0;
  // `wait`: the script waits `length` ms from the tick `start`.
  virtual void BeginTimedWait(std::uint32_t start, std::uint32_t length) = 0;

  // --- message windows
  virtual std::int32_t GetCurrentWindow() = 0;
  // Number of windows in the window table (indexes 0 .. count-1 exist).
  virtual std::int32_t GetWindowCount() = 0;
  // Makes `index` current; it takes over the previous current window's
  // shown state (none when there was no current window).
  virtual void SelectWindow(std::int32_t index) = 0;
  // The current window's text position moves to column 0 of the next text
  // line (back to the home position after its last line).
  virtual void NewTextLine() = 0;
  // A text line starts; the engine's line buffer holds it as the reveal
  // takes it. `name` is its speaker with the variables filled in, `named`
  // whether the line begins with a speaker name, `chars` the characters
  // counted for auto mode's deadline. The scene shows the window, records
  // the line in the backlog and the read marks, and waits while it is
  // revealed. False when there is no current window to show it in (told in
  // a box): nothing started.
  virtual bool BeginTextLine(std::string_view name, bool named, std::uint32_t chars) = 0;

  // --- page text, continued text and the backlog
  virtual bool IsPageTextEmpty() = 0;
  // An empty line of the novel mode: a break on the page, a record of its own.
  virtual void AppendEmptyLine() = 0;
  virtual void ClearPageText() = 0;
  virtual bool GetContinuedText() = 0;
  virtual void SetContinuedText(bool on) = 0;
  virtual void AddBacklogLine(std::string_view text) = 0;
  virtual void ClearBacklog() = 0;

  // --- choices: the list is shown in the current window and waited for;
  // skip mode ends there. False when there is no current window (told in a
  // box): nothing started.
  virtual bool BeginChoices(const std::vector<std::string>& choices) = 0;

  // --- text font: remakes the screen font at `size` and returns the
  // character advance it reports (the letter spacing).
  virtual std::int32_t SetScreenFont(std::int32_t size) = 0;

  // --- the engine's screens (the script's `backtitle` and `float`)
  // Back to the "TITLE" script at once, without a question.
  virtual void BackTitle() {}
  // Opens screen `which` (1 save, 2 load, 3 CG gallery, 4 scene replay,
  // 5 music room, 6 ending list, 7 quick save, 8 quick load, 9 settings,
  // 11 `text` opened by the desktop); other numbers do nothing.
  virtual void OpenScreen(std::int32_t /*which*/, std::string_view /*text*/) {}
};
