// The ROM and sample paths: the folders of -rompath and -samplepath, the default path, and a
// search across several folders; and where the system-wide settings files are.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "catalogue/files.h"
#include "host/folders.h"
#include "host/options.h"
#include "host/settings.h"
#include "support.h"
#include "zip_writer.h"

namespace {

using Folders = std::vector<std::string>;

TEST(FolderPath, SplitsAtSemicolonsInOrderWithTheHomeForATilde)
{
    struct Case {
        const char *text, *home;
        Folders expected;
    };
    const Case cases[] = {
        {"a;b;c", "/home/u", {"a", "b", "c"}},
        {"/x/roms", "/home/u", {"/x/roms"}},
        {";a;;b;", "/home/u", {"a", "b"}},  // ';' at the ends or doubled names no folder
        {";;", "/home/u", {}},
        {"~/roms;~", "/home/u", {"/home/u/roms", "/home/u"}},
        {"~/roms", "/home/u/", {"/home/u/roms"}},
        {"a/~/b;~user/roms", "/home/u", {"a/~/b", "~user/roms"}},  // only a leading "~" or "~/"
        {"~/roms", nullptr, {"~/roms"}},                        // no home: as written
        {"~/roms", "", {"~/roms"}},
        {"my roms;x", "/h", {"my roms", "x"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(folder_path(c.text, c.home), c.expected) << c.text << " home " << (c.home ? c.home : "(unset)");
}

TEST(FolderPath, TheDefaultIsTheWorkingFolderThenTheUsersDataThenTheInstalledSet)
{
    struct Case {
        const char *working, *xdg_data_home, *home, *installed;
        Folders expected;
    };
    const Case cases[] = {
        {"roms", nullptr, "/home/u", nullptr, {"roms", "/home/u/.local/share/kavrel/roms"}},
        {"roms", "/data/", "/home/u", nullptr, {"roms", "/data/kavrel/roms"}},
        {"roms", "relative", "/home/u", nullptr, {"roms", "/home/u/.local/share/kavrel/roms"}},
        {"roms", "", "/home/u", nullptr, {"roms", "/home/u/.local/share/kavrel/roms"}},
        {"roms", nullptr, nullptr, nullptr, {"roms"}},
        {"samples", nullptr, "/home/u", "/usr/share/games/kavrel/samples",
         {"samples", "/home/u/.local/share/kavrel/samples", "/usr/share/games/kavrel/samples"}},
        {"samples", nullptr, nullptr, "", {"samples"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(default_folder_path(c.working, c.xdg_data_home, c.home, c.installed), c.expected) << c.working;
}

// Each file comes from the first folder that has it, each folder searched as one folder alone is.
TEST(FolderSearch, EachFileFromTheFirstFolderThatHasItAndASetSplitAcrossThem)
{
    TempDir dir;
    const std::string a = dir.path() + "/a", b = dir.path() + "/b", gone = dir.path() + "/gone";
    dir.write("a/invaders/invaders.h", "from a");
    dir.write("b/invaders/invaders.h", "from b");   // the same file in two folders
    dir.write("b/invaders/INVADERS.G", "g in b");   // another letter case, in the second folder
    write_zip(b + "/sitv.zip", {{"tv02.rp1", "tv02 in b.zip"}});
    dir.write("a/sitv/tv03.n1", "tv03 in a");       // sitv split across both folders

    KeptFiles kept(Folders{gone, a, b});  // a folder that is not there is passed over
    struct Case {
        const char *path;
        FileStatus status;
        std::string bytes;
    };
    const Case cases[] = {
        {"invaders/invaders.h", FileStatus::found, "from a"},
        {"invaders/invaders.g", FileStatus::found, "g in b"},
        {"sitv/tv02.rp1", FileStatus::found, "tv02 in b.zip"},
        {"sitv/tv03.n1", FileStatus::found, "tv03 in a"},
        {"sitv/tv04.m1", FileStatus::missing, ""},
    };
    for (const Case &c : cases) {
        const FileContents f = kept.read(c.path, 100);
        EXPECT_EQ(f.status, c.status) << c.path;
        EXPECT_EQ(std::string(f.bytes.begin(), f.bytes.end()), c.bytes) << c.path;
    }
    // The order decides: b before a.
    const FileContents f = KeptFiles(Folders{b, a}).read("invaders/invaders.h", 100);
    EXPECT_EQ(std::string(f.bytes.begin(), f.bytes.end()), "from b");
    EXPECT_EQ(KeptFiles(Folders{}).read("invaders/invaders.h", 100).status, FileStatus::missing);
}

// A broken archive in an earlier folder stops the search, as it does in one folder.
TEST(FolderSearch, ABrokenArchiveIsReportedWhereverItIs)
{
    TempDir dir;
    dir.write("a/invaders.zip", "not a zip");
    dir.write("b/invaders/invaders.h", "h");
    const FileContents f = KeptFiles(Folders{dir.path() + "/a", dir.path() + "/b"}).read("invaders/invaders.e", 10);
    EXPECT_EQ(f.status, FileStatus::bad_archive);
    EXPECT_NE(f.message.find("invaders.zip"), std::string::npos) << f.message;
}

// A folder that cannot be read hides nothing a later folder has; what no folder has is
// unreadable rather than missing.
TEST(FolderSearch, AnUnreadableFolderIsPassedForALaterOne)
{
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // for nobody, when the test runs as root
    dir.write("a/invaders/invaders.h", "h in a");
    dir.write("a/invaders/invaders.g", "g in a");
    dir.write("b/invaders/invaders.g", "g in b");
    const std::string a = dir.path() + "/a", b = dir.path() + "/b";
    ASSERT_EQ(chmod(a.c_str(), 0000), 0);
    const std::optional<std::string> seen = as_unprivileged_user([&] {
        KeptFiles kept(Folders{a, b});
        const FileContents g = kept.read("invaders/invaders.g", 10);
        const FileContents h = kept.read("invaders/invaders.h", 10);
        return std::string(g.bytes.begin(), g.bytes.end()) + "," +
               (h.status == FileStatus::unreadable ? "unreadable" : "not unreadable");
    });
    chmod(a.c_str(), 0755);
    if (!seen)
        GTEST_SKIP() << "root could not search as the user nobody";
    EXPECT_EQ(*seen, "g in b,unreadable");
}

// A folder that is there but cannot be read is named; one that is not there is not.
TEST(FolderSearch, AFolderThatCannotBeReadIsNamedOneThatIsNotThereIsNot)
{
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    dir.write("file", "not a folder");
    dir.write("locked/x", "x");
    dir.write("open/x", "x");
    const std::string locked = dir.path() + "/locked";
    ASSERT_EQ(chmod(locked.c_str(), 0000), 0);
    const std::optional<std::string> seen = as_unprivileged_user([&] {
        std::string all;
        for (const std::string &line :
             unreadable_folders({dir.path() + "/gone", locked, dir.path() + "/open", dir.path() + "/file"}))
            all += line + "\n";
        return all;
    });
    chmod(locked.c_str(), 0755);
    if (!seen)
        GTEST_SKIP() << "root could not look as the user nobody";
    EXPECT_EQ(*seen, "Unable to read the folder '" + locked + "': Permission denied.\n" +
                         "Unable to read the folder '" + dir.path() + "/file': Not a directory.\n");
}

TEST(FolderOptions, RompathAndSamplepathTakeFolders)
{
    for (const char *name : {"rompath", "samplepath"}) {
        const OptionWord *o = find_option_word(name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_EQ(value_problem(*o, "roms;~/roms", "-"), "");
        EXPECT_EQ(value_problem(*o, nullptr, "-"), std::string("-") + name + " needs folders separated by ;");
        EXPECT_EQ(value_problem(*o, "", ""), std::string(name) + " needs folders separated by ;");
        EXPECT_EQ(value_problem(*o, "-scale", "-"),
                  std::string("-") + name + " needs folders separated by ;, not the option '-scale'");
    }
}

TEST(SystemSettings, KavrelIniInEachAbsoluteFolderOfXdgConfigDirsElseEtcXdg)
{
    struct Case {
        const char *dirs;
        Folders expected;
    };
    const Case cases[] = {
        {nullptr, {"/etc/xdg/kavrel/kavrel.ini"}},
        {"", {"/etc/xdg/kavrel/kavrel.ini"}},
        {"/a:/b/", {"/a/kavrel/kavrel.ini", "/b/kavrel/kavrel.ini"}},
        {"rel:/b::", {"/b/kavrel/kavrel.ini"}},  // relative and empty parts are ignored
        {"/", {"/kavrel/kavrel.ini"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(system_settings_paths(c.dirs), c.expected) << (c.dirs ? c.dirs : "(unset)");
}

// The system's file comes after the user's: the user's value wins, the system's fills in.
TEST(SystemSettings, AreReadAfterTheUsersOwn)
{
    TempDir dir(true);
    dir.write("user/kavrel/kavrel.ini", "scale 2\n");
    dir.write("system/kavrel/kavrel.ini", "scale 4\nrealspeed\n");
    Args args({"kavrel", "invaders"});
    std::vector<std::string> words;
    ASSERT_TRUE(read_settings(args.argc(), args.v(), (dir.path() + "/user").c_str(), nullptr, words,
                              system_settings_paths((dir.path() + "/system").c_str())));
    EXPECT_EQ(words, (Folders{"kavrel", "invaders", "-realspeed", "-scale", "2"}));
    Args noini({"kavrel", "invaders", "-noini"});
    ASSERT_TRUE(read_settings(noini.argc(), noini.v(), (dir.path() + "/user").c_str(), nullptr, words,
                              system_settings_paths((dir.path() + "/system").c_str())));
    EXPECT_EQ(words, (Folders{"kavrel", "invaders", "-noini"}));
}

}  // namespace
