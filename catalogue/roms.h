// ROM lists and the ROM loader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RomEntry {
    const char *filename;  // relative to roms/, "game/file"
    int32_t offset;        // machine-memory address of the file's first byte
    int32_t length;        // bytes to read
    uint8_t count;         // entries in the list; set in the first entry only
};

// Reads every entry of the list into RAM, each image from roms/ as a loose file, in any letter
// case, or from the game's zip archive (catalogue/files.h). 0 on success; -1 when a file cannot be
// found or read, or its archive is broken (after printing which one), or, without a word, when
// the program is asked to end meanwhile (machine/front_end.h).
int loadRoms(const RomEntry *list);

// The folders loadRoms looks in, in order ("roms" of the working directory unless a front end
// chooses others), and what it does with the line saying why a file failed (prints it unless a front
// end takes it).
extern std::vector<std::string> rom_folders;
extern void (*report_rom_failure)(const std::string &line);

extern const RomEntry aceRom[], pongRom[], pongdblsRom[], hockeytvRom[], seawolfRom[],
    gunfightRom[], tornbaseRom[], mazeRom[], boothillRom[], checkmatRom[], desertguRom[],
    dplayRom[], lagunarRom[], gmissileRom[], m4Rom[], clownsRom[], clowns1Rom[], einningsRom[],
    shuffleRom[], dogpatchRom[], spcenctrRom[], phantom2Rom[], bowlerRom[], zzzapRom[],
    blueshrkRom[], invad2ctRom[], invaddlxRom[], sitvRom[], sicvRom[], sisv2Rom[], sisvRom[],
    sinvzenRom[], spaceat2Rom[], spaceattRom[], earthinvRom[], sfeverbwRom[], spacefevRom[],
    helifireRom[], helifiraRom[], bandidoRom[], sheriffRom[], ballbombRom[], polarisRom[],
    polarisaRom[], schasrcvRom[], invadpt2Rom[], desterthRom[], grescueRom[], lrescueRom[],
    starwRom[], galxwarsRom[], galxwar2Rom[], galxwartRom[], sinvemagRom[], alieninvRom[],
    spcekingRom[], spcewarsRom[], spcewr3Rom[], invader1Rom[], jspecterRom[], jspectr2Rom[],
    cosmicmoRom[], superinvRom[], sstrangrRom[], sstrngr2Rom[], moonbaseRom[], spcewar1Rom[],
    rollingcRom[], solfightRom[], spacephRom[], invadersRom[], yosakdonRom[], lupin3Rom[],
    spckavrelRom[], ozmawarsRom[], ozmawar2Rom[], schaserRom[], kavrelRom[];
