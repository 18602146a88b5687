// The keys the games read, by the key codes of the keyboard the front end reports: the codes
// are Allegro 4's (the standalone program's keyboard), so a front end over another keyboard
// turns its keys into these. kKeyMax bounds them: a table of key states has kKeyMax entries.
#pragma once

// clang-format off
inline constexpr int kKeyA = 1;
inline constexpr int kKeyD = 4;
inline constexpr int kKeyF = 6;
inline constexpr int kKeyG = 7;
inline constexpr int kKeyH = 8;
inline constexpr int kKeyI = 9;
inline constexpr int kKeyJ = 10;
inline constexpr int kKeyK = 11;
inline constexpr int kKeyL = 12;
inline constexpr int kKeyO = 15;
inline constexpr int kKeyP = 16;
inline constexpr int kKeyQ = 17;
inline constexpr int kKeyR = 18;
inline constexpr int kKeyS = 19;
inline constexpr int kKeyT = 20;
inline constexpr int kKeyU = 21;
inline constexpr int kKeyW = 23;
inline constexpr int kKeyY = 25;
inline constexpr int kKey1 = 28;
inline constexpr int kKey2 = 29;
inline constexpr int kKey3 = 30;
inline constexpr int kKey4 = 31;
inline constexpr int kKey5 = 32;
inline constexpr int kKeyPad0 = 37;
inline constexpr int kKeyPad2 = 39;
inline constexpr int kKeyPad3 = 40;
inline constexpr int kKeyPad4 = 41;
inline constexpr int kKeyPad6 = 43;
inline constexpr int kKeyPad8 = 45;
inline constexpr int kKeyPad9 = 46;
inline constexpr int kKeyEscape = 59;
inline constexpr int kKeyEnter = 67;
inline constexpr int kKeyColon = 68;
inline constexpr int kKeySpace = 75;
inline constexpr int kKeyPageUp = 80;
inline constexpr int kKeyPageDown = 81;
inline constexpr int kKeyLeft = 82;
inline constexpr int kKeyRight = 83;
inline constexpr int kKeyUp = 84;
inline constexpr int kKeyDown = 85;
inline constexpr int kKeyPadDel = 90;
inline constexpr int kKeyLeftControl = 117;
inline constexpr int kKeyMax = 127;
// clang-format on
