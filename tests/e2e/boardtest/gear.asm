; Own-board test program for 280-ZZZAP's board: upright monitor, the shift register on OUT 3
; (data), OUT 4 (amount) and IN 3, the steering wheel in IN 1, the pedal, the gear lever, the
; coin and the start button in IN 0.
HAS_SHIFT:       equ 1
SHIFT_DATA:      equ 3
SHIFT_AMOUNT:    equ 4
SHIFT_RESULT:    equ 3
HAS_REVERSED:    equ 0
HAS_MIRROR:      equ 0
POSITION_PORT:   equ 1
SWITCH_PORT:     equ 0
include "ownboard.inc"
