// ROM loading and the ROM lists of the game table.
#include "catalogue/roms.h"

#include <algorithm>
#include <cstdio>

#include "drivers/8080bw/8080bw.h"
#include "catalogue/files.h"
#include "machine/front_end.h"

// Root folders, searched in this order for every file. loadRoms and list_games build their
// KeptFiles from it at each call, so a change takes effect at the next load or listing.
std::vector<std::string> rom_folders = {"roms"};
// Receives a complete line with its line end, so a replacement adds none; the default prints to
// stdout. loadRoms calls it without testing for null, so it must stay set.
void (*report_rom_failure)(const std::string &line) = [](const std::string &line) { fputs(line.c_str(), stdout); };

// Reads the images in list order and copies each into RAM at its offset as soon as it is read.
// Returns 0 when all were found, and -1 at the first failure or when the end is requested; images
// copied before that stay in RAM, so after -1 a game may be partly loaded.
int loadRoms(const RomEntry *list)
{
    // Each archive is opened once for the whole list. A request to end the program stops the
    // loading between two files, and inside an archive at its next read.
    KeptFiles roms(rom_folders, front_end.ending_requested);
    // Only the first entry carries the number of entries. Whoever adds or removes one must change
    // that number, and a new first entry must take it over.
    const int count = list[0].count;
    for (int i = 0; i < count; i++) {
        // KeptFiles asks for the end only while reading archives, so this test is what stops a
        // list of loose files.
        if (front_end.ending_requested())
            return -1;
        // An entry holds the path below a root, the offset in RAM, the most bytes to take from the
        // file, and the count, which matters only in the first entry.
        const RomEntry &e = list[i];
        // The image may be a loose file, in any letter case, or a member of the game's archive.
        const FileContents image = roms.read(e.filename, static_cast<size_t>(e.length));
        // No message here: the reading stopped because the end was asked for, not because of the
        // file.
        if (image.status == FileStatus::abandoned)
            return -1;
        // The message already names the archive and the problem, so only a line end is added.
        if (image.status == FileStatus::bad_archive) {
            report_rom_failure(image.message + "\r\n");
            return -1;
        }
        // Missing and unreadable files share one message, and either stops the whole load, even
        // when a later entry would have overwritten that image.
        if (image.status != FileStatus::found) {
            report_rom_failure("Unable to open '" + name_for_message(e.filename) + "'.\n");
            return -1;
        }
        // A short image fills only the start of its region; the rest keeps what was there.
        std::copy(image.bytes.begin(), image.bytes.end(), RAM + e.offset);
    }
    // A list with count 0 comes straight here and leaves RAM untouched.
    return 0;
}

// Each list is loaded exactly as listed: later entries overwrite earlier ones where they
// overlap, and some lists borrow files from other games' directories.

// The paddle games load nothing; their lists hold a single empty entry that nothing reads.
const RomEntry pongRom[] = {{nullptr, 0, 0, 0}};
// The count of 0 makes listing_line answer "built in" and keeps the loops over the entries from
// ever turning the null name into a string.
const RomEntry pongdblsRom[] = {{nullptr, 0, 0, 0}};
const RomEntry hockeytvRom[] = {{nullptr, 0, 0, 0}};

// Five images of 0x200 bytes lie back to back and fill 0x0000-0x09FF. The 5 in the first entry is
// the count that loadRoms and listing_line read.
const RomEntry aceRom[] = {
    {"ace/ace.a1", 0x0000, 0x200, 5},
    {"ace/ace.a2", 0x0200, 0x200, 0},
    {"ace/ace.a3", 0x0400, 0x200, 0},
    {"ace/ace.a4", 0x0600, 0x200, 0},
    {"ace/ace.a5", 0x0800, 0x200, 0},
};

// Four 0x400 images fill 0x0000-0x0FFF without a gap, so their order in the list does not affect
// the result.
const RomEntry seawolfRom[] = {
    {"seawolf/sw0041.h", 0x0000, 0x400, 4},
    {"seawolf/sw0042.g", 0x0400, 0x400, 0},
    {"seawolf/sw0043.f", 0x0800, 0x400, 0},
    {"seawolf/sw0044.e", 0x0C00, 0x400, 0},
};

// The offsets rise by 0x400 while up to 0x800 bytes are read, so here the order matters: whatever
// 7609h.bin holds past its first 0x400 bytes is overwritten from 0x0400 on by 7609g.bin, and so on
// down the list.
const RomEntry gunfightRom[] = {
    {"gunfight/7609h.bin", 0x0000, 0x800, 4},
    {"gunfight/7609g.bin", 0x0400, 0x800, 0},
    {"gunfight/7609f.bin", 0x0800, 0x800, 0},
    {"gunfight/7609e.bin", 0x0C00, 0x800, 0},
};

// Three 0x800 images end at 0x17FF; this list writes nothing above that.
const RomEntry tornbaseRom[] = {
    {"tornbase/tb.h", 0x0000, 0x800, 3},
    {"tornbase/tb.g", 0x0800, 0x800, 0},
    {"tornbase/tb.f", 0x1000, 0x800, 0},
};

// The images are named invaders.h and invaders.g but come from the maze folder or maze.zip, not
// from the invaders set.
const RomEntry mazeRom[] = {
    {"maze/invaders.h", 0x0000, 0x800, 2},
    {"maze/invaders.g", 0x0800, 0x800, 0},
};

// The first image starts at 0x0000 and the last ends at 0x1FFF: four times 0x800 bytes, a layout
// that many lists below repeat.
const RomEntry boothillRom[] = {
    {"boothill/romh.cpu", 0x0000, 0x800, 4},
    {"boothill/romg.cpu", 0x0800, 0x800, 0},
    {"boothill/romf.cpu", 0x1000, 0x800, 0},
    {"boothill/rome.cpu", 0x1800, 0x800, 0},
};

// Half-size images: four times 0x400 bytes reach only 0x0FFF.
const RomEntry checkmatRom[] = {
    {"checkmat/checkmat.h", 0x0000, 0x400, 4},
    {"checkmat/checkmat.g", 0x0400, 0x400, 0},
    {"checkmat/checkmat.f", 0x0800, 0x400, 0},
    {"checkmat/checkmat.e", 0x0C00, 0x400, 0},
};

