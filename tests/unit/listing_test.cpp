// "kavrel -list": what each game's line says about the ROM images under roms/.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/driver.h"
#include "catalogue/listing.h"
#include "catalogue/roms.h"
#include "catalogue/files.h"
#include "support.h"
#include "zip_writer.h"

namespace {

const GameEntry &row(const char *name)
{
    for (int i = 0; i < gameCount; i++)
        if (strcmp(gameList[i].name, name) == 0)
            return gameList[i];
    throw std::runtime_error(name);
}

// Writes every file of a game's list loose, except those named in `leave_out`.
void write_set(const TempDir &dir, const char *game, std::vector<std::string> leave_out = {})
{
    const RomEntry *list = row(game).roms;
    for (int i = 0; i < list[0].count; i++) {
        const std::string file = list[i].filename;
        if (std::find(leave_out.begin(), leave_out.end(), file) == leave_out.end())
            dir.write("roms/" + file, std::string(static_cast<size_t>(list[i].length), 'x'));
    }
}

// The members of a game's list as an archive holds them.
std::vector<ZipMember> members(const char *game, std::vector<std::string> leave_out = {})
{
    std::vector<ZipMember> m;
    const RomEntry *list = row(game).roms;
    for (int i = 0; i < list[0].count; i++) {
        std::string file = list[i].filename;
        if (std::find(leave_out.begin(), leave_out.end(), file) == leave_out.end())
            m.push_back({file.substr(file.find('/') + 1), std::string(16, 'x')});
    }
    return m;
}

TEST(Listing, EachGamesLineSaysWhatItsRomSetAllows)
{
    TempDir dir(true);
    write_set(dir, "invaders");
    write_set(dir, "lrescue", {"lrescue/lrescue.3", "lrescue/lrescue.6"});
    // sicv's list names Cv17.bin ... and cv01_1.bin: here every name is in upper case.
    for (const char *f : {"CV17.BIN", "CV18.BIN", "CV19.BIN", "CV20.BIN", "CV01_1.BIN", "CV02_2.BIN"})
        dir.write(std::string("roms/sicv/") + f, "x");
    write_zip(dir.path() + "/roms/sisv.zip", members("sisv", {"invaders/invaders.g"}));  // those come from invaders/
    write_zip(dir.path() + "/roms/galxwars.zip", members("galxwars", {"galxwars/univgw6.3"}));
    dir.write("roms/seawolf.zip", "not an archive at all");
    dir.write("roms/spcewar1/spcewarl.1", "x");  // one file, loaded four times
    dir.write("roms/alieninv/1h.bin", "x");
    dir.write("roms/alieninv/1g.bin/x", "");     // a directory by a file's name is no file

    struct Case {
        const char *game;
        bool board;
        std::string line;
    };
    const Case cases[] = {
        {"pong", false, "built in"},
        {"hockeytv", true, "built in"},
        {"invaders", false, "ready"},
        {"invaders", true, "ready"},  // a game of the common board
        {"sitv", false, "missing 3 of 5: sitv/tv02.rp1"},  // two of its files are invaders'
        {"lrescue", false, "missing 2 of 6: lrescue/lrescue.3"},
        {"sicv", false, "ready"},
        // sv0h.bin and sv02.bin from sisv.zip, invaders' two, sicv's two in upper case.
        {"sisv", false, "missing 1 of 7: sitv/tv04.m1"},
        {"galxwars", false, "missing 1 of 6: galxwars/univgw6.3"},
        {"galxwars", true, "missing 1 of 6: galxwars/univgw6.3; on its own board"},
        {"seawolf", false, "cannot read 'roms/seawolf.zip': Not a zip archive"},
        {"seawolf", true, "cannot read 'roms/seawolf.zip': Not a zip archive; on its own board"},
        {"spcewar1", false, "ready"},
        {"alieninv", false, "missing 3 of 4: alieninv/1g.bin"},
        {"ace", false, "missing 5 of 5: ace/ace.a1"},
    };
    KeptFiles roms("roms");
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.game << (c.board ? " -board" : ""));
        EXPECT_EQ(listing_line(row(c.game), roms, c.board), c.line);
    }
    dir.write("roms/sitv/tv04.m1", "x");
    KeptFiles again("roms");
    EXPECT_EQ(listing_line(row("sisv"), again, false), "ready");
}

