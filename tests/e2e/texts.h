// What the program prints, byte for byte.
#pragma once

#include <string>

namespace e2e {

inline const std::string kBanner =
    "Kavrel v0.20 Win32\r\n"
    "  Grown from an earlier arcade emulator and the work of its author.\r\n"
    "  Z80 core written by the Kavrel developers\r\n"
    "  6502 core written by the Kavrel developers\r\n"
    "\r\n";

// Started without an X display.
inline const std::string kNoWindow =
    "Unable to open the game window: no graphics display is available (is DISPLAY set to a "
    "running X server?)\r\n";

}  // namespace e2e
