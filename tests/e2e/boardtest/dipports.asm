; Settings-port test program for the Space Invaders board (8080 instructions only, written
; with Z80 mnemonics). Over and over it reads input ports 0, 1 and 2, where the operator
; settings sit, and shows each as a bit display: bit i of a value fills columns 64+8i to 69+8i
; of its byte row with 0xFF (bit set) or 0x00 (bit clear).
;   byte row 24  port 0
;   byte row 22  port 1
;   byte row 20  port 2
; Interrupts stay disabled; the program needs none.

STACK:  equ 0x2400

        org 0x0000
start:  ld sp,STACK
        ld hl,0x2400            ; clear video memory
        ld bc,0x2000
clear:  ld (hl),0
        inc hl
        dec bc
        ld a,b
        or c
        jp nz,clear

main:   in a,(0)
        ld c,24
        call showbits
        in a,(1)
        ld c,22
        call showbits
        in a,(2)
        ld c,20
        call showbits
        jp main

include "screen.inc"
