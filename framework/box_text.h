// The text of a box about one named thing (a script, a label, a picture, a
// list, a sound, a file): the name comes first, between the brackets every
// such box uses, then what went wrong. CP932 in and out.
#pragma once
#include <string>
#include <string_view>

// "「 NAME 」" followed by `text`.
std::string NamedBoxText(std::string_view name, std::string_view text = {});
