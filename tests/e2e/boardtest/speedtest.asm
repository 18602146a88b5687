; Speed test program for the 8080 black-and-white board (8080 instructions only, written with
; Z80 mnemonics). The main loop counts its iterations in DE; at every RST 2 (vertical blank)
; the handler stores the count of the frame that has just ended, starts a new count, counts
; the frame and shows both numbers. Every path through the handlers takes the same number of
; cycles, so the count per frame follows from the frame's length and the cycle costs below
; (8080 data sheet states):
;
;   main loop            INX D 5, JMP 10                                   15 a pass
;   RST 1, all told      the RST 11, JMP 10, EI 4, RET 10                  35
;   RST 2, all told      the RST 11, JMP 10, the handler 6080              6101
;
; A frame of 33,536 cycles therefore holds (33536 - 35 - 6101) / 15 = 1826.7 passes.
;
; Screen layout (byte rows count from the bottom; bit i of a value fills columns 64+8i to
; 69+8i of its byte row with 0xFF when set, 0x00 when clear):
;   byte row 30  passes of the last frame, low byte     byte row 28  high byte
;   byte row 24  frames counted, low byte               byte row 22  high byte

STACK:   equ 0x2400
COUNT:   equ 0x2000          ; passes of the main loop in the last frame (word)
FRAMES:  equ 0x2002          ; RST 2 interrupts served (word)

        org 0x0000
        jp start
        defs 0x0008 - 3
        jp rst1                 ; RST 1, 0x0008
        defs 0x0010 - 0x000B
        jp rst2                 ; RST 2, 0x0010

rst1:   ei                      ; 4
        ret                     ; 10

rst2:   push af                 ; 11
        push bc                 ; 11
        push hl                 ; 11
        ex de,hl                ; 4    the passes of the frame that has ended
        ld (COUNT),hl           ; 16
        ld hl,(FRAMES)          ; 16
        inc hl                  ; 5
        ld (FRAMES),hl          ; 16
        ld a,(COUNT)            ; 13
        ld l,30                 ; 7
        call showbits           ; 1464, the call and the return included
        ld a,(COUNT+1)          ; 13
        ld l,28                 ; 7
        call showbits           ; 1464
        ld a,(FRAMES)           ; 13
        ld l,24                 ; 7
        call showbits           ; 1464
        ld a,(FRAMES+1)         ; 13
        ld l,22                 ; 7
        call showbits           ; 1464
        ld de,0                 ; 10   the next frame's count starts here
        pop hl                  ; 10
        pop bc                  ; 10
        pop af                  ; 10
        ei                      ; 4
        ret                     ; 10   the handler: 6080

start:  ld sp,STACK
        ld hl,0
        ld (COUNT),hl
        ld (FRAMES),hl
        ld hl,0x2400            ; clear video memory
        ld bc,0x2000
clear:  ld (hl),0
        inc hl
        dec bc
        ld a,b
        or c
        jp nz,clear
        ld de,0
        ei
loop:   inc de                  ; 5
        jp loop                 ; 10

; Shows A in byte row L from column 64, without a branch that depends on A. Changes A, BC, D,
; HL. 17 for the call, 29 before the loop, 8 x 176 in it, 10 for the return: 1464.
showbits:
        ld d,a                  ; 5
        ld h,0x2C               ; 7    HL = 0x2400 + 64 * 32 + L: column 64, byte row L
        ld bc,32                ; 10   the next column
        ld a,8                  ; 7
sb_bit: push af                 ; 11   bits left
        ld a,d                  ; 5
        rrca                    ; 4    the next bit, lowest first, into carry
        ld d,a                  ; 5
        sbc a,a                 ; 4    0xFF when it was set, else 0x00
        ld (hl),a               ; 7    six columns of it: 6 x (7 + 10)
        add hl,bc               ; 10
        ld (hl),a
        add hl,bc
        ld (hl),a
        add hl,bc
        ld (hl),a
        add hl,bc
        ld (hl),a
        add hl,bc
        ld (hl),a
        add hl,bc
        add hl,bc               ; 10   and two columns of gap
        add hl,bc               ; 10
        pop af                  ; 10
        dec a                   ; 5
        jp nz,sb_bit            ; 10
        ret                     ; 10
