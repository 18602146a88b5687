// The game table, its lookup and binding, the ROM lists and the ROM loader.
#include <gtest/gtest.h>

#include <allegro.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/driver.h"
#include "catalogue/roms.h"
#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/boards.h"
#include "host/options.h"
#include "drivers/8080bw/state.h"
#include "games/hockeytv.h"
#include "games/pong.h"
#include "games/pongdbls.h"
#include "host/ending.h"
#include "host/msdos.h"
#include "support.h"
#include "zip_writer.h"

namespace {

// ---- The ROM lists, as the board documentation lists them: file, address+length in hex ----

struct ExpectedList {
    // Matched against the names in gameList, so the rows here may stand in any order.
    const char *game;
    // Compared with the row's roms by address, not by contents: a copy of the list with equal
    // entries would fail the test.
    const RomEntry *list;
    // Stated by hand beside the text. The entries parsed from the text and the count stored in the
    // list itself must both agree with it.
    int count;
    // Each entry is a quoted path, a four-digit hex offset, a plus sign and a hex length.
    // "ace/ace.a2" 0200+200 is 0x200 bytes placed at 0x200, so they end at 0x3FF.
    const char *entries;
};

// The order inside a list matters, because entries are compared index by index and later images
// may cover earlier ones. In sitv two files are listed at 1800, and the second is the one that
// stays in memory. Together with the three paddle games, which have no list here, the 75 rows
// account for the 78 games of the table.
const ExpectedList kExpectedLists[] = {
    {"ace", aceRom, 5,
     R"("ace/ace.a1" 0000+200; "ace/ace.a2" 0200+200; "ace/ace.a3" 0400+200; "ace/ace.a4" 0600+200; "ace/ace.a5" 0800+200)"},
    {"seawolf", seawolfRom, 4,
     R"("seawolf/sw0041.h" 0000+400; "seawolf/sw0042.g" 0400+400; "seawolf/sw0043.f" 0800+400; "seawolf/sw0044.e" 0C00+400)"},
    {"gunfight", gunfightRom, 4,
     R"("gunfight/7609h.bin" 0000+800; "gunfight/7609g.bin" 0400+800; "gunfight/7609f.bin" 0800+800; "gunfight/7609e.bin" 0C00+800)"},
    {"tornbase", tornbaseRom, 3,
     R"("tornbase/tb.h" 0000+800; "tornbase/tb.g" 0800+800; "tornbase/tb.f" 1000+800)"},
    {"maze", mazeRom, 2,
     R"("maze/invaders.h" 0000+800; "maze/invaders.g" 0800+800)"},
    {"boothill", boothillRom, 4,
     R"("boothill/romh.cpu" 0000+800; "boothill/romg.cpu" 0800+800; "boothill/romf.cpu" 1000+800; "boothill/rome.cpu" 1800+800)"},
    {"checkmat", checkmatRom, 4,
     R"("checkmat/checkmat.h" 0000+400; "checkmat/checkmat.g" 0400+400; "checkmat/checkmat.f" 0800+400; "checkmat/checkmat.e" 0C00+400)"},
    {"desertgu", desertguRom, 4,
     R"("desertgu/desertgu.h" 0000+800; "desertgu/desertgu.g" 0800+800; "desertgu/desertgu.f" 1000+800; "desertgu/desertgu.e" 1800+800)"},
    {"dplay", dplayRom, 4,
     R"("dplay/dplay.h" 0000+800; "dplay/dplay.g" 0800+800; "dplay/dplay.f" 1000+800; "dplay/dplay.e" 1800+800)"},
    {"lagunar", lagunarRom, 4,
     R"("lagunar/lagunar.h" 0000+800; "lagunar/lagunar.g" 0800+800; "lagunar/lagunar.f" 1000+800; "lagunar/lagunar.e" 1800+800)"},
    {"gmissile", gmissileRom, 4,
     R"("gmissile/gm_623.h" 0000+800; "gmissile/gm_624.g" 0800+800; "gmissile/gm_625.f" 1000+800; "gmissile/gm_626.e" 1800+800)"},
    {"m4", m4Rom, 4,
     R"("m4/m4.h" 0000+800; "m4/m4.g" 0800+800; "m4/m4.f" 1000+800; "m4/m4.e" 1800+800)"},
    {"clowns", clownsRom, 6,
     R"("clowns/h2.cpu" 0000+400; "clowns/g2.cpu" 0400+400; "clowns/f2.cpu" 0800+400; "clowns/e2.cpu" 0C00+400; "clowns/d2.cpu" 1000+400; "clowns/c2.cpu" 1400+400)"},
    {"clowns1", clowns1Rom, 6,
     R"("clowns1/clownsv1.h" 0000+400; "clowns1/clownsv1.g" 0400+400; "clowns1/clownsv1.f" 0800+400; "clowns1/clownsv1.e" 0C00+400; "clowns1/clownsv1.d" 1000+400; "clowns1/clownsv1.c" 1400+400)"},
    {"einnings", einningsRom, 5,
     R"("einnings/ei.h" 0000+800; "einnings/ei.g" 0800+800; "einnings/ei.f" 1000+800; "einnings/ei.e" 1800+800; "einnings/ei.b" 5000+800)"},
    {"shuffle", shuffleRom, 4,
     R"("shuffle/shuffle.h" 0000+800; "shuffle/shuffle.g" 0800+800; "shuffle/shuffle.f" 1000+800; "shuffle/shuffle.e" 1800+800)"},
    {"dogpatch", dogpatchRom, 4,
     R"("dogpatch/dogpatch.h" 0000+800; "dogpatch/dogpatch.g" 0800+800; "dogpatch/dogpatch.f" 1000+800; "dogpatch/dogpatch.e" 1800+800)"},
    {"spcenctr", spcenctrRom, 8,
     R"("spcenctr/4m33.cpu" 0000+800; "spcenctr/4m32.cpu" 0800+800; "spcenctr/4m31.cpu" 1000+800; "spcenctr/4m30.cpu" 1800+800; "spcenctr/4m29.cpu" 4000+800; "spcenctr/4m28.cpu" 4800+800; "spcenctr/4m27.cpu" 5000+800; "spcenctr/4m26.cpu" 5800+800)"},
    {"phantom2", phantom2Rom, 5,
     R"("phantom2/phantom2.h" 0000+800; "phantom2/phantom2.g" 0800+800; "phantom2/phantom2.f" 1000+800; "phantom2/phantom2.e" 1800+800; "phantom2/pclouds" 2000+800)"},
    {"bowler", bowlerRom, 5,
     R"("bowler/h.cpu" 0000+800; "bowler/g.cpu" 0800+800; "bowler/f.cpu" 1000+800; "bowler/e.cpu" 1800+800; "bowler/d.cpu" 4000+800)"},
    {"280zzzap", zzzapRom, 6,
     R"("280zzzap/zzzaph" 0000+400; "280zzzap/zzzapg" 0400+400; "280zzzap/zzzapf" 0800+400; "280zzzap/zzzape" 0C00+400; "280zzzap/zzzapd" 1000+400; "280zzzap/zzzapc" 1400+400)"},
    {"blueshrk", blueshrkRom, 3,
     R"("blueshrk/blueshrk.h" 0000+800; "blueshrk/blueshrk.g" 0800+800; "blueshrk/blueshrk.f" 1000+800)"},
    {"invad2ct", invad2ctRom, 6,
     R"("invad2ct/invad2ct.h" 0000+800; "invad2ct/invad2ct.g" 0800+800; "invad2ct/invad2ct.f" 1000+800; "invad2ct/invad2ct.e" 1800+800; "invad2ct/invad2ct.b" 5000+800; "invad2ct/invad2ct.a" 5800+800)"},
    {"invaddlx", invaddlxRom, 5,
     R"("invaddlx/invdelux.h" 0000+800; "invaddlx/invdelux.g" 0800+800; "invaddlx/invdelux.f" 1000+800; "invaddlx/invdelux.e" 1800+800; "invaddlx/invdelux.d" 4000+800)"},
    {"sitv", sitvRom, 5,
     R"("invaders/invaders.h" 0000+800; "sitv/tv02.rp1" 0800+800; "sitv/tv03.n1" 1000+800; "sitv/tv04.m1" 1800+800; "invaders/invaders.e" 1800+800)"},
    {"sicv", sicvRom, 6,
     R"("sicv/Cv17.bin" 0000+800; "sicv/Cv18.bin" 0800+800; "sicv/Cv19.bin" 1000+800; "sicv/Cv20.bin" 1800+800; "sicv/cv01_1.bin" 2000+400; "sicv/cv02_2.bin" 2400+400)"},
    {"sisv2", sisv2Rom, 8,
     R"("sisv/sv0h.bin" 0000+400; "sisv2/emag_si.b" 0400+400; "sisv2/sv12" 0800+400; "invaders/invaders.f" 1000+800; "sisv2/sv13" 1800+400; "sisv2/sv14" 1C00+400; "sicv/cv01_1.bin" 2000+400; "sicv/cv02_2.bin" 2400+400)"},
    {"sisv", sisvRom, 7,
     R"("sisv/sv0h.bin" 0000+400; "sisv/sv02.bin" 0400+400; "invaders/invaders.g" 0800+800; "invaders/invaders.f" 1000+800; "sitv/tv04.m1" 1800+800; "sicv/cv01_1.bin" 2000+400; "sicv/cv02_2.bin" 2400+400)"},
    {"sinvzen", sinvzenRom, 8,
     R"("sinvzen/1.bin" 0000+400; "sinvzen/2.bin" 0400+400; "sinvzen/3.bin" 0800+400; "sinvzen/4.bin" 0C00+400; "sinvzen/5.bin" 1000+400; "sinvzen/6.bin" 1400+400; "sinvzen/7.bin" 1800+400; "sinvzen/8.bin" 1C00+400)"},
    {"spaceat2", spaceat2Rom, 4,
     R"("spaceat2/spaceatt.h" 0000+800; "spaceat2/spaceatt.g" 0800+800; "spaceat2/spaceatt.f" 1000+800; "spaceat2/spaceatt.e" 1800+800)"},
    {"spaceatt", spaceattRom, 6,
     R"("spaceatt/h" 0000+400; "spaceatt/sv02.bin" 0400+400; "spaceatt/f" 0800+400; "spaceatt/c" 1400+400; "spaceatt/b" 1800+400; "spaceatt/a" 1C00+400)"},
    {"earthinv", earthinvRom, 6,
     R"("earthinv/Earthinv.h" 0000+800; "earthinv/Earthinv.g" 0800+800; "earthinv/Earthinv.f" 1000+800; "earthinv/Earthinv.e" 1800+800; "invadpt2/04" 1800+400; "invaddlx/05" 1C00+400)"},
    {"sfeverbw", sfeverbwRom, 9,
     R"("sfeverbw/spacefev.f1" 0000+400; "sfeverbw/spacefev.f2" 0400+400; "sfeverbw/spacefev.g1" 0800+400; "sfeverbw/spacefev.g2" 0C00+400; "sfeverbw/spacefev.h1" 1000+400; "sfeverbw/spacefev.h2" 1400+400; "sfeverbw/spacefev.i1" 1800+400; "sfeverbw/spacefev.i2" 1C00+400; "sfeverbw/ss3.ic2" 2000+400)"},
    {"spacefev", spacefevRom, 9,
     R"("spacefev/f1.bin" 0000+400; "spacefev/f2.bin" 0400+400; "spacefev/g1.bin" 0800+400; "spacefev/g2.bin" 0C00+400; "spacefev/h1.bin" 1000+400; "spacefev/h2.bin" 1400+400; "spacefev/i1.bin" 1800+400; "spacefev/ss3.ic2" 2000+400; "spacefev/f5.bpr" 3000+20)"},
    {"helifire", helifireRom, 11,
     R"("helifire/tub.f1b" 0000+400; "helifire/tub.f2b" 0400+400; "helifire/tub.g1b" 0800+400; "helifire/tub.g2b" 0C00+400; "helifire/tub.h1b" 1000+400; "helifire/tub.h2b" 1400+400; "helifire/tub.i1b" 1800+400; "helifire/tub.i2b" 1C00+400; "helifire/tub.j1b" 2000+400; "helifire/tub.j2b" 2400+400; "helifire/tub.snd" 3000+400)"},
    {"helifira", helifiraRom, 10,
     R"("helifira/f1a.bin" 0000+400; "helifira/f2a.bin" 0400+400; "helifira/tub.g1b" 0800+400; "helifira/g2a.bin" 0C00+400; "helifira/h1a.bin" 1000+400; "helifira/tub.h2b" 1400+400; "helifira/tub.i1b" 1800+400; "helifira/i2a.bin" 1C00+400; "helifira/tub.j1b" 2000+400; "helifira/tub.j2b" 2400+400)"},
    {"bandido", bandidoRom, 11,
     R"("bandido/baf1-3" 0000+400; "bandido/f2" 0400+400; "bandido/g1" 0800+400; "bandido/g2" 0C00+400; "bandido/bah1-1" 1000+400; "bandido/h2" 1400+400; "bandido/i1" 1800+400; "bandido/i2" 1C00+400; "bandido/j1" 2000+400; "bandido/baj2-2" 2400+400; "bandido/basnd.u2" 3000+400)"},
    {"sheriff", sheriffRom, 10,
     R"("sheriff/f1" 0000+400; "sheriff/f2" 0400+400; "sheriff/g1" 0800+400; "sheriff/g2" 0C00+400; "sheriff/h1" 1000+400; "sheriff/h2" 1400+400; "sheriff/i1" 1800+400; "sheriff/i2" 1C00+400; "sheriff/j1" 2000+400; "sheriff/basnd.u2" 3000+400)"},
    {"ballbomb", ballbombRom, 7,
     R"("ballbomb/tn01" 0000+800; "ballbomb/tn02" 0800+800; "ballbomb/tn03" 1000+800; "ballbomb/tn04" 1800+800; "ballbomb/tn05" 4000+800; "ballbomb/tn06" 5000+400; "ballbomb/tn07" 5400+400)"},
    {"polaris", polarisRom, 7,
     R"("polaris/ps-01" 0000+800; "polaris/ps-09" 0800+800; "polaris/ps-08" 1000+800; "polaris/ps-04" 1800+800; "polaris/ps-05" 4000+800; "polaris/ps-10" 4800+800; "polaris/mb7052.2c" 5000+100)"},
    {"polarisa", polarisaRom, 7,
     R"("polarisa/ps01-1" 0000+800; "polarisa/ps-09" 0800+800; "polarisa/ps03-1" 1000+800; "polarisa/ps-04" 1800+800; "polarisa/ps-05" 4000+800; "polarisa/ps-10" 4800+800; "polarisa/ps26" 5000+800)"},
    {"schasrcv", schasrcvRom, 11,
     R"("schasrcv/1" 0000+400; "schasrcv/2" 0400+400; "schasrcv/3" 0800+400; "schasrcv/4" 0C00+400; "schasrcv/5" 1000+400; "schasrcv/6" 1400+400; "schasrcv/7" 1800+400; "schasrcv/8" 1C00+400; "schasrcv/9" 4000+400; "schasrcv/10" 4400+400; "schasrcv/cv01" 5000+400)"},
    {"invadpt2", invadpt2Rom, 7,
     R"("invadpt2/pv.01" 0000+800; "invadpt2/pv.02" 0800+800; "invadpt2/pv.03" 1000+800; "invadpt2/pv.04" 1800+800; "invadpt2/pv.05" 4000+400; "invaddlx/invdelux.e" 1800+800; "invaddlx/invdelux.d" 4000+800)"},
    {"desterth", desterthRom, 7,
     R"("desterth/36_h.bin" 0000+800; "desterth/35_g.bin" 0800+800; "desterth/34_f.bin" 1000+800; "desterth/33_e.bin" 1800+800; "desterth/32_d.bin" 0000+800; "desterth/31_c.bin" 0800+800; "desterth/42_b.bin" 1000+800)"},
    {"grescue", grescueRom, 8,
     R"("grescue/lrescue.1" 0000+800; "grescue/lrescue.2" 0800+800; "grescue/lrescue.3" 1000+800; "grescue/lrescue.4" 1800+800; "grescue/lrescue.5" 4000+800; "grescue/lrescue.6" 4800+800; "grescue/7643-1.cpu" 5000+800; "grescue/7643-1.cpu" 5400+800)"},
    {"lrescue", lrescueRom, 6,
     R"("lrescue/lrescue.1" 0000+800; "lrescue/lrescue.2" 0800+800; "lrescue/lrescue.3" 1000+800; "lrescue/lrescue.4" 1800+800; "lrescue/lrescue.5" 4000+800; "lrescue/lrescue.6" 4800+800)"},
    {"starw", starwRom, 6,
     R"("starw/roma" 0000+400; "starw/romb" 0400+400; "starw/romc" 0800+400; "starw/romd" 1400+400; "starw/rome" 1800+400; "starw/romf" 1C00+400)"},
    {"galxwars", galxwarsRom, 6,
     R"("galxwars/univgw3.0" 0000+400; "galxwars/univgw4.1" 0400+400; "galxwars/univgw5.2" 0800+400; "galxwars/univgw6.3" 0C00+400; "galxwars/univgw1.4" 4000+400; "galxwars/univgw2.5" 4400+400)"},
    {"galxwar2", galxwar2Rom, 6,
     R"("galxwar2/3192.h6" 0000+1000; "galxwars/univgw4.1" 0400+400; "galxwars/univgw5.2" 0800+400; "galxwars/univgw6.3" 0C00+400; "galxwar2/3193.h7" 4000+1000; "galxwars/univgw2.5" 4400+400)"},
    {"galxwart", galxwartRom, 6,
     R"("galxwart/galxwars.0" 0000+400; "galxwart/galxwars.1" 0400+400; "galxwart/galxwars.2" 0800+400; "galxwart/galxwars.3" 0C00+400; "galxwart/galxwars.4" 4000+400; "galxwart/galxwars.5" 4400+400)"},
    {"sinvemag", sinvemagRom, 6,
     R"("sinvemag/sv0h.bin" 0000+400; "sinvemag/emag_si.b" 0400+400; "sinvemag/emag_si.c" 0800+400; "sinvemag/emag_si.d" 1400+400; "sinvemag/emag_si.e" 1800+400; "sinvemag/emag_si.f" 1C00+400)"},
    {"alieninv", alieninvRom, 4,
     R"("alieninv/1h.bin" 0000+800; "alieninv/1g.bin" 0800+800; "alieninv/1f.bin" 1000+800; "alieninv/1e.bin" 1800+800)"},
    {"spceking", spcekingRom, 4,
     R"("invaders/invaders.h" 0000+800; "spceking/spcekng2" 0800+800; "spceking/spcekng3" 1000+800; "spceking/spcekng4" 1800+800)"},
    {"spcewars", spcewarsRom, 8,
     R"("spcewars/sanritsu.1" 0000+400; "spcewars/sanritsu.2" 0400+400; "spcewr3/ic35.bin" 0800+800; "spcewars/sanritsu.5" 1000+400; "spcewars/sanritsu.6" 1400+400; "spcewars/sanritsu.7" 1800+400; "spcewars/sanritsu.8" 1C00+400; "spcewars/sanritsu.9" 4000+400)"},
    {"spcewr3", spcewr3Rom, 5,
     R"("spcewr3/ic36.bin" 0000+800; "spcewr3/ic35.bin" 0800+800; "spcewr3/ic34.bin" 1000+800; "spcewr3/ic33.bin" 1800+800; "spcewr3/ic32.bin" 4000+400)"},
    {"invader1", invader1Rom, 7,
     R"("invader1/c01" 0000+400; "invader1/c02" 0400+400; "invader1/c03" 0800+400; "invader1/c07" 1000+400; "invader1/c04" 1400+400; "invader1/c05" 1800+400; "invader1/sv06.bin" 1C00+400)"},
    {"jspecter", jspecterRom, 2,
     R"("jspecter/3305.u6" 0000+1000; "jspecter/3306.u7" 1400+1000)"},
    {"jspectr2", jspectr2Rom, 2,
     R"("jspectr2/unksi.b2" 0000+1000; "jspectr2/unksi.a2" 1400+1000)"},
    {"cosmicmo", cosmicmoRom, 7,
     R"("cosmicmo/cosmicmo.1" 0000+400; "cosmicmo/cosmicmo.2" 0400+400; "cosmicmo/cosmicmo.3" 0800+400; "cosmicmo/cosmicmo.4" 0C00+400; "cosmicmo/cosmicmo.5" 4000+400; "cosmicmo/cosmicmo.6" 4400+400; "cosmicmo/cosmicmo.7" 4800+400)"},
    {"superinv", superinvRom, 6,
     R"("invaders/invaders.h" 0000+800; "invaders/invaders.g" 0800+800; "invaders/invaders.f" 1000+800; "superinv/02" 0800+400; "invadpt2/04" 1800+400; "invaddlx/05" 1C00+400)"},
    {"sstrangr", sstrangrRom, 8,
     R"("sstrangr/hss-01.58" 0000+400; "sstrangr/hss-02.59" 0400+400; "sstrangr/hss-03.60" 0800+400; "sstrangr/hss-04.61" 0C00+400; "sstrangr/hss-05.62" 1000+400; "sstrangr/hss-06.63" 1400+400; "sstrangr/hss-07.64" 1800+400; "sstrangr/hss-08.65" 1C00+400)"},
    {"sstrngr2", sstrngr2Rom, 3,
     R"("sstrngr2/4764.09" 0000+2000; "sstrngr2/2708.10" 6000+400; "sstrngr2/2708.15" 7000+400)"},
    {"moonbase", moonbaseRom, 8,
     R"("moonbase/pv.01" 0000+800; "moonbase/pv.02" 0800+800; "moonbase/ze3-5.bin" 1000+400; "moonbase/ze3-6.bin" 1400+400; "moonbase/ze3-7.bin" 1800+400; "moonbase/ze3-8.bin" 1C00+400; "moonbase/ze3-9.bin" 4000+400; "moonbase/ze3-10.bin" 4400+400)"},
    {"spcewar1", spcewar1Rom, 4,
     R"("spcewar1/spcewarl.1" 0000+800; "spcewar1/spcewarl.1" 0800+800; "spcewar1/spcewarl.1" 1000+800; "spcewar1/spcewarl.1" 1800+800)"},
    {"rollingc", rollingcRom, 12,
     R"("rollingc/rc01.bin" 0000+400; "rollingc/rc02.bin" 0400+400; "rollingc/rc03.bin" 0800+400; "rollingc/rc04.bin" 0C00+400; "rollingc/rc05.bin" 1000+400; "rollingc/rc06.bin" 1400+400; "rollingc/rc07.bin" 1800+400; "rollingc/rc08.bin" 1C00+400; "rollingc/rc09.bin" 4000+800; "rollingc/rc10.bin" 4800+800; "rollingc/rc11.bin" 5000+800; "rollingc/rc12.bin" 5800+800)"},
    {"solfight", solfightRom, 6,
     R"("solfight/solfight.m" 0000+800; "solfight/solfight.n" 0800+800; "solfight/solfight.p" 1000+800; "solfight/solfight.r" 1800+800; "solfight/mw05" 4000+800; "solfight/solfight.t" 4800+800)"},
    {"spaceph", spacephRom, 12,
     R"("spaceph/sv01.bin" 0000+400; "spaceph/sv02.bin" 0400+400; "spaceph/sv03.bin" 0800+400; "spaceph/sv04.bin" 0C00+400; "spaceph/sv05.bin" 1000+400; "spaceph/sv06.bin" 1400+400; "spaceph/sv07.bin" 1800+400; "spaceph/sv08.bin" 1C00+400; "spaceph/sv09.bin" 4000+400; "spaceph/sv10.bin" 4400+400; "spaceph/sv11.bin" 4800+400; "spaceph/sv12.bin" 4C00+400)"},
    {"invaders", invadersRom, 4,
     R"("invaders/invaders.h" 0000+800; "invaders/invaders.g" 0800+800; "invaders/invaders.f" 1000+800; "invaders/invaders.e" 1800+800)"},
    {"yosakdon", yosakdonRom, 7,
     R"("yosakdon/yd1.bin" 0000+400; "yosakdon/yd2.bin" 0400+400; "yosakdon/yd3.bin" 0800+400; "yosakdon/yd4.bin" 0C00+400; "yosakdon/yd5.bin" 1400+400; "yosakdon/yd6.bin" 1800+400; "yosakdon/yd7.bin" 1C00+400)"},
    {"lupin3", lupin3Rom, 7,
     R"("lupin3/lp12.bin" 0000+800; "lupin3/lp13.bin" 0800+800; "lupin3/lp14.bin" 1000+800; "lupin3/lp15.bin" 1800+800; "lupin3/lp16.bin" 4000+800; "lupin3/lp17.bin" 4800+800; "lupin3/lp18.bin" 5000+800)"},
    {"spckavrel", spckavrelRom, 4,
     R"("spckavrel/la01" 0000+800; "spckavrel/spcewarl.2" 0800+800; "spckavrel/la03" 1000+800; "spckavrel/la04" 1800+800)"},
    {"ozmawars", ozmawarsRom, 6,
     R"("ozmawars/mw01" 0000+800; "ozmawars/mw02" 0800+800; "ozmawars/mw03" 1000+800; "ozmawars/mw04" 1800+800; "ozmawars/mw05" 4000+800; "ozmawars/mw06" 4800+800)"},
    {"ozmawar2", ozmawar2Rom, 9,
     R"("ozmawars/mw01" 0000+800; "ozmawars/mw02" 0800+800; "ozmawars/oz5" 1000+400; "ozmawars/oz6" 1400+400; "ozmawars/oz7" 0800+400; "ozmawars/oz8" 1C00+400; "ozmawars/mw05" 4000+800; "ozmawars/oz11" 4800+400; "ozmawars/oz12" 4C00+400)"},
    {"schaser", schaserRom, 10,
     R"("schaser/rt13.bin" 0000+400; "schaser/rt14.bin" 0400+400; "schaser/rt15.bin" 0800+400; "schaser/rt16.bin" 0C00+400; "schaser/rt17.bin" 1000+400; "schaser/rt18.bin" 1400+400; "schaser/rt19.bin" 1800+400; "schaser/rt20.bin" 1C00+400; "schaser/rt21.bin" 4000+400; "schaser/rt22.bin" 4400+400)"},
    {"kavrel", kavrelRom, 4,
     R"("kavrel/1.u36" 0000+800; "kavrel/2.u35" 0800+800; "kavrel/3.u34" 1000+800; "kavrel/4.u33" 1800+800)"},
};

// One entry of the text form, with its numbers already converted from hex.
struct Entry {
    std::string file;
    int offset, length;
};

// Collects the entries by walking over the matches of one pattern. Text that does not match is
// skipped without an error: an offset with lower-case digits, for instance, makes its entry
// vanish. The caller therefore compares the number of results with the stated count before it
// trusts the indexes.
std::vector<Entry> parse_entries(const std::string &text)
{
    // Stays empty when nothing in the text matches.
    std::vector<Entry> out;
    // The literal carries the delimiter "re" because the pattern itself contains a closing
    // parenthesis followed by a quote, which would end a plain raw string early. The three groups
    // are the path, the offset and the length.
    std::regex one(R"re("([^"]+)" ([0-9A-F]{4})\+([0-9A-F]+))re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), one); it != std::sregex_iterator(); ++it)
        out.push_back({(*it)[1], std::stoi((*it)[2], nullptr, 16), std::stoi((*it)[3], nullptr, 16)});
    return out;
}

