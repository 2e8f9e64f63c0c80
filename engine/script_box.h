// Script faults are shown in message boxes owned by the main window; the
// script then goes on. Each is also written to the standard error with the
// script's name and line: ScriptBox and ScriptWarning of
// framework/script_fault.h. Texts and captions are CP932.
#pragma once
#include <string>
#include <string_view>

#include "framework/script_fault.h"

// printf-style formatting of CP932 texts into a string of any length (no
// fixed buffer for script-supplied names).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
