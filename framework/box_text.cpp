/*
 * Builds a box message: the bracketed name, then the text.
 */
#include "framework/box_text.h"

#include "platform/text.h"

std::string NamedBoxText(std::string_view name, std::string_view text) {
  std::string out(SJ("「 "));
  out.append(name);
  out.append(SJ(" 」"));
  out.append(text);
  return out;
}
