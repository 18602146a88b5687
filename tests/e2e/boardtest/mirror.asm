; Own-board test program for Boot Hill's board: upright monitor, the shift register on OUT 2
; (data), OUT 1 (amount, b3 the mirror bit) and IN 3; IN 1 holds the right gunfighter's controls
; and his aim stick, a position read through a table of codes (b4-b6); IN 2 the coin and start
; switches (active-low).
HAS_SHIFT:       equ 1
SHIFT_DATA:      equ 2
SHIFT_AMOUNT:    equ 1
SHIFT_RESULT:    equ 3
HAS_REVERSED:    equ 0
HAS_MIRROR:      equ 1
MIRROR_AMOUNT:   equ 0x0C
POSITION_PORT:   equ 1
SWITCH_PORT:     equ 2
include "ownboard.inc"
