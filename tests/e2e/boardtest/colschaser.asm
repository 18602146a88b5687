; Colour-memory test program for Space Chaser's board: colour byte (V & ~0x0060) + 0xA000,
; the coin in IN 1 b7.
LOW_MASK:  equ 0x9F
HIGH_ADD:  equ 0xA0
COIN_PORT: equ 1
COIN_MASK: equ 0x80
include "colours.inc"
