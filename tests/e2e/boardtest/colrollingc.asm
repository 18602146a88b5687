; Colour-memory test program for Rolling Crash's board: colour byte (V & ~0x00E0) | 0x8000,
; the coin in IN 1 b0.
LOW_MASK:  equ 0x1F
HIGH_ADD:  equ 0x80
COIN_PORT: equ 1
COIN_MASK: equ 0x01
include "colours.inc"