const RomEntry desertguRom[] = {
    {"desertgu/desertgu.h", 0x0000, 0x800, 4},
    {"desertgu/desertgu.g", 0x0800, 0x800, 0},
    {"desertgu/desertgu.f", 0x1000, 0x800, 0},
    {"desertgu/desertgu.e", 0x1800, 0x800, 0},
};

const RomEntry dplayRom[] = {
    {"dplay/dplay.h", 0x0000, 0x800, 4},
    {"dplay/dplay.g", 0x0800, 0x800, 0},
    {"dplay/dplay.f", 0x1000, 0x800, 0},
    {"dplay/dplay.e", 0x1800, 0x800, 0},
};

const RomEntry lagunarRom[] = {
    {"lagunar/lagunar.h", 0x0000, 0x800, 4},
    {"lagunar/lagunar.g", 0x0800, 0x800, 0},
    {"lagunar/lagunar.f", 0x1000, 0x800, 0},
    {"lagunar/lagunar.e", 0x1800, 0x800, 0},
};

const RomEntry gmissileRom[] = {
    {"gmissile/gm_623.h", 0x0000, 0x800, 4},
    {"gmissile/gm_624.g", 0x0800, 0x800, 0},
    {"gmissile/gm_625.f", 0x1000, 0x800, 0},
    {"gmissile/gm_626.e", 0x1800, 0x800, 0},
};

const RomEntry m4Rom[] = {
    {"m4/m4.h", 0x0000, 0x800, 4},
    {"m4/m4.g", 0x0800, 0x800, 0},
    {"m4/m4.f", 0x1000, 0x800, 0},
    {"m4/m4.e", 0x1800, 0x800, 0},
};

// Six 0x400 images run from 0x0000 to 0x17FF, with the letters in the names falling from h to c as
// the addresses rise.
const RomEntry clownsRom[] = {
    {"clowns/h2.cpu", 0x0000, 0x400, 6},
    {"clowns/g2.cpu", 0x0400, 0x400, 0},
    {"clowns/f2.cpu", 0x0800, 0x400, 0},
    {"clowns/e2.cpu", 0x0C00, 0x400, 0},
    {"clowns/d2.cpu", 0x1000, 0x400, 0},
    {"clowns/c2.cpu", 0x1400, 0x400, 0},
};

// Same addresses and sizes as clownsRom, but every file comes from the clowns1 folder, so this
// game needs nothing from the clowns set.
const RomEntry clowns1Rom[] = {
    {"clowns1/clownsv1.h", 0x0000, 0x400, 6},
    {"clowns1/clownsv1.g", 0x0400, 0x400, 0},
    {"clowns1/clownsv1.f", 0x0800, 0x400, 0},
    {"clowns1/clownsv1.e", 0x0C00, 0x400, 0},
    {"clowns1/clownsv1.d", 0x1000, 0x400, 0},
    {"clowns1/clownsv1.c", 0x1400, 0x400, 0},
};

// The first four images fill 0x0000-0x1FFF; ei.b stands apart at 0x5000-0x57FF, and the space
// between is not written.
const RomEntry einningsRom[] = {
    {"einnings/ei.h", 0x0000, 0x800, 5},
    {"einnings/ei.g", 0x0800, 0x800, 0},
    {"einnings/ei.f", 0x1000, 0x800, 0},
    {"einnings/ei.e", 0x1800, 0x800, 0},
    {"einnings/ei.b", 0x5000, 0x800, 0},
};

const RomEntry shuffleRom[] = {
    {"shuffle/shuffle.h", 0x0000, 0x800, 4},
    {"shuffle/shuffle.g", 0x0800, 0x800, 0},
    {"shuffle/shuffle.f", 0x1000, 0x800, 0},
    {"shuffle/shuffle.e", 0x1800, 0x800, 0},
};

const RomEntry dogpatchRom[] = {
    {"dogpatch/dogpatch.h", 0x0000, 0x800, 4},
    {"dogpatch/dogpatch.g", 0x0800, 0x800, 0},
    {"dogpatch/dogpatch.f", 0x1000, 0x800, 0},
    {"dogpatch/dogpatch.e", 0x1800, 0x800, 0},
};

// 4m29 and 4m28 hold code the program jumps to at 0x4000-0x4FFF; work RAM is at 0x2000.
const RomEntry spcenctrRom[] = {
    {"spcenctr/4m33.cpu", 0x0000, 0x800, 8},
    {"spcenctr/4m32.cpu", 0x0800, 0x800, 0},
    {"spcenctr/4m31.cpu", 0x1000, 0x800, 0},
    {"spcenctr/4m30.cpu", 0x1800, 0x800, 0},
    {"spcenctr/4m29.cpu", 0x4000, 0x800, 0},
    {"spcenctr/4m28.cpu", 0x4800, 0x800, 0},
    {"spcenctr/4m27.cpu", 0x5000, 0x800, 0},
    {"spcenctr/4m26.cpu", 0x5800, 0x800, 0},
};

// pclouds is the fifth image and follows the other four directly, at 0x2000-0x27FF.
const RomEntry phantom2Rom[] = {
    {"phantom2/phantom2.h", 0x0000, 0x800, 5},
    {"phantom2/phantom2.g", 0x0800, 0x800, 0},
    {"phantom2/phantom2.f", 0x1000, 0x800, 0},
    {"phantom2/phantom2.e", 0x1800, 0x800, 0},
    {"phantom2/pclouds", 0x2000, 0x800, 0},
};

// d.cpu goes to 0x4000-0x47FF, leaving 0x2000-0x3FFF as it was, which includes the work RAM at
// 0x2000.
const RomEntry bowlerRom[] = {
    {"bowler/h.cpu", 0x0000, 0x800, 5},
    {"bowler/g.cpu", 0x0800, 0x800, 0},
    {"bowler/f.cpu", 0x1000, 0x800, 0},
    {"bowler/e.cpu", 0x1800, 0x800, 0},
    {"bowler/d.cpu", 0x4000, 0x800, 0},
};