// A game's folder that cannot be read is said to be so, on its first file, as an unreadable file
// is; what can still be found (an exact name in a folder that can be searched but not listed,
// the game's archive) is found.
TEST(Listing, AnUnreadableGameFolderIsUnreadableNotMissing)
{
    TempDir dir(true);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // for nobody, when the test runs as root
    write_set(dir, "lrescue");
    write_set(dir, "invaders");
    write_set(dir, "sicv");
    write_set(dir, "sitv", {"sitv/tv02.rp1"});
    dir.write("roms/sicv/CV17.BIN", "x");  // in another letter case than its list says
    std::filesystem::remove(dir.path() + "/roms/sicv/Cv17.bin");
    write_zip(dir.path() + "/roms/galxwars.zip", members("galxwars"));
    write_set(dir, "galxwars");

    struct Case {
        const char *folder;
        mode_t mode;
        const char *game;
        std::string line;
    };
    const Case cases[] = {
        {"lrescue", 0000, "lrescue", "missing 6 of 6: lrescue/lrescue.1 (unreadable)"},
        {"lrescue", 0111, "lrescue", "ready"},  // searched, not listed: every exact name found
        {"invaders", 0000, "invaders", "missing 4 of 4: invaders/invaders.h (unreadable)"},
        {"invaders", 0000, "sitv", "missing 3 of 5: invaders/invaders.h (unreadable)"},
        {"sitv", 0000, "sitv", "missing 3 of 5: sitv/tv02.rp1 (unreadable)"},
        // A name in another letter case is found only by listing the folder.
        {"sicv", 0111, "sicv", "missing 1 of 6: sicv/Cv17.bin (unreadable)"},
        {"sicv", 0555, "sicv", "ready"},
        {"galxwars", 0000, "galxwars", "ready"},  // from its archive
        {"lrescue", 0755, "lrescue", "ready"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.folder << " " << std::oct << c.mode << " " << c.game);
        const std::string folder = dir.path() + "/roms/" + c.folder;
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        const std::optional<std::string> line = as_unprivileged_user([&c] {
            KeptFiles roms("roms");
            return listing_line(row(c.game), roms, false);
        });
        chmod(folder.c_str(), 0755);
        if (!line)
            GTEST_SKIP() << "root could not run the listing as the user nobody";
        EXPECT_EQ(*line, c.line);
    }
}

TEST(Listing, ReadsNoImage)
{
    TempDir dir(true);
    write_set(dir, "invaders");
    FileIoCounter io;
    KeptFiles roms("roms");
    EXPECT_EQ(listing_line(row("invaders"), roms, false), "ready");
    EXPECT_EQ(io.reads, 0);
    EXPECT_EQ(io.opens.size(), 4u);

    // A member whose bytes fail their CRC check is listed as there: only the archive's
    // directory is read, never a member (the loader, which reads it, says what is wrong).
    std::vector<ZipMember> m = members("lrescue");
    m[0].bytes = "MEMBER-BYTES";
    write_zip(dir.path() + "/roms/lrescue.zip", m, true);
    std::string zip = dir.read("roms/lrescue.zip");
    zip.replace(zip.find("MEMBER-BYTES"), 6, "DAMAGE");
    dir.write("roms/lrescue.zip", zip);
    EXPECT_EQ(listing_line(row("lrescue"), roms, false), "ready");
    EXPECT_EQ(read_kept_file("roms", "lrescue/lrescue.1", 0x800).status, FileStatus::bad_archive);
}

}  // namespace
