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

; HL = the video address of column A, byte row C: 0x2400 + 32 * A + C.
vaddr:  ld l,a
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        ld a,l
        or c
        ld l,a
        ld a,h
        add a,0x24
        ld h,a
        ret

; HL = HL + 32 (the same byte row, next column). Keeps A.
nextcol:
        push af
        ld a,l
        add a,32
        ld l,a
        ld a,h
        adc a,0
        ld h,a
        pop af
        ret

; Shows A as eight blocks in byte row C, bit 0 leftmost from column 64.
showbits:
        push de
        push hl
        ld e,a
        ld d,64
sb_bit: ld a,e
        rrca
        ld e,a
        ld b,0
        jp nc,sb_put
        ld b,0xFF
sb_put: ld a,d
        call vaddr
        ld a,6
sb_col: ld (hl),b
        call nextcol
        dec a
        jp nz,sb_col
        ld a,d
        add a,8
        ld d,a
        cp 128
        jp nz,sb_bit
        pop hl
        pop de
        ret