// Checks every list in two directions: its entries against the text above, then the game's row in
// gameList against the list's address.
TEST(RomLists, EveryListMatchesTheBoardTable)
{
    // Catches a row dropped from or added to the table above, which the loop alone would not
    // notice.
    ASSERT_EQ(std::size(kExpectedLists), 75u);
    for (const ExpectedList &e : kExpectedLists) {
        SCOPED_TRACE(e.game);
        std::vector<Entry> want = parse_entries(e.entries);
        // Fatal on a mismatch, since the loop below indexes want up to e.count.
        ASSERT_EQ(static_cast<int>(want.size()), e.count);
        // The first entry of a list holds the number of entries in the whole list. This is what
        // lets code that gets a bare RomEntry pointer know where to stop.
        ASSERT_EQ(e.list[0].count, e.count);
        // Reads of e.list stay inside the list because the two counts were found equal just
        // before.
        for (int i = 0; i < e.count; i++) {
            EXPECT_STREQ(e.list[i].filename, want[i].file.c_str()) << "entry " << i;
            EXPECT_EQ(e.list[i].offset, want[i].offset) << "entry " << i;
            EXPECT_EQ(e.list[i].length, want[i].length) << "entry " << i;
            if (i > 0) {
                // Entries after the first leave the count at zero, so a pointer into the middle of
                // a list cannot be taken for a list of its own.
                EXPECT_EQ(e.list[i].count, 0) << "entry " << i;
            }
            // The bound is reached exactly by sstrngr2, whose last image at 0x7000 with length
            // 0x400 ends at 0x7400. A new list that goes further needs this limit looked at again.
            EXPECT_LE(e.list[i].offset + e.list[i].length, 0x7400);
        }
        // The game's row carries this list.
        bool found = false;
        // The loop does not stop at the first hit, so if a name stood in the table twice, both
        // rows would have to carry this list.
        for (int r = 0; r < gameCount; r++)
            if (strcmp(gameList[r].name, e.game) == 0) {
                EXPECT_EQ(gameList[r].roms, e.list);
                found = true;
            }
        // Without this a game missing from gameList would pass, as the comparison in the loop
        // would simply not run.
        EXPECT_TRUE(found);
    }
}

