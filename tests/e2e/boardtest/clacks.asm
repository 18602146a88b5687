; Sound test program for Shuffleboard's board (8080 instructions only, written with Z80
; mnemonics), run with "-board": over and over it sets OUT 5 b3, b4 and b5 together, three
; pucks hitting at once, for about 0.2 s, and clears them for as long. Interrupts stay off.

STACK:   equ 0x2400

        org 0x0000
start:  ld sp,STACK
again:  ld a,0x38
        out (5),a               ; three clacks at once
        call pause
        xor a
        out (5),a
        call pause
        jp again

pause:  ld bc,0x4000            ; 16384 rounds of 24 cycles: about 0.2 s
round:  dec bc
        ld a,b
        or c
        jp nz,round
        ret
