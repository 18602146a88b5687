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

}  // namespace e2e
