// Script faults are shown in message boxes owned by the main window; the
// script then goes on. Each is also written to the standard error with the
// script's name and line (framework/script_fault.h). Texts and captions are
// CP932.
#pragma once
#include <string>
#include <string_view>

#include "framework/script_fault.h"

// An OK box owned by the main window, after its line on the standard error.
void ScriptBox(std::string_view textCp932, std::string_view captionCp932);
// The same for the faults the engine shows as warnings (ShowWarning).
void ScriptWarning(std::string_view textCp932);
// printf-style formatting of CP932 texts into a string of any length (no
// fixed buffer for script-supplied names).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
