; Own-board test program for Galaxy Wars' board: turned monitor, no shift register, IN 0 fixed
; at 0x40 (shown in the position line), the player's switches in IN 1.
HAS_SHIFT:       equ 0
HAS_REVERSED:    equ 0
HAS_MIRROR:      equ 0
POSITION_PORT:   equ 0
SWITCH_PORT:     equ 1
include "ownboard.inc"