// The folder, and so the archive, is named 280zzzap; the array cannot carry that name because an
// identifier may not begin with a digit.
const RomEntry zzzapRom[] = {
    {"280zzzap/zzzaph", 0x0000, 0x400, 6},
    {"280zzzap/zzzapg", 0x0400, 0x400, 0},
    {"280zzzap/zzzapf", 0x0800, 0x400, 0},
    {"280zzzap/zzzape", 0x0C00, 0x400, 0},
    {"280zzzap/zzzapd", 0x1000, 0x400, 0},
    {"280zzzap/zzzapc", 0x1400, 0x400, 0},
};

// Three images only, ending at 0x17FF.
const RomEntry blueshrkRom[] = {
    {"blueshrk/blueshrk.h", 0x0000, 0x800, 3},
    {"blueshrk/blueshrk.g", 0x0800, 0x800, 0},
    {"blueshrk/blueshrk.f", 0x1000, 0x800, 0},
};

// invad2ct.b and invad2ct.a are 2 KiB chips, read whole: the program runs on into their upper
// halves, and the game's own ROM check sums each whole chip.
const RomEntry invad2ctRom[] = {
    {"invad2ct/invad2ct.h", 0x0000, 0x800, 6},
    {"invad2ct/invad2ct.g", 0x0800, 0x800, 0},
    {"invad2ct/invad2ct.f", 0x1000, 0x800, 0},
    {"invad2ct/invad2ct.e", 0x1800, 0x800, 0},
    {"invad2ct/invad2ct.b", 0x5000, 0x800, 0},
    {"invad2ct/invad2ct.a", 0x5800, 0x800, 0},
};

// invdelux.e and invdelux.d are also loaded by invadpt2Rom, so renaming either here means changing
// that list too.
const RomEntry invaddlxRom[] = {
    {"invaddlx/invdelux.h", 0x0000, 0x800, 5},
    {"invaddlx/invdelux.g", 0x0800, 0x800, 0},
    {"invaddlx/invdelux.f", 0x1000, 0x800, 0},
    {"invaddlx/invdelux.e", 0x1800, 0x800, 0},
    {"invaddlx/invdelux.d", 0x4000, 0x800, 0},
};

// Two images go to 0x1800. invaders.e comes second, so a full 0x800 bytes of it leave nothing of
// tv04.m1, yet both files must be found or the load fails. Swapping the two entries would change
// which one the game runs.
const RomEntry sitvRom[] = {
    {"invaders/invaders.h", 0x0000, 0x800, 5},
    {"sitv/tv02.rp1", 0x0800, 0x800, 0},
    {"sitv/tv03.n1", 0x1000, 0x800, 0},
    {"sitv/tv04.m1", 0x1800, 0x800, 0},
    {"invaders/invaders.e", 0x1800, 0x800, 0},
};

// The last two images are 0x400 each and sit at 0x2000-0x27FF. sisvRom and sisv2Rom borrow both of
// them from this folder.
const RomEntry sicvRom[] = {
    {"sicv/Cv17.bin", 0x0000, 0x800, 6},
    {"sicv/Cv18.bin", 0x0800, 0x800, 0},
    {"sicv/Cv19.bin", 0x1000, 0x800, 0},
    {"sicv/Cv20.bin", 0x1800, 0x800, 0},
    {"sicv/cv01_1.bin", 0x2000, 0x400, 0},
    {"sicv/cv02_2.bin", 0x2400, 0x400, 0},
};

// Put together from four folders (sisv, sisv2, invaders and sicv), so with zipped sets four
// archives are opened. sv12 ends at 0x0BFF and invaders.f starts at 0x1000; the 0x400 bytes
// between keep what RAM held.
const RomEntry sisv2Rom[] = {
    {"sisv/sv0h.bin", 0x0000, 0x400, 8},
    {"sisv2/emag_si.b", 0x0400, 0x400, 0},
    {"sisv2/sv12", 0x0800, 0x400, 0},
    {"invaders/invaders.f", 0x1000, 0x800, 0},
    {"sisv2/sv13", 0x1800, 0x400, 0},
    {"sisv2/sv14", 0x1C00, 0x400, 0},
    {"sicv/cv01_1.bin", 0x2000, 0x400, 0},
    {"sicv/cv02_2.bin", 0x2400, 0x400, 0},
};

// Also drawn from four folders, here sisv, invaders, sitv and sicv. The pieces meet exactly: two
// of 0x400, three of 0x800 and two of 0x400 bytes cover 0x0000-0x27FF with no overlap.
const RomEntry sisvRom[] = {
    {"sisv/sv0h.bin", 0x0000, 0x400, 7},
    {"sisv/sv02.bin", 0x0400, 0x400, 0},
    {"invaders/invaders.g", 0x0800, 0x800, 0},
    {"invaders/invaders.f", 0x1000, 0x800, 0},
    {"sitv/tv04.m1", 0x1800, 0x800, 0},
    {"sicv/cv01_1.bin", 0x2000, 0x400, 0},
    {"sicv/cv02_2.bin", 0x2400, 0x400, 0},
};

// Eight 0x400 images cover the same 0x0000-0x1FFF that other sets fill with four of 0x800.
const RomEntry sinvzenRom[] = {
    {"sinvzen/1.bin", 0x0000, 0x400, 8},
    {"sinvzen/2.bin", 0x0400, 0x400, 0},
    {"sinvzen/3.bin", 0x0800, 0x400, 0},
    {"sinvzen/4.bin", 0x0C00, 0x400, 0},
    {"sinvzen/5.bin", 0x1000, 0x400, 0},
    {"sinvzen/6.bin", 0x1400, 0x400, 0},
    {"sinvzen/7.bin", 0x1800, 0x400, 0},
    {"sinvzen/8.bin", 0x1C00, 0x400, 0},
};

const RomEntry spaceat2Rom[] = {
    {"spaceat2/spaceatt.h", 0x0000, 0x800, 4},
    {"spaceat2/spaceatt.g", 0x0800, 0x800, 0},
    {"spaceat2/spaceatt.f", 0x1000, 0x800, 0},
    {"spaceat2/spaceatt.e", 0x1800, 0x800, 0},
};

