; Own-board state test program for Sea Wolf's board (upright monitor, the shift register on
; OUT 3 (data), OUT 4 (amount) and IN 3, the coin switch in IN 2 b0, active-high). It keeps a
; count of coins in memory above video memory (0x4400) and loads the shift register once at
; the start, with 0xB7 then 0x5A at amount 4, and again with the count at every coin. Over and
; over it writes into byte 10 of these lines of video memory (one bit a pixel):
;   line 100  the shift register's result
;   line 104  the count of coins
;   line 106  IN 2
; A state saved and loaded back must bring back the count and the shift register's bytes.

STACK:   equ 0x2400
PREV:    equ 0x2000             ; the coin bit at the last look
COUNT:   equ 0x4400
V_SHIFT: equ 0x2400 + 100 * 32 + 10
V_COUNT: equ 0x2400 + 104 * 32 + 10
V_SW:    equ 0x2400 + 106 * 32 + 10

        org 0x0000
        jp start
        defs 0x0008 - 3
        ei                      ; RST 1, 0x0008
        ret
        defs 0x0010 - 0x000A
        ei                      ; RST 2, 0x0010
        ret

start:  ld sp,STACK
        ld hl,0x2400            ; clear video memory
        ld bc,0x1C00
clear:  ld (hl),0
        inc hl
        dec bc
        ld a,b
        or c
        jp nz,clear
        xor a
        ld (PREV),a
        ld (COUNT),a
        ld a,4
        out (4),a
        ld a,0xB7
        out (3),a
        ld a,0x5A
        out (3),a
        ei

main:   in a,(3)
        ld (V_SHIFT),a
        ld a,(COUNT)
        ld (V_COUNT),a
        in a,(2)
        ld (V_SW),a
        and 0x01
        ld b,a
        ld a,(PREV)
        cp b
        jp z,main
        ld a,b
        ld (PREV),a
        or a
        jp z,main               ; the coin let go
        ld a,(COUNT)            ; a coin: count it and load the shift register with the count
        inc a
        ld (COUNT),a
        out (3),a
        jp main
