; Own-board test program for Sea Wolf's board: upright monitor, the shift register on OUT 3
; (data), OUT 4 (amount) and IN 3, its reversed result on IN 0, the periscope in IN 1.
HAS_SHIFT:       equ 1
SHIFT_DATA:      equ 3
SHIFT_AMOUNT:    equ 4
SHIFT_RESULT:    equ 3
HAS_REVERSED:    equ 1
REVERSED_RESULT: equ 0
HAS_MIRROR:      equ 0
POSITION_PORT:   equ 1
SWITCH_PORT:     equ 2
include "ownboard.inc"