// Fixes the order of the table as well as its contents: a row that is inserted or moved changes
// every index after it and fails here.
TEST(GameTable, NamesInTableOrder)
{
    const char *names[] = {
        "ace", "pong", "pongdbls", "hockeytv", "seawolf", "gunfight", "tornbase", "maze",
        "boothill", "checkmat", "desertgu", "dplay", "lagunar", "gmissile", "m4", "clowns",
        "clowns1", "einnings", "shuffle", "dogpatch", "spcenctr", "phantom2", "bowler",
        "280zzzap", "blueshrk", "invad2ct", "invaddlx", "sitv", "sicv", "sisv2", "sisv",
        "sinvzen", "spaceat2", "spaceatt", "earthinv", "sfeverbw", "spacefev", "helifire",
        "helifira", "bandido", "sheriff", "ballbomb", "polaris", "polarisa", "schasrcv",
        "invadpt2", "desterth", "grescue", "lrescue", "starw", "galxwars", "galxwar2",
        "galxwart", "sinvemag", "alieninv", "spceking", "spcewars", "spcewr3", "invader1",
        "jspecter", "jspectr2", "cosmicmo", "superinv", "sstrangr", "sstrngr2", "moonbase",
        "spcewar1", "rollingc", "solfight", "spaceph", "invaders", "yosakdon", "lupin3",
        "spckavrel", "ozmawars", "ozmawar2", "schaser", "kavrel"};
    // Fatal, because names has 78 elements and the loop below runs to gameCount.
    ASSERT_EQ(gameCount, 78);
    for (int i = 0; i < gameCount; i++) {
        EXPECT_STREQ(gameList[i].name, names[i]);
        EXPECT_EQ(gameList[i].width, 256);
        EXPECT_EQ(gameList[i].height, 256);
    }
    // The three paddle games are absent from kExpectedLists, so their list pointers are checked
    // here by index.
    EXPECT_EQ(gameList[1].roms, pongRom);
    EXPECT_EQ(gameList[2].roms, pongdblsRom);
    EXPECT_EQ(gameList[3].roms, hockeytvRom);
    // Index 23 is "280zzzap". Its list is called zzzapRom because a C++ identifier cannot begin
    // with a digit.
    EXPECT_EQ(gameList[23].roms, zzzapRom);
}

