// The main window's menu (a resource) and its commands.
#pragma once
#include <cstdint>

inline constexpr int kMainMenu = 101;
enum : std::uint32_t {
  IDM_VERSION = 111,
  IDM_TITLE = 112,
  IDM_EXIT = 113,
  IDM_HOMEPAGE = 33001,
};
