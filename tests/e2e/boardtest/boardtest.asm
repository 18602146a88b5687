; Board test program for the 8080 black-and-white board (8080 instructions only, written with
; Z80 mnemonics). It counts the two restart interrupts, draws a fixed pattern over every
; overlay zone, shows input ports 1, 2 and 4 live as bit patterns, counts presses of the
; one-player start button and coins in work RAM, draws a sprite through the shift register at
; amounts 0 to 7 and steps the sound port through its bits.
;
; Screen layout (byte rows count from the bottom; a byte row covers 8 screen rows):
;   byte row 0       every column 0xFF        (white / green / white overlay zones)
;   byte row 1       every column 0x55
;   byte rows 2-31   columns 0-3 and 252-255 0xFF (green, white, red and white zones)
;   bit displays: bit i of a value fills columns 64+8i to 69+8i of its byte row with 0xFF
;   (bit set) or 0x00 (bit clear):
;     byte row 30  RST 1 count, low byte      byte row 28  RST 2 count, low byte
;     byte row 22  port 1                     byte row 20  port 2
;     byte row 12  port 4                     byte row 10  presses of start 1
;     byte row 8   coins
;     byte row 4   the last value written to the sound port
;   byte rows 26/27: the sprite 0xB7 shifted by n = 0..7, columns 64+8n to 67+8n
;   (row 26 holds the low byte, row 27 the high byte of 0xB7 << n)

STACK:   equ 0x2400
CNT1:    equ 0x2000          ; RST 1 count (word)
CNT2:    equ 0x2002          ; RST 2 count (word)
PRESSES: equ 0x2004          ; presses of start 1
PREV1:   equ 0x2005          ; start 1 bit of port 1 at the last look
LOOPS:   equ 0x2006          ; main loop count (word)
SOUND:   equ 0x2008          ; sound step, 0 to 9
LOWB:    equ 0x2009          ; sprite bytes being drawn
HIGHB:   equ 0x200A
COINS:   equ 0x200B          ; coins inserted
PREVC:   equ 0x200C          ; coin bit of port 1 (1: a coin) at the last look
PORT1:   equ 0x200D          ; ports 1 and 4 as read in this loop
PORT4:   equ 0x200E
SPRITE:  equ 0xB7

; z80asm's org moves the address counter only, so the gaps before the restart entry points
; are filled explicitly.
        org 0x0000
        jp start
        defs 0x0008 - 3
        jp rst1                 ; RST 1, 0x0008
        defs 0x0010 - 0x000B
        jp rst2                 ; RST 2, 0x0010

rst1:   push af
        push hl
        ld hl,(CNT1)
        inc hl
        ld (CNT1),hl
        pop hl
        pop af
        ei
        ret

rst2:   push af
        push hl
        ld hl,(CNT2)
        inc hl
        ld (CNT2),hl
        pop hl
        pop af
        ei
        ret

start:  ld sp,STACK
        ld hl,0
        ld (CNT1),hl
        ld (CNT2),hl
        ld (LOOPS),hl
        xor a
        ld (PRESSES),a
        ld (PREV1),a
        ld (COINS),a
        ld (PREVC),a
        ld (SOUND),a
        out (3),a

        ld hl,0x2400            ; clear video memory
        ld bc,0x2000
clear:  ld (hl),0
        inc hl
        dec bc
        ld a,b
        or c
        jp nz,clear

        call pattern
        ld a,0x01               ; first sound step
        ld c,4
        call showbits
        ld a,0x01
        out (3),a
        ei

; Ports 1 and 4 are read once a loop each, shown, and counted from: start 1 is pressed, and a
; coin is in, while either port shows it.
main:   in a,(1)
        ld (PORT1),a
        ld c,22
        call showbits
        in a,(2)
        ld c,20
        call showbits
        in a,(4)
        ld (PORT4),a
        ld c,12
        call showbits

        ld a,(PORT4)            ; count presses of start 1 as they begin
        ld b,a
        ld a,(PORT1)
        or b
        and 0x04
        ld b,a
        ld a,(PREV1)
        cpl
        and b
        jp z,nopress
        ld a,(PRESSES)
        inc a
        ld (PRESSES),a
nopress:
        ld a,b
        ld (PREV1),a
        ld a,(PRESSES)
        ld c,10
        call showbits

        ld a,(PORT4)            ; count coins as they begin (bit 0 falls)
        ld b,a
        ld a,(PORT1)
        and b
        cpl
        and 0x01
        ld b,a
        ld a,(PREVC)
        cpl
        and b
        jp z,nocoin
        ld a,(COINS)
        inc a
        ld (COINS),a
nocoin:
        ld a,b
        ld (PREVC),a
        ld a,(COINS)
        ld c,8
        call showbits

        ld a,(CNT1)
        ld c,30
        call showbits
        ld a,(CNT2)
        ld c,28
        call showbits

        call sprites
        call sound
        jp main

include "screen.inc"

; The fixed pattern.
pattern:
        ld d,0
pat_row:
        ld a,d
        ld c,0
        call vaddr
        ld (hl),0xFF
        inc hl
        ld (hl),0x55
        inc d
        jp nz,pat_row

        ld d,0
bar:    ld a,d
        ld c,2
        call vaddr
        ld b,30
bar_byte:
        ld (hl),0xFF
        inc hl
        dec b
        jp nz,bar_byte
        inc d
        ld a,d
        cp 4
        jp nz,bar_next
        ld d,252
bar_next:
        ld a,d
        or a
        jp nz,bar
        ret

; The sprite through the shift register at amounts 0 to 7.
sprites:
        ld d,0
sp_amount:
        ld a,d
        out (2),a
        xor a
        out (4),a
        ld a,SPRITE
        out (4),a               ; window SPRITE:00
        in a,(3)
        ld (LOWB),a
        xor a
        out (4),a               ; window 00:SPRITE
        in a,(3)
        ld (HIGHB),a
        ld a,d                  ; column 64 + 8n
        rlca
        rlca
        rlca
        add a,64
        ld c,26
        call vaddr
        ld e,4
sp_col: ld a,(LOWB)
        ld (hl),a
        inc hl
        ld a,(HIGHB)
        ld (hl),a
        dec hl
        call nextcol
        dec e
        jp nz,sp_col
        inc d
        ld a,d
        cp 8
        jp nz,sp_amount
        ret

; Every 4096 loops, the next step of the sound port: 01 00 02 00 04 00 08 00 10 00.
sound:  ld hl,(LOOPS)
        inc hl
        ld (LOOPS),hl
        ld a,l
        or a
        ret nz
        ld a,h
        and 0x0F
        ret nz
        ld a,(SOUND)
        inc a
        cp 10
        jp c,snd_step
        xor a
snd_step:
        ld (SOUND),a
        ld e,a
        ld d,0
        ld hl,sndtab
        add hl,de
        ld a,(hl)
        out (3),a
        ld c,4
        call showbits
        ret

sndtab: defb 0x01, 0x00, 0x02, 0x00, 0x04, 0x00, 0x08, 0x00, 0x10, 0x00