// ---- Binding a row: the lookup with the timer and the window behind test seams ----

struct Seams {
    // Everything here is static because the two hooks are plain function pointers and cannot carry
    // an object. The values outlive a test: SetUp resets gfx_calls, while the others keep what the
    // last call left.
    static inline void (*timer_handler)() = nullptr;
    static inline long timer_ms = 0;
    // Taken at the moment of the timer call, since the record is filled by the time the lookup
    // returns and the order could no longer be seen.
    static inline bool record_empty_at_timer = false;
    static inline int gfx_card = 0, gfx_w = 0, gfx_h = 0, gfx_calls = 0;
    // Whether the machine memory already existed when the window was set, which stands for init
    // having run.
    static inline bool init_done_at_gfx = false;

    // Stands in for Allegro's install_int, so no timer really starts. It notes its arguments and
    // the state of the driver record at that moment.
    static int install_int(void (*handler)(), long ms)
    {
        timer_handler = handler;
        timer_ms = ms;
        // Needs a record that was cleared before the lookup. Pointers left by an earlier bind
        // would make this false even if the order were right.
        record_empty_at_timer = driver->init == nullptr && driver->start == nullptr;
        // Zero is Allegro's success value, so the lookup carries on as if the timer had been
        // installed.
        return 0;
    }
    // Stands in for Allegro's set_gfx_mode and opens no window. The last two arguments, the
    // virtual size, are ignored.
    static int set_gfx_mode(int card, int w, int h, int, int)
    {
        gfx_card = card;
        gfx_w = w;
        gfx_h = h;
        // Counted so that a test can tell one mode change from several, which the stored sizes
        // alone would hide.
        gfx_calls++;
        // A board game's init allocates RAM, so a null pointer here shows that the window came
        // first.
        init_done_at_gfx = RAM != nullptr;
        // Zero reports success, as from Allegro itself.
        return 0;
    }
};

// Runs check_roms with the two hooks replaced and an allocated driver record. A test writes the
// ROM files it needs, clears the record, calls bind and then looks at the record, the Seams values
// and the globals.
class Lookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the replacement, so that TearDown can put the real functions back for tests
        // outside this fixture.
        saved_int_ = host_install_int;
        saved_gfx_ = host_set_gfx_mode;
        host_install_int = Seams::install_int;
        host_set_gfx_mode = Seams::set_gfx_mode;
        Seams::gfx_calls = 0;
        // Allocated with malloc because TearDown releases it with free.
        driver = static_cast<Driver *>(malloc(sizeof(Driver)));
        memset(driver, 0, sizeof(Driver));
        driver->patch = reinterpret_cast<void (*)(Z80Regs *)>(1);  // must be emptied
    }
    void TearDown() override
    {
        // Only the record is released here. Tests that bind a board game call driver->shutdown()
        // themselves, and must do so while the record still exists.
        free(driver);
        driver = nullptr;
        host_install_int = saved_int_;
        host_set_gfx_mode = saved_gfx_;
        // Both are globals that the lookup changes. They are reset so that the next test does not
        // start with the result of this one.
        sound_enable = 0;
        msdos_set = 0;
    }
    // Builds the argument vector as main would receive it: the program name first, then the given
    // words, then a null pointer. The words are taken by value because check_roms gets writable
    // char pointers into them, and these must stay valid for the whole call.
    void bind(std::vector<std::string> words)
    {
        // Has to come before the pointers are collected, as an insertion may move the strings and
        // leave earlier pointers dangling.
        words.insert(words.begin(), "kavrel");
        std::vector<char *> argv;
        for (auto &w : words)
            argv.push_back(w.data());
        // Ends argv as the C convention asks. It is not part of the count passed below.
        argv.push_back(nullptr);
        // The count includes the program name: for bind({"pong", "-sound"}) it is 3, while argv
        // holds four pointers.
        check_roms(static_cast<int>(words.size()), argv.data());
    }
    // Finds a row by its exact name, and gives null when there is none.
    static const GameEntry *row_of(const char *name)
    {
        for (int i = 0; i < gameCount; i++)
            if (strcmp(gameList[i].name, name) == 0)
                return &gameList[i];
        return nullptr;
    }
    // Writes every file of a list, each filled with one byte value (1, 2, 3, ... in list order).
    static void write_roms(const TempDir &dir, const RomEntry *list)
    {
        // The value written is the entry's position plus one, so a single byte of machine memory
        // tells which entry was loaded there last.
        for (int i = 0; i < list[0].count; i++)
            dir.write(std::string("roms/") + list[i].filename,
                      std::string(static_cast<size_t>(list[i].length), static_cast<char>(i + 1)));
    }

    int (*saved_int_)(void (*)(), long) = nullptr;
    int (*saved_gfx_)(int, int, int, int, int) = nullptr;
};

// The two patterns differ in bytes 12 and 13 alone. Both arrays have 22 elements but 14
// initialisers, so the last eight are zero and are compared too.
const uint8_t kPatternA[22] = {0, 0x01, 0x10, 0, 0, 0, 0x04, 0x02, 0x20, 0x40, 0, 0, 0x04, 0x08};
const uint8_t kPatternB[22] = {0, 0x01, 0x10, 0, 0, 0, 0x04, 0x02, 0x20, 0x40, 0, 0, 0, 0};

// Checks the operations that board games share. The write function is a parameter because it is
// the one operation that differs between the games tested with it. The checks are not fatal, so
// one run shows every wrong pointer, and the caller's trace names the game.
void expect_board_set(void (*wrmem)(uint16_t, uint8_t))
{
    EXPECT_EQ(driver->init, init_invaders);
    EXPECT_EQ(driver->start, start_invaders);
    EXPECT_EQ(driver->shutdown, shutdown_invaders);
    EXPECT_EQ(driver->doin, doin_invaders);
    EXPECT_EQ(driver->doout, doout_invaders);
    EXPECT_EQ(driver->rdmem, rdmem_invaders);
    EXPECT_EQ(driver->wrmem, wrmem);
    // The cases bound here run without a patch function.
    EXPECT_EQ(driver->patch, nullptr);
    EXPECT_EQ(driver->interrupt, interrupt_invaders);
    EXPECT_EQ(driver->nmi, NMI_invaders);
    EXPECT_EQ(driver->save, save_state_invaders);
    EXPECT_EQ(driver->load, load_state_invaders);
}

