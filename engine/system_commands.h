// The system commands (indexes from 128 on, arguments in the slots): the
// caption, the script mode, quitting, waits, the text font, the save, load
// and skip switches, the value commands that leave their result in "reg",
// and clearing the backlog.
#pragma once

#include <string>

class CScriptEngine;

void InstallSystemCommands(CScriptEngine& eng);

// The game has one caption (the engine's own title until the script's
// `title` names the game); the window shows it alone, or with the chapter
// title of `memo` after it. Every place that sets the window's text (the
// start, `title`, `memo`, a load, the return to the title) takes it from
// here.
std::string WindowCaption(const CScriptEngine& eng);
void ShowWindowCaption(const CScriptEngine& eng);