// The offsets jump from 0x0800 to 0x1400: f ends at 0x0BFF, so 0x0C00-0x13FF is not written by
// this list.
const RomEntry spaceattRom[] = {
    {"spaceatt/h", 0x0000, 0x400, 6},
    {"spaceatt/sv02.bin", 0x0400, 0x400, 0},
    {"spaceatt/f", 0x0800, 0x400, 0},
    {"spaceatt/c", 0x1400, 0x400, 0},
    {"spaceatt/b", 0x1800, 0x400, 0},
    {"spaceatt/a", 0x1C00, 0x400, 0},
};

// The two borrowed 0x400 images come last and together cover 0x1800-0x1FFF, the whole region of
// Earthinv.e. They must stay after it, or Earthinv.e would overwrite them.
const RomEntry earthinvRom[] = {
    {"earthinv/Earthinv.h", 0x0000, 0x800, 6},
    {"earthinv/Earthinv.g", 0x0800, 0x800, 0},
    {"earthinv/Earthinv.f", 0x1000, 0x800, 0},
    {"earthinv/Earthinv.e", 0x1800, 0x800, 0},
    {"invadpt2/04", 0x1800, 0x400, 0},
    {"invaddlx/05", 0x1C00, 0x400, 0},
};

// ss3.ic2 is the ninth image and lands at 0x2000-0x23FF, right above the eight that end at 0x1FFF.
const RomEntry sfeverbwRom[] = {
    {"sfeverbw/spacefev.f1", 0x0000, 0x400, 9},
    {"sfeverbw/spacefev.f2", 0x0400, 0x400, 0},
    {"sfeverbw/spacefev.g1", 0x0800, 0x400, 0},
    {"sfeverbw/spacefev.g2", 0x0C00, 0x400, 0},
    {"sfeverbw/spacefev.h1", 0x1000, 0x400, 0},
    {"sfeverbw/spacefev.h2", 0x1400, 0x400, 0},
    {"sfeverbw/spacefev.i1", 0x1800, 0x400, 0},
    {"sfeverbw/spacefev.i2", 0x1C00, 0x400, 0},
    {"sfeverbw/ss3.ic2", 0x2000, 0x400, 0},
};

// f5.bpr is far smaller than the rest: at most 0x20 bytes are taken, for 0x3000-0x301F, and a
// longer loose file would be cut there.
const RomEntry spacefevRom[] = {
    {"spacefev/f1.bin", 0x0000, 0x400, 9},
    {"spacefev/f2.bin", 0x0400, 0x400, 0},
    {"spacefev/g1.bin", 0x0800, 0x400, 0},
    {"spacefev/g2.bin", 0x0C00, 0x400, 0},
    {"spacefev/h1.bin", 0x1000, 0x400, 0},
    {"spacefev/h2.bin", 0x1400, 0x400, 0},
    {"spacefev/i1.bin", 0x1800, 0x400, 0},
    {"spacefev/ss3.ic2", 0x2000, 0x400, 0},
    {"spacefev/f5.bpr", 0x3000, 0x20, 0},
};

// Ten images run without a gap to 0x27FF, and tub.snd follows apart from them at 0x3000-0x33FF.
const RomEntry helifireRom[] = {
    {"helifire/tub.f1b", 0x0000, 0x400, 11},
    {"helifire/tub.f2b", 0x0400, 0x400, 0},
    {"helifire/tub.g1b", 0x0800, 0x400, 0},
    {"helifire/tub.g2b", 0x0C00, 0x400, 0},
    {"helifire/tub.h1b", 0x1000, 0x400, 0},
    {"helifire/tub.h2b", 0x1400, 0x400, 0},
    {"helifire/tub.i1b", 0x1800, 0x400, 0},
    {"helifire/tub.i2b", 0x1C00, 0x400, 0},
    {"helifire/tub.j1b", 0x2000, 0x400, 0},
    {"helifire/tub.j2b", 0x2400, 0x400, 0},
    {"helifire/tub.snd", 0x3000, 0x400, 0},
};

// Uses the first ten addresses of helifireRom and has no image at 0x3000. Files that share a name
// with that set, such as tub.g1b, are still looked for under helifira, so this folder needs its
// own copies.
const RomEntry helifiraRom[] = {
    {"helifira/f1a.bin", 0x0000, 0x400, 10},
    {"helifira/f2a.bin", 0x0400, 0x400, 0},
    {"helifira/tub.g1b", 0x0800, 0x400, 0},
    {"helifira/g2a.bin", 0x0C00, 0x400, 0},
    {"helifira/h1a.bin", 0x1000, 0x400, 0},
    {"helifira/tub.h2b", 0x1400, 0x400, 0},
    {"helifira/tub.i1b", 0x1800, 0x400, 0},
    {"helifira/i2a.bin", 0x1C00, 0x400, 0},
    {"helifira/tub.j1b", 0x2000, 0x400, 0},
    {"helifira/tub.j2b", 0x2400, 0x400, 0},
};

// The eleven entries have the same offsets and lengths as helifireRom: ten up to 0x27FF, then
// basnd.u2 at 0x3000.
const RomEntry bandidoRom[] = {
    {"bandido/baf1-3", 0x0000, 0x400, 11},
    {"bandido/f2", 0x0400, 0x400, 0},
    {"bandido/g1", 0x0800, 0x400, 0},
    {"bandido/g2", 0x0C00, 0x400, 0},
    {"bandido/bah1-1", 0x1000, 0x400, 0},
    {"bandido/h2", 0x1400, 0x400, 0},
    {"bandido/i1", 0x1800, 0x400, 0},
    {"bandido/i2", 0x1C00, 0x400, 0},
    {"bandido/j1", 0x2000, 0x400, 0},
    {"bandido/baj2-2", 0x2400, 0x400, 0},
    {"bandido/basnd.u2", 0x3000, 0x400, 0},
};