// Covers the whole path of a lookup for a board game: the record is filled, the timer and window
// are requested in the right order, and init loads the row's list into memory.
TEST_F(Lookup, BoardGamesBindTheBoardSetWithTheirInputPattern)
{
    struct Case {
        const char *name;
        void (*wrmem)(uint16_t, uint8_t);
        const uint8_t *inputs;
    };
    // lupin3 stands out by its write function and schaser by its input pattern. The others share
    // both.
    const Case cases[] = {{"invaders", wrmem_invaders, kPatternA},
                          {"lupin3", wrmem_lupin3, kPatternA},
                          {"schaser", wrmem_invaders, kPatternB},
                          {"kavrel", wrmem_invaders, kPatternA},
                          {"spckavrel", wrmem_invaders, kPatternA}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir(true);
        const GameEntry *row = row_of(c.name);
        ASSERT_NE(row, nullptr);
        // The files have to exist before bind, because the lookup also runs init, which loads
        // them.
        write_roms(dir, row->roms);
        // Clears the pointers of the previous case. Otherwise the check that the record was empty
        // when the timer was installed would fail from the second case on.
        memset(driver, 0, sizeof(Driver));
        // Set back so that the count of 1 expected below belongs to this bind alone.
        Seams::gfx_calls = 0;

        bind({c.name});

        expect_board_set(c.wrmem);
        EXPECT_EQ(memcmp(driver->inputs, c.inputs, 22), 0);
        // The timer runs the row's own nmi every 8 ms, installed before the record was filled.
        EXPECT_EQ(Seams::timer_handler, NMI_invaders);
        EXPECT_EQ(Seams::timer_ms, 8);
        // Together with the handler check this shows that the timer function came from the game's
        // row, as the record did not hold it yet.
        EXPECT_TRUE(Seams::record_empty_at_timer);
        // The window is set to the row's size before init runs.
        EXPECT_EQ(Seams::gfx_calls, 1);
        EXPECT_EQ(Seams::gfx_card, GFX_AUTODETECT_WINDOWED);
        EXPECT_EQ(Seams::gfx_w, 256);
        EXPECT_EQ(Seams::gfx_h, 256);
        // This also relies on the previous case having left RAM null, which is why each case ends
        // with a shutdown.
        EXPECT_FALSE(Seams::init_done_at_gfx);
        EXPECT_EQ(msdos_set, 1);
        // No "-sound" was among the words, so sound stays off.
        EXPECT_EQ(sound_enable, 0);
        // init ran with the row's list: the last entry's image is in memory.
        ASSERT_NE(RAM, nullptr);
        // The index comes from the count in the first entry: invaders has 4 entries, so the last
        // is entry 3 at 0x1800.
        const RomEntry &last = row->roms[row->roms[0].count - 1];
        // write_roms filled that file with its position plus one, which equals the number of
        // entries. For invaders RAM[0x1800] must be 4, for lupin3 RAM[0x5000] must be 7.
        EXPECT_EQ(RAM[last.offset], row->roms[0].count);
        // Leaves no machine memory behind for the next case, whose window check expects none.
        driver->shutdown();
    }
}

// The paddle games bring their own functions for nearly the whole record, but share the board's
// save and load operations and its first input pattern.
TEST_F(Lookup, PaddleGamesBindTheirOwnOperations)
{
    // One field for each operation that differs between the three games, compared by address.
    struct Case {
        const char *name;
        int (*init)(const RomEntry *);
        void (*start)();
        void (*shutdown)();
        uint16_t (*interrupt)();
        uint8_t (*doin)(uint8_t);
        void (*doout)(uint8_t, uint8_t);
        uint8_t (*rdmem)(uint16_t);
        void (*wrmem)(uint16_t, uint8_t);
        void (*nmi)();
    };
    const Case cases[] = {
        {"pong", init_pong, start_pong, shutdown_pong, interrupt_pong, doin_pong, doout_pong,
         rdmem_pong, wrmem_pong, NMI_pong},
        {"pongdbls", init_pongdbls, start_pongdbls, shutdown_pongdbls, interrupt_pongdbls,
         doin_pongdbls, doout_pongdbls, rdmem_pongdbls, wrmem_pongdbls, NMI_pongdbls},
        {"hockeytv", init_hockeytv, start_hockeytv, shutdown_hockeytv, interrupt_hockeytv,
         doin_hockeytv, doout_hockeytv, rdmem_hockeytv, wrmem_hockeytv, NMI_hockeytv},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir(true);  // no ROM files at all: the paddle games load nothing
        memset(driver, 0, sizeof(Driver));
        // The option after the game's name must switch sound on. The board test, which leaves it
        // out, checks the opposite.
        bind({c.name, "-sound"});
        EXPECT_EQ(driver->init, c.init);
        EXPECT_EQ(driver->start, c.start);
        EXPECT_EQ(driver->shutdown, c.shutdown);
        EXPECT_EQ(driver->interrupt, c.interrupt);
        EXPECT_EQ(driver->doin, c.doin);
        EXPECT_EQ(driver->doout, c.doout);
        EXPECT_EQ(driver->rdmem, c.rdmem);
        EXPECT_EQ(driver->wrmem, c.wrmem);
        EXPECT_EQ(driver->nmi, c.nmi);
        EXPECT_EQ(driver->patch, nullptr);
        // State saving is not specific to these games: they bind the same pair as the board games.
        EXPECT_EQ(driver->save, save_state_invaders);
        EXPECT_EQ(driver->load, load_state_invaders);
        EXPECT_EQ(Seams::timer_handler, c.nmi);
        EXPECT_EQ(memcmp(driver->inputs, kPatternA, 22), 0);
        EXPECT_EQ(sound_enable, 1);
        // Their init allocates no machine memory, so no shutdown is needed between the cases.
        EXPECT_EQ(RAM, nullptr);
    }
}

// Tells apart three outcomes: a game on its own board with its own ports, a game on its own board
// with the common ports, and a game bound as usual. The last happens without the option, or when
// the game has no board of its own.
TEST_F(Lookup, BoardOptionRunsAGameOnItsOwnBoardInItsPicturesSize)
{
    // board_option is what the user asks for and own is what must come of it. They differ for
    // invaders, where the option is given but changes nothing.
    struct Case {
        const char *name;
        bool board_option;
        bool own;
        int w, h;
    };
    // On its own board a game's window is 256 by 224 or 224 by 256, depending on the game. In the
    // other cases it keeps the table's 256 by 256.
    const Case cases[] = {
        {"seawolf", true, true, 256, 224},  {"gunfight", true, true, 256, 224},
        {"spcenctr", true, true, 256, 224}, {"m4", true, true, 256, 224},
        {"bowler", true, true, 224, 256},   {"lagunar", true, true, 224, 256},
        {"galxwars", true, true, 224, 256}, {"schaser", true, true, 224, 256},
        {"rollingc", true, true, 224, 256}, {"solfight", true, true, 224, 256},
        {"ozmawars", true, true, 224, 256}, {"280zzzap", true, true, 256, 224},
        {"blueshrk", true, true, 256, 224}, {"boothill", true, true, 256, 224},
        {"checkmat", true, true, 256, 224}, {"dogpatch", true, true, 256, 224},
        {"einnings", true, true, 256, 224}, {"maze", true, true, 256, 224},
        {"phantom2", true, true, 256, 224}, {"shuffle", true, true, 224, 256},
        {"invad2ct", true, true, 224, 256}, {"yosakdon", true, true, 224, 256},
        // A game of the common board, and any game without the option: as always.
        {"invaders", true, false, 256, 256}, {"lupin3", false, false, 256, 256},
        // Lupin III's own board: the common board's ports, its colour memory.
        {"lupin3", true, true, 224, 256},
        {"seawolf", false, false, 256, 256}, {"schaser", false, false, 256, 256},
        {"yosakdon", false, false, 256, 256},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << (c.board_option ? " -board" : ""));
        TempDir dir(true);
        const GameEntry *row = row_of(c.name);
        ASSERT_NE(row, nullptr);
        write_roms(dir, row->roms);
        memset(driver, 0, sizeof(Driver));
        // The lookup reads the option while it binds, so it has to be set before bind. It is
        // assigned in every case, which also clears it where the case has no option.
        host_options.board = c.board_option;

        bind({c.name});

        EXPECT_EQ(running_on_own_board() != nullptr, c.own);
        // The first half guards the second, as running_on_own_board() is null for a game on the
        // common board. For lupin3 with the option this is false although it runs on its own
        // board, so its ports must be the common ones.
        const bool own_ports = c.own && !running_on_own_board()->common_ports;
        EXPECT_EQ(driver->doin, own_ports ? doin_own_board : doin_invaders);
        EXPECT_EQ(driver->doout, own_ports ? doout_own_board : doout_invaders);
        // Writes go through the own board's function even where the ports are common, so this
        // follows c.own and not own_ports.
        if (c.own) {
            EXPECT_EQ(driver->wrmem, wrmem_own_board);
        } else {
            // Compared with the row and not with a fixed function: lupin3 without the option has
            // its own write function, while invaders uses the common one.
            EXPECT_EQ(driver->wrmem, row->wrmem);
        }
        // Reading and the interrupt stay the same whichever board was chosen. Only the ports and
        // the write function are exchanged.
        EXPECT_EQ(driver->rdmem, rdmem_invaders);
        EXPECT_EQ(driver->interrupt, interrupt_invaders);
        EXPECT_EQ(memcmp(driver->inputs, row->inputs, 22), 0);
        EXPECT_EQ(Seams::gfx_w, c.w);
        EXPECT_EQ(Seams::gfx_h, c.h);
        driver->shutdown();
        // The option and the chosen board are kept outside the driver record, so clearing the
        // record for the next case would not undo them.
        host_options.board = false;
        run_on_own_board(nullptr);
    }
}

