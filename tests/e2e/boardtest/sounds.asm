; Sound test program for Galaxy Wars' board (8080 instructions only, written with Z80
; mnemonics), run with "-board": silent until a coin is inserted (IN 1 b0, active-high), then
; it sets OUT 3 b0, the latch of the missile's sound, and keeps it set for ever. The bit display
; at line 100, byte 10 shows the value written to OUT 3 (one bit a pixel).

STACK:   equ 0x2400
V_SOUND: equ 0x2400 + 100 * 32 + 10

; z80asm's org moves the address counter only, so the gaps before the restart entry points
; are filled explicitly.
        org 0x0000
        jp start
        defs 0x0008 - 3
        ei                      ; RST 1, 0x0008
        ret
        defs 0x0010 - 0x000A
        ei                      ; RST 2, 0x0010
        ret

start:  ld sp,STACK
        xor a
        out (3),a
        ld (V_SOUND),a
        ei

wait:   in a,(1)                ; until a coin
        and 0x01
        jp z,wait

        ld a,0x01
        ld (V_SOUND),a
play:   out (3),a               ; the missile in flight, for ever
        jp play