// Nine images end at 0x23FF, one fewer than in bandidoRom. basnd.u2 has the same name as that
// set's file but is read from the sheriff folder.
const RomEntry sheriffRom[] = {
    {"sheriff/f1", 0x0000, 0x400, 10},
    {"sheriff/f2", 0x0400, 0x400, 0},
    {"sheriff/g1", 0x0800, 0x400, 0},
    {"sheriff/g2", 0x0C00, 0x400, 0},
    {"sheriff/h1", 0x1000, 0x400, 0},
    {"sheriff/h2", 0x1400, 0x400, 0},
    {"sheriff/i1", 0x1800, 0x400, 0},
    {"sheriff/i2", 0x1C00, 0x400, 0},
    {"sheriff/j1", 0x2000, 0x400, 0},
    {"sheriff/basnd.u2", 0x3000, 0x400, 0},
};

// tn06 and tn07 are 0x400 each and share 0x5000-0x57FF; tn05 ends at 0x47FF, so 0x4800-0x4FFF is
// left alone.
const RomEntry ballbombRom[] = {
    {"ballbomb/tn01", 0x0000, 0x800, 7},
    {"ballbomb/tn02", 0x0800, 0x800, 0},
    {"ballbomb/tn03", 0x1000, 0x800, 0},
    {"ballbomb/tn04", 0x1800, 0x800, 0},
    {"ballbomb/tn05", 0x4000, 0x800, 0},
    {"ballbomb/tn06", 0x5000, 0x400, 0},
    {"ballbomb/tn07", 0x5400, 0x400, 0},
};

// The offset decides the place, not the number in the name: ps-09 goes to 0x0800 and ps-08 to
// 0x1000. mb7052.2c gives at most 0x100 bytes, for 0x5000-0x50FF.
const RomEntry polarisRom[] = {
    {"polaris/ps-01", 0x0000, 0x800, 7},
    {"polaris/ps-09", 0x0800, 0x800, 0},
    {"polaris/ps-08", 0x1000, 0x800, 0},
    {"polaris/ps-04", 0x1800, 0x800, 0},
    {"polaris/ps-05", 0x4000, 0x800, 0},
    {"polaris/ps-10", 0x4800, 0x800, 0},
    {"polaris/mb7052.2c", 0x5000, 0x100, 0},
};

// Same offsets as polarisRom, but the last image may fill 0x5000-0x57FF instead of 0x100 bytes.
// The files with names known from that set are read from the polarisa folder.
const RomEntry polarisaRom[] = {
    {"polarisa/ps01-1", 0x0000, 0x800, 7},
    {"polarisa/ps-09", 0x0800, 0x800, 0},
    {"polarisa/ps03-1", 0x1000, 0x800, 0},
    {"polarisa/ps-04", 0x1800, 0x800, 0},
    {"polarisa/ps-05", 0x4000, 0x800, 0},
    {"polarisa/ps-10", 0x4800, 0x800, 0},
    {"polarisa/ps26", 0x5000, 0x800, 0},
};

// Images 1 to 8 fill 0x0000-0x1FFF, 9 and 10 fill 0x4000-0x47FF, and cv01 goes to 0x5000-0x53FF.
const RomEntry schasrcvRom[] = {
    {"schasrcv/1", 0x0000, 0x400, 11},
    {"schasrcv/2", 0x0400, 0x400, 0},
    {"schasrcv/3", 0x0800, 0x400, 0},
    {"schasrcv/4", 0x0C00, 0x400, 0},
    {"schasrcv/5", 0x1000, 0x400, 0},
    {"schasrcv/6", 0x1400, 0x400, 0},
    {"schasrcv/7", 0x1800, 0x400, 0},
    {"schasrcv/8", 0x1C00, 0x400, 0},
    {"schasrcv/9", 0x4000, 0x400, 0},
    {"schasrcv/10", 0x4400, 0x400, 0},
    {"schasrcv/cv01", 0x5000, 0x400, 0},
};

// The two invaddlx images come last and replace what this set loaded before: invdelux.e covers
// pv.04 at 0x1800, and invdelux.d covers pv.05 at 0x4000 and 0x400 bytes more. The pv files are
// still required, as loadRoms stops at the first one it cannot find.
const RomEntry invadpt2Rom[] = {
    {"invadpt2/pv.01", 0x0000, 0x800, 7},
    {"invadpt2/pv.02", 0x0800, 0x800, 0},
    {"invadpt2/pv.03", 0x1000, 0x800, 0},
    {"invadpt2/pv.04", 0x1800, 0x800, 0},
    {"invadpt2/pv.05", 0x4000, 0x400, 0},
    {"invaddlx/invdelux.e", 0x1800, 0x800, 0},
    {"invaddlx/invdelux.d", 0x4000, 0x800, 0},
};

const RomEntry desterthRom[] = {
    {"desterth/36_h.bin", 0x0000, 0x800, 7},
    {"desterth/35_g.bin", 0x0800, 0x800, 0},
    {"desterth/34_f.bin", 0x1000, 0x800, 0},
    {"desterth/33_e.bin", 0x1800, 0x800, 0},
    {"desterth/32_d.bin", 0x0000, 0x800, 0},
    {"desterth/31_c.bin", 0x0800, 0x800, 0},
    {"desterth/42_b.bin", 0x1000, 0x800, 0},
};

// One file is loaded twice, at 0x5000 and 0x5400, so the second copy overwrites whatever the first
// put above 0x53FF. listing_line counts it once: these 8 entries are 7 distinct files.
const RomEntry grescueRom[] = {
    {"grescue/lrescue.1", 0x0000, 0x800, 8},
    {"grescue/lrescue.2", 0x0800, 0x800, 0},
    {"grescue/lrescue.3", 0x1000, 0x800, 0},
    {"grescue/lrescue.4", 0x1800, 0x800, 0},
    {"grescue/lrescue.5", 0x4000, 0x800, 0},
    {"grescue/lrescue.6", 0x4800, 0x800, 0},
    {"grescue/7643-1.cpu", 0x5000, 0x800, 0},
    {"grescue/7643-1.cpu", 0x5400, 0x800, 0},
};