// On a game's own board a write to any address where its ROM list places an image is ignored,
// above 0x3FFF as below 0x2000, but an image placed in work RAM is RAM; the core's direct
// writes keep to the same rule.
TEST_F(Lookup, OnAnOwnBoardTheRomListsImagesStayRomButInWorkRam)
{
    // Addresses under rom must ignore a write, and those under ram must keep it. They are picked
    // at the edges of the listed images.
    struct Case {
        const char *name;
        std::vector<uint16_t> rom, ram;
    };
    // schaser's images end at 0x47FF, so 0x4800 is already RAM. phantom2 lists an image at 0x2000,
    // inside work RAM, and it can be overwritten. blueshrk's last image ends at 0x17FF, yet 0x1800
    // is still protected because it lies below 0x2000. lupin3 is expected to ignore writes up to
    // 0x5FFF, past its last listed image, which ends at 0x57FF.
    const Case cases[] = {
        {"spcenctr", {0x0000, 0x1FFF, 0x4000, 0x43FF, 0x4800, 0x5FFF}, {0x2000, 0x3FFF, 0x6000, 0xFFFF}},
        {"schaser", {0x4002, 0x4065, 0x47FF}, {0x4800, 0xC400}},
        {"einnings", {0x5000, 0x57FF}, {0x4000, 0x45FF, 0x4FFF, 0x5800}},
        {"phantom2", {0x1FFF}, {0x2000, 0x27FF, 0x4000}},
        {"blueshrk", {0x17FF, 0x1800}, {0x2000, 0x4000, 0x45FF}},
        {"invad2ct", {0x5000, 0x5FFF}, {0x4000, 0x4FFF, 0x6000}},
        {"lupin3", {0x4000, 0x57FF, 0x5800, 0x5FFF}, {0x2000, 0x6000, 0xC400}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir(true);
        const GameEntry *row = row_of(c.name);
        write_roms(dir, row->roms);
        memset(driver, 0, sizeof(Driver));
        // Without the option the usual write function would be bound, and the test would examine
        // the wrong rule.
        host_options.board = true;
        bind({c.name});
        // The table through which the core writes without calling wrmem. It has one pointer for
        // each page of 256 bytes.
        const Z80Memory *memory = board_direct_memory();
        for (uint16_t a : c.rom) {
            const uint8_t before = RAM[a];
            // Writes the complement of what is there, so a write that gets through is sure to
            // change the byte. A fixed value could happen to equal the old one and hide it.
            driver->wrmem(a, static_cast<uint8_t>(~before));
            EXPECT_EQ(RAM[a], before) << std::hex << a;
            // The page is the high byte of the address: 0x4065 is in page 0x40. A null pointer
            // means the core has no direct way to write there, so the rule cannot be bypassed.
            EXPECT_EQ(memory->write[a >> 8], nullptr) << std::hex << a;
        }
        for (uint16_t a : c.ram) {
            // The value differs from what the ROM files were filled with. At 0x2000 phantom2 holds
            // 5 from its fifth image, so reading 0xA7 back shows that the write took effect.
            driver->wrmem(a, 0xA7);
            EXPECT_EQ(RAM[a], 0xA7) << std::hex << a;
        }
        driver->shutdown();
        host_options.board = false;
        // Forgets the chosen board, which would otherwise stay in force after this case.
        run_on_own_board(nullptr);
    }
}

// Uses a game with its own write function, a paddle game and a common board game, bound one after
// another, so a name left over from the previous bind would be noticed.
TEST_F(Lookup, TheBoundRowGivesTheGamesShortName)
{
    for (const char *name : {"lupin3", "pong", "invaders"}) {
        SCOPED_TRACE(name);
        TempDir dir(true);
        for (int i = 0; i < gameCount; i++)
            if (strcmp(gameList[i].name, name) == 0)
                write_roms(dir, gameList[i].roms);
        memset(driver, 0, sizeof(Driver));
        bind({name});
        // Asked while the game is still bound, before the shutdown below.
        EXPECT_STREQ(bound_game_name(), name);
        if (driver->shutdown)
            driver->shutdown();
    }
}

// ---- Loading ----

class Loader : public ::testing::Test {
protected:
    // Gives loadRoms a 64 KB memory in which untouched bytes can be recognised, without a driver
    // or a lookup.
    void SetUp() override
    {
        RAM = static_cast<uint8_t *>(malloc(0x10000));
        // 0xAA is none of the values the tests pass to fill, so a byte that still holds it was not
        // written by the loader.
        memset(RAM, 0xAA, 0x10000);
    }
    void TearDown() override
    {
        free(RAM);
        RAM = nullptr;
    }
    // Belongs to the fixture object, which GoogleTest builds anew for each test, so no files are
    // left over from another test.
    TempDir dir{true};

    // Creates a file of one repeated byte under roms/. The length may differ from the listed one,
    // and zero gives an empty file.
    void fill(const std::string &file, size_t length, uint8_t value)
    {
        dir.write("roms/" + file, std::string(length, static_cast<char>(value)));
    }
    // Both ends are included, so the block of 0x800 bytes at 0 is checked as 0x0000 to 0x07FF.
    bool region_is(int from, int to, uint8_t value)
    {
        // The counter is wider than 16 bits on purpose: callers pass 0xFFFF as the end, and a
        // 16-bit counter would wrap to 0 and never leave the loop.
        for (int a = from; a <= to; a++)
            if (RAM[a] != value)
                return false;
        return true;
    }
};

// Runs two lists over the same memory without clearing it, so the second part also shows that a
// load leaves alone what lies outside its own images.
TEST_F(Loader, LaterEntriesOverwriteEarlierOnes)
{
    // sitv: "invaders/invaders.e" lands over "sitv/tv04.m1".
    fill("invaders/invaders.h", 0x800, 0x11);
    fill("sitv/tv02.rp1", 0x800, 0x22);
    fill("sitv/tv03.n1", 0x800, 0x33);
    fill("sitv/tv04.m1", 0x800, 0x44);
    fill("invaders/invaders.e", 0x800, 0x55);
    // Zero means that every entry was loaded. A failure gives -1.
    ASSERT_EQ(loadRoms(sitvRom), 0);
    EXPECT_TRUE(region_is(0x0000, 0x07FF, 0x11));
    EXPECT_TRUE(region_is(0x0800, 0x0FFF, 0x22));
    EXPECT_TRUE(region_is(0x1000, 0x17FF, 0x33));
    // Both files were listed at 0x1800. The later one wins, so nothing of 0x44 is left.
    EXPECT_TRUE(region_is(0x1800, 0x1FFF, 0x55));
    EXPECT_TRUE(region_is(0x2000, 0xFFFF, 0xAA));

    // gunfight: 0x800-byte images 0x400 apart, each overwriting the upper half of the last.
    fill("gunfight/7609h.bin", 0x800, 0x01);
    fill("gunfight/7609g.bin", 0x800, 0x02);
    fill("gunfight/7609f.bin", 0x800, 0x03);
    fill("gunfight/7609e.bin", 0x800, 0x04);
    ASSERT_EQ(loadRoms(gunfightRom), 0);
    EXPECT_TRUE(region_is(0x0000, 0x03FF, 0x01));
    EXPECT_TRUE(region_is(0x0400, 0x07FF, 0x02));
    EXPECT_TRUE(region_is(0x0800, 0x0BFF, 0x03));
    // The last image keeps all of its 0x800 bytes because nothing follows it, while each of the
    // three before keeps its first 0x400.
    EXPECT_TRUE(region_is(0x0C00, 0x13FF, 0x04));
    EXPECT_TRUE(region_is(0x1400, 0x17FF, 0x33));  // untouched: still sitv's
}

// The length in the list is a limit and not a demand: a file of another size is accepted without a
// message, and no byte outside the entry's own range changes.
TEST_F(Loader, ShortFileFillsOnlyTheStartAndLongFileIsCut)
{
    fill("invaders/invaders.h", 0x400, 0x11);   // half of its 0x800
    fill("invaders/invaders.g", 0x1000, 0x22);  // twice its 0x800
    fill("invaders/invaders.f", 0, 0);          // empty
    fill("invaders/invaders.e", 0x800, 0x44);
    // The output is captured to show that a wrong size is not even warned about.
    testing::internal::CaptureStdout();
    ASSERT_EQ(loadRoms(invadersRom), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(region_is(0x0000, 0x03FF, 0x11));
    // The rest of a short image keeps the old memory contents. It is not filled with zeros.
    EXPECT_TRUE(region_is(0x0400, 0x07FF, 0xAA));
    EXPECT_TRUE(region_is(0x0800, 0x0FFF, 0x22));
    // Checks two things at once: the empty file wrote nothing, and the second half of the overlong
    // file before it did not spill into this block.
    EXPECT_TRUE(region_is(0x1000, 0x17FF, 0xAA));
    EXPECT_TRUE(region_is(0x1800, 0x1FFF, 0x44));
    EXPECT_TRUE(region_is(0x2000, 0x27FF, 0xAA));
}

// Leaves out each of the four files in turn, so the first, the middle and the last position are
// all covered.
TEST_F(Loader, MissingFileStopsWithItsNameAndKeepsEarlierEntries)
{
    const char *files[] = {"invaders/invaders.h", "invaders/invaders.g", "invaders/invaders.f",
                           "invaders/invaders.e"};
    for (int missing = 0; missing < 4; missing++) {
        SCOPED_TRACE(missing);
        TempDir sub(true);
        // Cleared for every round, as the blocks loaded in the previous one would look like
        // results of this one.
        memset(RAM, 0xAA, 0x10000);
        for (int i = 0; i < 4; i++)
            if (i != missing)
                sub.write(std::string("roms/") + files[i], std::string(0x800, static_cast<char>(i + 1)));
        testing::internal::CaptureStdout();
        EXPECT_EQ(loadRoms(invadersRom), -1);
        // The message gives the path as it stands in the list, without the leading roms directory.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("Unable to open '") + files[missing] + "'.\n");
        // With missing = 2 the first two blocks hold 1 and 2, and the last two stay 0xAA. The
        // fourth file exists, so this shows that loading stops at the first failure and does not
        // skip over it.
        for (int i = 0; i < 4; i++)
            EXPECT_TRUE(region_is(i * 0x800, i * 0x800 + 0x7FF, i < missing ? i + 1 : 0xAA)) << i;
    }
}

// All four entries of the list name one file, and each must receive it from its first byte. If a
// reader went on from where the last entry stopped, the second copy would already be wrong.
TEST_F(Loader, SameFileLoadedAtSeveralPlaces)
{
    // A varying pattern, so that an image shifted by a few bytes does not compare equal as a
    // constant fill would.
    std::string image(0x800, 0);
    for (size_t i = 0; i < image.size(); i++)
        image[i] = static_cast<char>(i * 7);
    dir.write("roms/spcewar1/spcewarl.1", image);
    ASSERT_EQ(loadRoms(spcewar1Rom), 0);
    for (int copy = 0; copy < 4; copy++)
        EXPECT_EQ(memcmp(RAM + copy * 0x800, image.data(), 0x800), 0) << copy;
}

// ---- Loading sets the way people keep them: other letter cases and zip archives ----

// One image per file name of a list, the same each time it is asked for.
std::string image_of(const std::string &file, int length)
{
    // std::hash is sure to repeat its results only within one run of the program. That is enough,
    // because images are written and compared in the same run.
    const size_t seed = std::hash<std::string>{}(file);
    std::string image(static_cast<size_t>(length), 0);
    // The term k * 31 alone would repeat every 256 bytes, and k / 256 makes successive blocks
    // differ: byte 256 is one more than byte 0. A block loaded at the wrong place therefore shows.
    for (size_t k = 0; k < image.size(); k++)
        image[k] = static_cast<char>(seed + k * 31 + k / 256);
    return image;
}

// The two case layouts change the file name and leave the directory as listed. The plain zip holds
// lower-case names at its top level.
enum class Layout { loose, lower_case, upper_case, zip, zip_in_folder };

// Writes the files of a list into roms/ in one layout. An archive holds a directory's files;
// in zip_in_folder they sit in a folder named after it, in upper case.
void write_set(const TempDir &dir, const RomEntry *list, Layout layout)
{
    // Works on its own copy of the string and takes the conversion as a parameter. The cast to
    // unsigned char is needed because tolower and toupper are undefined for negative values, which
    // a plain char can have.
    auto cased = [](std::string s, int (*to)(int)) {
        for (char &ch : s)
            ch = static_cast<char>(to(static_cast<unsigned char>(ch)));
        return s;
    };
    // Archives are gathered first and written at the end, since a list can return to a directory
    // after naming others. The inner map also folds repeats: spcewar1 lists one file four times,
    // and its archive gets a single member.
    std::map<std::string, std::map<std::string, std::string>> archives;  // dir -> file -> image
    for (int i = 0; i < list[0].count; i++) {
        const std::string path = list[i].filename;
        // Splits at the first slash. The directory decides the archive, so "invaders/invaders.e"
        // in sitv's list goes to invaders.zip and not to sitv.zip.
        const std::string game = path.substr(0, path.find('/')), file = path.substr(path.find('/') + 1);
        // Derived from the listed path and not from the changed name, so every layout of a list
        // carries the same bytes and the results can be compared.
        const std::string image = image_of(path, list[i].length);
        switch (layout) {
        case Layout::loose: dir.write("roms/" + path, image); break;
        case Layout::lower_case: dir.write("roms/" + game + "/" + cased(file, tolower), image); break;
        case Layout::upper_case: dir.write("roms/" + game + "/" + cased(file, toupper), image); break;
        case Layout::zip: archives[game][cased(file, tolower)] = image; break;
        case Layout::zip_in_folder: archives[game][game + "/" + cased(file, toupper)] = image; break;
        }
    }
    // Not entered for the three loose layouts, as they leave the map empty.
    for (const auto &[game, files] : archives) {
        std::vector<ZipMember> members;
        for (const auto &[name, image] : files)
            members.push_back({name, image});
        write_zip(dir.path() + "/roms/" + game + ".zip", members);
    }
}

// Every layout gives the machine memory that loose files at the listed names give. sicv and
// earthinv list names with capitals; sitv and earthinv borrow other games' files; gunfight
// overlaps its images and spcewar1 loads one file four times.
TEST_F(Loader, EveryLayoutLoadsAsLooseFilesDo)
{
    const struct {
        const char *game;
        const RomEntry *list;
    } games[] = {{"invaders", invadersRom}, {"sitv", sitvRom},         {"sicv", sicvRom},
                 {"earthinv", earthinvRom}, {"gunfight", gunfightRom}, {"spcewar1", spcewar1Rom}};
    const struct {
        const char *name;
        Layout layout;
    } layouts[] = {{"lower case", Layout::lower_case},
                   {"upper case", Layout::upper_case},
                   {"zip", Layout::zip},
                   {"zip with a folder", Layout::zip_in_folder}};
    for (const auto &g : games) {
        // The whole 64 KB after loading loose files, with the gaps still at 0xAA, serves as the
        // reference for the other layouts.
        std::vector<uint8_t> want;
        {
            // Limited to this block, so that the loose files are out of the way before the other
            // layouts are tried.
            TempDir loose(true);
            write_set(loose, g.list, Layout::loose);
            memset(RAM, 0xAA, 0x10000);
            // Fatal, because without a valid reference the comparisons below would mean nothing.
            ASSERT_EQ(loadRoms(g.list), 0) << g.game;
            want.assign(RAM, RAM + 0x10000);
        }
        for (const auto &l : layouts) {
            SCOPED_TRACE(std::string(g.game) + ", " + l.name);
            TempDir kept(true);
            write_set(kept, g.list, l.layout);
            if (l.layout == Layout::zip || l.layout == Layout::zip_in_folder) {
                // If loose files lay beside the archive, the load could succeed without the
                // archive being opened at all.
                ASSERT_FALSE(kept.exists(std::string("roms/") + g.game));  // archives only
            }
            // Without this the memory would still hold the right result from the layout before,
            // and a loader that did nothing would pass.
            memset(RAM, 0xAA, 0x10000);
            testing::internal::CaptureStdout();
            EXPECT_EQ(loadRoms(g.list), 0);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
            // Compares everything, so bytes written outside the listed images are noticed as well.
            EXPECT_TRUE(std::equal(want.begin(), want.end(), RAM));
        }
    }
}

// The archive opens and is sound but lacks the last listed file. The result is the same as for a
// missing loose file.
TEST_F(Loader, MemberMissingFromTheArchiveIsNamedAndEarlierEntriesStay)
{
    write_zip(dir.path() + "/roms/invaders.zip", {{"invaders.h", std::string(0x800, 0x11)},
                                                  {"invaders.g", std::string(0x800, 0x22)},
                                                  {"invaders.f", std::string(0x800, 0x33)}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadRoms(invadersRom), -1);
    // The message gives the path from the list, not the archive that was searched.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to open 'invaders/invaders.e'.\n");
    EXPECT_TRUE(region_is(0x0000, 0x07FF, 0x11));
    EXPECT_TRUE(region_is(0x0800, 0x0FFF, 0x22));
    EXPECT_TRUE(region_is(0x1000, 0x17FF, 0x33));
    EXPECT_TRUE(region_is(0x1800, 0xFFFF, 0xAA));
}

// A broken archive stops the loading with one line; nothing of it reaches memory.
TEST_F(Loader, BrokenArchiveIsNamedWithItsProblem)
{
    const std::vector<ZipMember> members = {{"invaders.h", std::string(0x800, 0x11)},
                                            {"invaders.g", std::string(0x800, 0x22)},
                                            {"invaders.f", std::string(0x800, 0x33)},
                                            {"invaders.e", std::string(0x800, 0x44)}};
    // The images have to lie in the archive as plain bytes, because the damage below is done by
    // searching for one of them.
    write_zip(dir.path() + "/good.zip", members, true);
    const std::string good = dir.read("good.zip");
    std::string bad_crc = good;
    // Flips one bit inside the second image. The checksum recorded in the archive still belongs to
    // the unchanged data, so the two no longer agree.
    bad_crc[bad_crc.find(std::string(0x800, 0x22)) + 0x123] ^= 0x01;

    struct Case {
        const char *what;
        std::string archive;
        const char *message;
        // Zero when the archive cannot be opened at all. It is 1 for the bad checksum, since the
        // member before the damaged one is fine.
        int loaded;  // entries in memory before the failure
    };
    // A zip archive is found from the record at its end, so the loss of even the last byte makes
    // it count as no archive. The damaged member is reported differently, with its own name and
    // that of the archive.
    const Case cases[] = {
        {"not a zip", "ROM images, honest", "Unable to read 'roms/invaders.zip': Not a zip archive.\r\n", 0},
        {"empty", "", "Unable to read 'roms/invaders.zip': Not a zip archive.\r\n", 0},
        {"cut in half", good.substr(0, good.size() / 2),
         "Unable to read 'roms/invaders.zip': Not a zip archive.\r\n", 0},
        {"cut short by a byte", good.substr(0, good.size() - 1),
         "Unable to read 'roms/invaders.zip': Not a zip archive.\r\n", 0},
        {"a member with a bad CRC", bad_crc,
         "Unable to read 'invaders.g' in 'roms/invaders.zip': CRC error.\r\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        memset(RAM, 0xAA, 0x10000);
        dir.write("roms/invaders.zip", c.archive);
        testing::internal::CaptureStdout();
        EXPECT_EQ(loadRoms(invadersRom), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        // For the bad checksum the first block is 0x11 and the second stays 0xAA. The damaged
        // image must therefore be checked before any of it is copied to the machine memory.
        for (int i = 0; i < 4; i++)
            EXPECT_TRUE(region_is(i * 0x800, i * 0x800 + 0x7FF, i < c.loaded ? 0x11 * (i + 1) : 0xAA)) << i;
        EXPECT_TRUE(region_is(0x2000, 0xFFFF, 0xAA));
    }
}

// Only a regular file is an image: a directory or a FIFO at the path is passed over (the
// next places are still tried), and looking at a FIFO never waits for a writer.
TEST_F(Loader, PathThatIsNoRegularFileIsNoImage)
{
    // The first file of the list, so the loader meets the odd object before it has loaded
    // anything.
    const std::string path = dir.path() + "/roms/invaders/invaders.h";
    struct Case {
        const char *what;
        bool fifo;
        bool archive;
    };
    // Each kind of object is tried without and with an archive. The second form shows whether the
    // search goes on after the object was passed over.
    const Case cases[] = {{"directory", false, false},
                          {"FIFO", true, false},
                          {"directory, image in the archive", false, true},
                          {"FIFO, image in the archive", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both mkfifo and create_directory need the path to be free, and the archive of an earlier
        // case must not remain.
        std::filesystem::remove_all(dir.path() + "/roms");
        std::filesystem::create_directories(dir.path() + "/roms/invaders");
        if (c.fifo)
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else
            std::filesystem::create_directory(path);
        if (c.archive)
            write_zip(dir.path() + "/roms/invaders.zip", {{"invaders.h", std::string(0x800, 0x11)}});
        memset(RAM, 0xAA, 0x10000);

        // Polled by this thread while the loader runs, hence atomic. The plain result is safe to
        // read because that happens after the join.
        std::atomic<bool> done{false};
        int result = 0;
        testing::internal::CaptureStdout();
        // Runs on a thread of its own so that a loader stuck on the FIFO fails the test instead of
        // hanging it.
        std::thread loader([&] {
            result = loadRoms(invadersRom);
            done = true;
        });
        // Waits for at most 200 times 10 ms, about two seconds, and leaves as soon as the loader
        // is done.
        for (int i = 0; i < 200 && !done; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Recorded before the writer is opened below. Afterwards a stuck loader would finish too,
        // and the difference would be lost.
        const bool waited = !done;
        if (waited) {
            // A reader blocked in open on a FIFO continues once a writer opens it. O_NONBLOCK
            // makes this call fail at once if no reader is there, instead of blocking this thread
            // in turn.
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);  // lets it go on
            if (writer >= 0)
                close(writer);
        }
        // After this the output is complete and result can be read without a race.
        loader.join();
        const std::string out = testing::internal::GetCapturedStdout();

        EXPECT_FALSE(waited) << "the loader waits on the FIFO";
        // The load fails in every case, as the second file does not exist anywhere. The message
        // and the memory tell how far it got.
        EXPECT_EQ(result, -1);
        if (c.archive) {
            // The complaint is about the second file, which proves that the first came from the
            // archive.
            EXPECT_EQ(out, "Unable to open 'invaders/invaders.g'.\n");
            EXPECT_TRUE(region_is(0x0000, 0x07FF, 0x11));
        } else {
            EXPECT_EQ(out, "Unable to open 'invaders/invaders.h'.\n");
            EXPECT_TRUE(region_is(0x0000, 0x07FF, 0xAA));
        }
        EXPECT_TRUE(region_is(0x0800, 0xFFFF, 0xAA));
    }
}

// A file that exists but cannot be read counts as one that cannot be opened, even when the
// archive has the image. /proc/self/mem is a regular file whose reads at address 0 fail.
TEST_F(Loader, UnreadableFileGetsTheSameMessage)
{
    std::filesystem::create_directories(dir.path() + "/roms/invaders");
    std::filesystem::create_symlink("/proc/self/mem", dir.path() + "/roms/invaders/invaders.h");
    // The archive offers a good image, so the failure below shows that the loader did not fall
    // back to it. A directory or FIFO at the path is treated the other way: there the archive is
    // used.
    write_zip(dir.path() + "/roms/invaders.zip", {{"invaders.h", std::string(0x800, 0x11)}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadRoms(invadersRom), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to open 'invaders/invaders.h'.\n");
    EXPECT_TRUE(region_is(0x0000, 0xFFFF, 0xAA));
}

// sitv takes its files from two archives; each is opened once for the whole list.
TEST_F(Loader, EachArchiveIsOpenedOnceForTheWholeList)
{
    write_set(dir, sitvRom, Layout::zip);
    // Created after the archives are written, so that it counts the loader's file operations
    // alone.
    FileIoCounter io;
    ASSERT_EQ(loadRoms(sitvRom), 0);
    // sitv's list takes its first and last files from invaders and the three between from sitv. A
    // count of one for invaders.zip means it stayed open, or was remembered, while the other
    // archive was in use. Comparing whole maps also rules out any further path.
    EXPECT_EQ(io.opens, (std::map<std::string, int>{{"roms/invaders.zip", 1}, {"roms/sitv.zip", 1}}));
}

// A request to end the program (a signal, the close button) stops the loading between two
// files, and inside an archive at its next read, however many members its directory lists. The
// loader then says nothing: the caller ends the program as asked.
TEST_F(Loader, ARequestToEndStopsTheLoadingWithoutAWord)
{
    // The request arrives at a chosen read, and the counts of opens and reads show how soon the
    // loader reacted.
    struct Case {
        const char *what;
        bool archive;
        int request_at_read;  // 0: before the loading
        int opens, reads;     // what the loading did in all
        int loaded;           // images in memory
    };
    // In the second case the request comes during the first read: that image still reaches memory,
    // but the second file is never opened. In the third case the loader stops right after the
    // second read, before any image is loaded.
    const Case cases[] = {
        {"before the loading", false, 0, 0, 0, 0},
        {"while the first file is read", false, 1, 1, 1, 1},
        {"while the archive's directory is read", true, 2, 1, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir sub(true);
        if (c.archive) {
            std::vector<ZipMember> images;
            // substr(9) removes "invaders/", which is nine characters, because the members carry
            // bare file names.
            for (int i = 0; i < 4; i++)
                images.push_back({std::string(invadersRom[i].filename).substr(9), std::string(0x800, 0x11)});
            // A long member directory leaves the loader with plenty still to read when the request
            // comes.
            write_zip_with_many_members(sub.path() + "/roms/invaders.zip", images, 20000);
        } else {
            write_set(sub, invadersRom, Layout::loose);
        }
        memset(RAM, 0xAA, 0x10000);
        // The request is global state and would carry over from the case before, stopping this one
        // at once.
        forget_ending_request_for_tests();
        FileIoCounter io;
        // Static, so that the callback below can use it without a capture. It is assigned
        // separately because a static initialiser would run for the first case alone.
        static int request_at;
        request_at = c.request_at_read;
        if (request_at == 0)
            request_ending(143);
        // The callback receives the running number of reads. With request_at 0 it does nothing,
        // since the request was already made above.
        io.on_read = [](int reads) {
            if (reads == request_at)
                request_ending(143);
        };
        testing::internal::CaptureStdout();
        EXPECT_EQ(loadRoms(invadersRom), -1);
        // The result is -1 as for a missing file, so the silence is what tells the two apart.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // Opens are counted for each path, and the case states their sum.
        int opens = 0;
        for (const auto &[path, n] : io.opens)
            opens += n;
        EXPECT_EQ(opens, c.opens);
        EXPECT_EQ(io.reads, c.reads);
        // Compares two truth values: the first block must be untouched exactly when nothing was to
        // be loaded. Its contents are not examined here.
        EXPECT_EQ(region_is(0x0000, 0x07FF, 0xAA), c.loaded == 0);
        EXPECT_TRUE(region_is(0x0800, 0xFFFF, 0xAA));
    }
    // The last case leaves a request pending, which would stop the loads of later tests.
    forget_ending_request_for_tests();
}

// Names from an archive show in a message on one line: control characters escaped, a long
// name cut.
TEST_F(Loader, NamesInMessagesStayOnOneLine)
{
    // The folder is not named after the game, yet the member is still found by its file name. Its
    // newline and its length are what the message has to cope with.
    const std::string folder = "dump\n" + std::string(300, 'x') + "/";
    write_zip(dir.path() + "/good.zip", {{folder + "invaders.h", std::string(0x800, 0x11)}}, true);
    std::string archive = dir.read("good.zip");
    // Damages one byte of the image so that the loader has to report the member by name.
    archive[archive.find(std::string(0x800, 0x11)) + 5] ^= 0x01;
    dir.write("roms/invaders.zip", archive);
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadRoms(invadersRom), -1);
    // The newline becomes a backslash and an n, so "dump" with its escape takes six characters.
    // With 194 of the 300 x's that makes 200, after which the name is cut and three dots follow.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to read 'dump\\n" + std::string(194, 'x') + "...' in 'roms/invaders.zip': CRC error.\r\n");
}

}  // namespace
