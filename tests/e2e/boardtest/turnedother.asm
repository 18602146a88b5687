; Own-board test program for Bowling Alley's board: monitor turned the other way, the shift
; register on OUT 2 (data), OUT 1 (amount) and IN 1 (complemented), a trackball counter in IN 5.
HAS_SHIFT:       equ 1
SHIFT_DATA:      equ 2
SHIFT_AMOUNT:    equ 1
SHIFT_RESULT:    equ 1
HAS_REVERSED:    equ 0
HAS_MIRROR:      equ 0
POSITION_PORT:   equ 5
SWITCH_PORT:     equ 4
include "ownboard.inc"