// The same six offsets as the start of grescueRom, with the files taken from the lrescue folder.
const RomEntry lrescueRom[] = {
    {"lrescue/lrescue.1", 0x0000, 0x800, 6},
    {"lrescue/lrescue.2", 0x0800, 0x800, 0},
    {"lrescue/lrescue.3", 0x1000, 0x800, 0},
    {"lrescue/lrescue.4", 0x1800, 0x800, 0},
    {"lrescue/lrescue.5", 0x4000, 0x800, 0},
    {"lrescue/lrescue.6", 0x4800, 0x800, 0},
};

// romc ends at 0x0BFF and romd starts at 0x1400, so 0x0C00-0x13FF keeps what RAM held.
const RomEntry starwRom[] = {
    {"starw/roma", 0x0000, 0x400, 6},
    {"starw/romb", 0x0400, 0x400, 0},
    {"starw/romc", 0x0800, 0x400, 0},
    {"starw/romd", 0x1400, 0x400, 0},
    {"starw/rome", 0x1800, 0x400, 0},
    {"starw/romf", 0x1C00, 0x400, 0},
};

// Four 0x400 images fill 0x0000-0x0FFF and two fill 0x4000-0x47FF. galxwar2Rom borrows four of
// these files.
const RomEntry galxwarsRom[] = {
    {"galxwars/univgw3.0", 0x0000, 0x400, 6},
    {"galxwars/univgw4.1", 0x0400, 0x400, 0},
    {"galxwars/univgw5.2", 0x0800, 0x400, 0},
    {"galxwars/univgw6.3", 0x0C00, 0x400, 0},
    {"galxwars/univgw1.4", 0x4000, 0x400, 0},
    {"galxwars/univgw2.5", 0x4400, 0x400, 0},
};

// The order decides the result. 3192.h6 may fill 0x0000-0x0FFF, then three galxwars images
// overwrite 0x0400-0x0FFF, so only its first 0x400 bytes remain. 3193.h7 may fill 0x4000-0x4FFF
// and loses just 0x4400-0x47FF to univgw2.5.
const RomEntry galxwar2Rom[] = {
    {"galxwar2/3192.h6", 0x0000, 0x1000, 6},
    {"galxwars/univgw4.1", 0x0400, 0x400, 0},
    {"galxwars/univgw5.2", 0x0800, 0x400, 0},
    {"galxwars/univgw6.3", 0x0C00, 0x400, 0},
    {"galxwar2/3193.h7", 0x4000, 0x1000, 0},
    {"galxwars/univgw2.5", 0x4400, 0x400, 0},
};

// Same offsets as galxwarsRom, but complete in its own folder, with the files numbered in address
// order.
const RomEntry galxwartRom[] = {
    {"galxwart/galxwars.0", 0x0000, 0x400, 6},
    {"galxwart/galxwars.1", 0x0400, 0x400, 0},
    {"galxwart/galxwars.2", 0x0800, 0x400, 0},
    {"galxwart/galxwars.3", 0x0C00, 0x400, 0},
    {"galxwart/galxwars.4", 0x4000, 0x400, 0},
    {"galxwart/galxwars.5", 0x4400, 0x400, 0},
};

const RomEntry sinvemagRom[] = {
    {"sinvemag/sv0h.bin", 0x0000, 0x400, 6},
    {"sinvemag/emag_si.b", 0x0400, 0x400, 0},
    {"sinvemag/emag_si.c", 0x0800, 0x400, 0},
    {"sinvemag/emag_si.d", 0x1400, 0x400, 0},
    {"sinvemag/emag_si.e", 0x1800, 0x400, 0},
    {"sinvemag/emag_si.f", 0x1C00, 0x400, 0},
};

const RomEntry alieninvRom[] = {
    {"alieninv/1h.bin", 0x0000, 0x800, 4},
    {"alieninv/1g.bin", 0x0800, 0x800, 0},
    {"alieninv/1f.bin", 0x1000, 0x800, 0},
    {"alieninv/1e.bin", 0x1800, 0x800, 0},
};

// The first image is borrowed from invaders, so this game needs that set's file as well as its own
// three.
const RomEntry spcekingRom[] = {
    {"invaders/invaders.h", 0x0000, 0x800, 4},
    {"spceking/spcekng2", 0x0800, 0x800, 0},
    {"spceking/spcekng3", 0x1000, 0x800, 0},
    {"spceking/spcekng4", 0x1800, 0x800, 0},
};

// ic35.bin, borrowed from spcewr3, is one 0x800 image between 0x400 ones: it fills 0x0800-0x0FFF,
// from the end of sanritsu.2 to the start of sanritsu.5.
const RomEntry spcewarsRom[] = {
    {"spcewars/sanritsu.1", 0x0000, 0x400, 8},
    {"spcewars/sanritsu.2", 0x0400, 0x400, 0},
    {"spcewr3/ic35.bin", 0x0800, 0x800, 0},
    {"spcewars/sanritsu.5", 0x1000, 0x400, 0},
    {"spcewars/sanritsu.6", 0x1400, 0x400, 0},
    {"spcewars/sanritsu.7", 0x1800, 0x400, 0},
    {"spcewars/sanritsu.8", 0x1C00, 0x400, 0},
    {"spcewars/sanritsu.9", 0x4000, 0x400, 0},
};

// The numbers in the names fall from ic36 to ic32 as the addresses rise. ic32.bin is the half-size
// one, at 0x4000-0x43FF.
const RomEntry spcewr3Rom[] = {
    {"spcewr3/ic36.bin", 0x0000, 0x800, 5},
    {"spcewr3/ic35.bin", 0x0800, 0x800, 0},
    {"spcewr3/ic34.bin", 0x1000, 0x800, 0},
    {"spcewr3/ic33.bin", 0x1800, 0x800, 0},
    {"spcewr3/ic32.bin", 0x4000, 0x400, 0},
};

