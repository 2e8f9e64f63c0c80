/*
 * Formats printf-style text in two passes, measuring the length first and then writing, so the
 * string fits text of any length.
 */
#include "engine/script_box.h"

#include <cstdarg>
#include <cstdio>
#include <vector>


std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so this copy feeds the writing pass.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, again);
    out.assign(buf.data(), static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}