// c07 stands between c03 and c04 because it belongs at 0x1000; putting the offsets in name order
// would load it in the wrong place. Nothing is written at 0x0C00-0x0FFF.
const RomEntry invader1Rom[] = {
    {"invader1/c01", 0x0000, 0x400, 7},
    {"invader1/c02", 0x0400, 0x400, 0},
    {"invader1/c03", 0x0800, 0x400, 0},
    {"invader1/c07", 0x1000, 0x400, 0},
    {"invader1/c04", 0x1400, 0x400, 0},
    {"invader1/c05", 0x1800, 0x400, 0},
    {"invader1/sv06.bin", 0x1C00, 0x400, 0},
};

// Two large images of 0x1000 bytes: the first ends at 0x0FFF, the second covers 0x1400-0x23FF, and
// the 0x400 bytes between them are not written.
const RomEntry jspecterRom[] = {
    {"jspecter/3305.u6", 0x0000, 0x1000, 2},
    {"jspecter/3306.u7", 0x1400, 0x1000, 0},
};

const RomEntry jspectr2Rom[] = {
    {"jspectr2/unksi.b2", 0x0000, 0x1000, 2},
    {"jspectr2/unksi.a2", 0x1400, 0x1000, 0},
};

// Seven 0x400 images: four up to 0x0FFF, three from 0x4000 to 0x4BFF.
const RomEntry cosmicmoRom[] = {
    {"cosmicmo/cosmicmo.1", 0x0000, 0x400, 7},
    {"cosmicmo/cosmicmo.2", 0x0400, 0x400, 0},
    {"cosmicmo/cosmicmo.3", 0x0800, 0x400, 0},
    {"cosmicmo/cosmicmo.4", 0x0C00, 0x400, 0},
    {"cosmicmo/cosmicmo.5", 0x4000, 0x400, 0},
    {"cosmicmo/cosmicmo.6", 0x4400, 0x400, 0},
    {"cosmicmo/cosmicmo.7", 0x4800, 0x400, 0},
};

// superinv/02 comes after invaders.g and replaces only its lower half, 0x0800-0x0BFF; the upper
// half stays in use. Moved ahead of invaders.g, it would be lost.
const RomEntry superinvRom[] = {
    {"invaders/invaders.h", 0x0000, 0x800, 6},
    {"invaders/invaders.g", 0x0800, 0x800, 0},
    {"invaders/invaders.f", 0x1000, 0x800, 0},
    {"superinv/02", 0x0800, 0x400, 0},
    {"invadpt2/04", 0x1800, 0x400, 0},
    {"invaddlx/05", 0x1C00, 0x400, 0},
};

const RomEntry sstrangrRom[] = {
    {"sstrangr/hss-01.58", 0x0000, 0x400, 8},
    {"sstrangr/hss-02.59", 0x0400, 0x400, 0},
    {"sstrangr/hss-03.60", 0x0800, 0x400, 0},
    {"sstrangr/hss-04.61", 0x0C00, 0x400, 0},
    {"sstrangr/hss-05.62", 0x1000, 0x400, 0},
    {"sstrangr/hss-06.63", 0x1400, 0x400, 0},
    {"sstrangr/hss-07.64", 0x1800, 0x400, 0},
    {"sstrangr/hss-08.65", 0x1C00, 0x400, 0},
};

// A single 0x2000 image holds all of 0x0000-0x1FFF. The two small ones go to 0x6000-0x63FF and
// 0x7000-0x73FF.
const RomEntry sstrngr2Rom[] = {
    {"sstrngr2/4764.09", 0x0000, 0x2000, 3},
    {"sstrngr2/2708.10", 0x6000, 0x400, 0},
    {"sstrngr2/2708.15", 0x7000, 0x400, 0},
};

// Mixed sizes: two 0x800 images, then six of 0x400, giving 0x0000-0x1FFF and 0x4000-0x47FF.
const RomEntry moonbaseRom[] = {
    {"moonbase/pv.01", 0x0000, 0x800, 8},
    {"moonbase/pv.02", 0x0800, 0x800, 0},
    {"moonbase/ze3-5.bin", 0x1000, 0x400, 0},
    {"moonbase/ze3-6.bin", 0x1400, 0x400, 0},
    {"moonbase/ze3-7.bin", 0x1800, 0x400, 0},
    {"moonbase/ze3-8.bin", 0x1C00, 0x400, 0},
    {"moonbase/ze3-9.bin", 0x4000, 0x400, 0},
    {"moonbase/ze3-10.bin", 0x4400, 0x400, 0},
};

const RomEntry spcewar1Rom[] = {
    {"spcewar1/spcewarl.1", 0x0000, 0x800, 4},
    {"spcewar1/spcewarl.1", 0x0800, 0x800, 0},
    {"spcewar1/spcewarl.1", 0x1000, 0x800, 0},
    {"spcewar1/spcewarl.1", 0x1800, 0x800, 0},
};

// rc09-rc12 are 2 KiB chips, read whole: the coin routine (0x4751) and the routine run at every
// interrupt (0x46D6) are in their upper halves.
const RomEntry rollingcRom[] = {
    {"rollingc/rc01.bin", 0x0000, 0x400, 12},
    {"rollingc/rc02.bin", 0x0400, 0x400, 0},
    {"rollingc/rc03.bin", 0x0800, 0x400, 0},
    {"rollingc/rc04.bin", 0x0C00, 0x400, 0},
    {"rollingc/rc05.bin", 0x1000, 0x400, 0},
    {"rollingc/rc06.bin", 0x1400, 0x400, 0},
    {"rollingc/rc07.bin", 0x1800, 0x400, 0},
    {"rollingc/rc08.bin", 0x1C00, 0x400, 0},
    {"rollingc/rc09.bin", 0x4000, 0x800, 0},
    {"rollingc/rc10.bin", 0x4800, 0x800, 0},
    {"rollingc/rc11.bin", 0x5000, 0x800, 0},
    {"rollingc/rc12.bin", 0x5800, 0x800, 0},
};

// mw05 is read from the solfight folder, although ozmawarsRom has a file of the same name in its
// own.
const RomEntry solfightRom[] = {
    {"solfight/solfight.m", 0x0000, 0x800, 6},
    {"solfight/solfight.n", 0x0800, 0x800, 0},
    {"solfight/solfight.p", 0x1000, 0x800, 0},
    {"solfight/solfight.r", 0x1800, 0x800, 0},
    {"solfight/mw05", 0x4000, 0x800, 0},
    {"solfight/solfight.t", 0x4800, 0x800, 0},
};

// Twelve 0x400 images: eight up to 0x1FFF, then four from 0x4000 to 0x4FFF.
const RomEntry spacephRom[] = {
    {"spaceph/sv01.bin", 0x0000, 0x400, 12},
    {"spaceph/sv02.bin", 0x0400, 0x400, 0},
    {"spaceph/sv03.bin", 0x0800, 0x400, 0},
    {"spaceph/sv04.bin", 0x0C00, 0x400, 0},
    {"spaceph/sv05.bin", 0x1000, 0x400, 0},
    {"spaceph/sv06.bin", 0x1400, 0x400, 0},
    {"spaceph/sv07.bin", 0x1800, 0x400, 0},
    {"spaceph/sv08.bin", 0x1C00, 0x400, 0},
    {"spaceph/sv09.bin", 0x4000, 0x400, 0},
    {"spaceph/sv10.bin", 0x4400, 0x400, 0},
    {"spaceph/sv11.bin", 0x4800, 0x400, 0},
    {"spaceph/sv12.bin", 0x4C00, 0x400, 0},
};

// sitvRom, sisvRom, sisv2Rom, spcekingRom and superinvRom load files from this folder, so renaming
// one here means changing those lists too.
const RomEntry invadersRom[] = {
    {"invaders/invaders.h", 0x0000, 0x800, 4},
    {"invaders/invaders.g", 0x0800, 0x800, 0},
    {"invaders/invaders.f", 0x1000, 0x800, 0},
    {"invaders/invaders.e", 0x1800, 0x800, 0},
};

// yd4.bin ends at 0x0FFF and yd5.bin starts at 0x1400, leaving 0x1000-0x13FF unwritten.
const RomEntry yosakdonRom[] = {
    {"yosakdon/yd1.bin", 0x0000, 0x400, 7},
    {"yosakdon/yd2.bin", 0x0400, 0x400, 0},
    {"yosakdon/yd3.bin", 0x0800, 0x400, 0},
    {"yosakdon/yd4.bin", 0x0C00, 0x400, 0},
    {"yosakdon/yd5.bin", 0x1400, 0x400, 0},
    {"yosakdon/yd6.bin", 0x1800, 0x400, 0},
    {"yosakdon/yd7.bin", 0x1C00, 0x400, 0},
};

// Seven 0x800 images: four up to 0x1FFF, three from 0x4000 to 0x57FF.
const RomEntry lupin3Rom[] = {
    {"lupin3/lp12.bin", 0x0000, 0x800, 7},
    {"lupin3/lp13.bin", 0x0800, 0x800, 0},
    {"lupin3/lp14.bin", 0x1000, 0x800, 0},
    {"lupin3/lp15.bin", 0x1800, 0x800, 0},
    {"lupin3/lp16.bin", 0x4000, 0x800, 0},
    {"lupin3/lp17.bin", 0x4800, 0x800, 0},
    {"lupin3/lp18.bin", 0x5000, 0x800, 0},
};

const RomEntry spckavrelRom[] = {
    {"spckavrel/la01", 0x0000, 0x800, 4},
    {"spckavrel/spcewarl.2", 0x0800, 0x800, 0},
    {"spckavrel/la03", 0x1000, 0x800, 0},
    {"spckavrel/la04", 0x1800, 0x800, 0},
};

const RomEntry ozmawarsRom[] = {
    {"ozmawars/mw01", 0x0000, 0x800, 6},
    {"ozmawars/mw02", 0x0800, 0x800, 0},
    {"ozmawars/mw03", 0x1000, 0x800, 0},
    {"ozmawars/mw04", 0x1800, 0x800, 0},
    {"ozmawars/mw05", 0x4000, 0x800, 0},
    {"ozmawars/mw06", 0x4800, 0x800, 0},
};

// Every path begins with ozmawars, so the images are sought in that folder or in ozmawars.zip; an
// archive named after ozmawar2 would never be opened.
const RomEntry ozmawar2Rom[] = {
    {"ozmawars/mw01", 0x0000, 0x800, 9},
    {"ozmawars/mw02", 0x0800, 0x800, 0},
    {"ozmawars/oz5", 0x1000, 0x400, 0},
    {"ozmawars/oz6", 0x1400, 0x400, 0},
    {"ozmawars/oz7", 0x0800, 0x400, 0},
    {"ozmawars/oz8", 0x1C00, 0x400, 0},
    {"ozmawars/mw05", 0x4000, 0x800, 0},
    {"ozmawars/oz11", 0x4800, 0x400, 0},
    {"ozmawars/oz12", 0x4C00, 0x400, 0},
};

// Ten 0x400 images, the last two apart from the others at 0x4000-0x47FF.
const RomEntry schaserRom[] = {
    {"schaser/rt13.bin", 0x0000, 0x400, 10},
    {"schaser/rt14.bin", 0x0400, 0x400, 0},
    {"schaser/rt15.bin", 0x0800, 0x400, 0},
    {"schaser/rt16.bin", 0x0C00, 0x400, 0},
    {"schaser/rt17.bin", 0x1000, 0x400, 0},
    {"schaser/rt18.bin", 0x1400, 0x400, 0},
    {"schaser/rt19.bin", 0x1800, 0x400, 0},
    {"schaser/rt20.bin", 0x1C00, 0x400, 0},
    {"schaser/rt21.bin", 0x4000, 0x400, 0},
    {"schaser/rt22.bin", 0x4400, 0x400, 0},
};

// Four 0x800 images fill 0x0000-0x1FFF, each at its own offset, so none overwrites another.
const RomEntry kavrelRom[] = {
    {"kavrel/1.u36", 0x0000, 0x800, 4},
    {"kavrel/2.u35", 0x0800, 0x800, 0},
    {"kavrel/3.u34", 0x1000, 0x800, 0},
    {"kavrel/4.u33", 0x1800, 0x800, 0},
};
