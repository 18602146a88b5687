// Finding a file the way people keep it: loose, in any letter case, or inside a zip archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogue/files.h"
#include "support.h"
#include "zip_writer.h"

namespace {

class FileLookup : public ::testing::Test {
protected:
    TempDir dir;
    const std::string root = dir.path() + "/roms";

    FileContents look(const std::string &path = "invaders/invaders.h", size_t limit = 0x800)
    {
        return read_kept_file(root.c_str(), path, limit);
    }
    static std::string image(size_t length, char fill) { return std::string(length, fill); }
    static std::string text(const std::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }
    // "2048 x Z" for an image of one byte value, so that a failure prints a short line.
    static std::string fill_of(const std::vector<uint8_t> &bytes)
    {
        for (uint8_t b : bytes)
            if (b != bytes[0])
                return "mixed bytes";
        return bytes.empty() ? "empty" : std::to_string(bytes.size()) + " x " + static_cast<char>(bytes[0]);
    }
};

// Each place holds its own fill byte, so the image read tells where it came from.
TEST_F(FileLookup, PlacesAreTriedInOrder)
{
    struct Case {
        const char *what;
        std::vector<std::string> loose;        // below roms/, each filled with 'L' then 'M', ...
        std::vector<std::string> directories;  // below roms/
        std::vector<std::string> members;      // of roms/invaders.zip, filled with 'Z' then 'Y', ...
        FileStatus status;
        char fill;
    };
    const Case cases[] = {
        {"exact name before any other", {"invaders/invaders.h", "invaders/INVADERS.H"}, {}, {"invaders.h"},
         FileStatus::found, 'L'},
        {"exact name although another case sorts first", {"invaders/invaders.h", "invaders/Invaders.h"}, {}, {},
         FileStatus::found, 'L'},
        {"another case before the archive", {"invaders/Invaders.H"}, {}, {"invaders.h"}, FileStatus::found, 'L'},
        {"of several cases the first in sorted order", {"invaders/invaders.H", "invaders/INVADERS.h"}, {}, {},
         FileStatus::found, 'M'},
        {"the archive when no loose file", {"invaders/invaders.g"}, {}, {"invaders.g", "invaders.h"},
         FileStatus::found, 'Y'},
        {"a member in another case", {}, {}, {"INVADERS.H"}, FileStatus::found, 'Z'},
        {"a member inside a folder", {}, {}, {"invaders.g", "set/roms/Invaders.h"}, FileStatus::found, 'Y'},
        {"a member inside a Windows folder", {}, {}, {"set\\invaders.h"}, FileStatus::found, 'Z'},
        {"of several members the first in sorted order", {}, {}, {"b/invaders.h", "a/INVADERS.H"},
         FileStatus::found, 'Y'},
        {"a directory by that name is no file", {"invaders/INVADERS.H"}, {"invaders/invaders.h"}, {},
         FileStatus::found, 'L'},
        {"directories in any case are no file", {}, {"invaders/invaders.h", "invaders/INVADERS.H"},
         {"invaders.h"}, FileStatus::found, 'Z'},
        {"a folder of the archive is no member", {}, {}, {"invaders.h/", "x/invaders.h"}, FileStatus::found, 'Z'},
        {"a name only part of a member's", {}, {}, {"invaders.h.bak", "old-invaders.h"}, FileStatus::missing, 0},
        {"nowhere", {"invaders/invaders.g", "sitv/invaders.h"}, {"invaders.zip.d"}, {"invaders.g"},
         FileStatus::missing, 0},
        {"no directory and no archive", {}, {}, {}, FileStatus::missing, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root);
        char fill = 'L';
        for (const std::string &f : c.loose)
            dir.write("roms/" + f, image(0x800, fill++));
        for (const std::string &d : c.directories)
            std::filesystem::create_directories(root + "/" + d);
        std::vector<ZipMember> members;
        fill = 'Z';
        for (const std::string &m : c.members)
            members.push_back({m, m.back() == '/' ? "" : image(0x800, fill--)});
        if (!members.empty())
            write_zip(root + "/invaders.zip", members);

        const FileContents got = look();
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.message, "");
        EXPECT_EQ(fill_of(got.bytes), c.status == FileStatus::found ? "2048 x " + std::string(1, c.fill) : "empty");
    }
}

TEST_F(FileLookup, LooseFilesAreCutAtTheLimitAndMembersTooAfterAWholeRead)
{
    struct Case {
        const char *what;
        bool in_archive;
        size_t length, limit, expected;
    };
    const Case cases[] = {
        {"loose, longer", false, 0x1000, 0x800, 0x800}, {"loose, shorter", false, 0x400, 0x800, 0x400},
        {"loose, empty", false, 0, 0x800, 0},           {"member, longer", true, 0x1000, 0x800, 0x800},
        {"member, shorter", true, 0x400, 0x800, 0x400}, {"member, empty", true, 0, 0x800, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root);
        std::string bytes(c.length, 0);
        for (size_t i = 0; i < bytes.size(); i++)
            bytes[i] = static_cast<char>(i * 13 + i / 256);
        if (c.in_archive)
            write_zip(root + "/invaders.zip", {{"invaders.h", bytes}});
        else
            dir.write("roms/invaders/invaders.h", bytes);
        const FileContents got = look("invaders/invaders.h", c.limit);
        ASSERT_EQ(got.status, FileStatus::found);
        EXPECT_EQ(text(got.bytes), bytes.substr(0, c.expected));
    }
}

TEST_F(FileLookup, AnyRootAndAFileDirectlyBelowIt)
{
    dir.write("samples/invaders/0.WAV", "zero");
    dir.write("samples/Loose.wav", "loose");
    write_zip(dir.path() + "/samples/invaders.zip", {{"0.wav", "member"}, {"1.wav", "one"}});
    const std::string samples = dir.path() + "/samples";
    struct Case {
        const char *path;
        FileStatus status;
        const char *bytes;
    };
    const Case cases[] = {
        {"invaders/0.wav", FileStatus::found, "zero"},
        {"invaders/1.wav", FileStatus::found, "one"},
        {"loose.wav", FileStatus::found, "loose"},
        {"0.wav", FileStatus::missing, ""},  // directly below the root: there is no archive
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const FileContents got = read_kept_file(samples.c_str(), c.path, SIZE_MAX);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(text(got.bytes), c.bytes);
    }
}

// A member as large as allowed is read; one byte more is refused.
TEST_F(FileLookup, ArchiveMembersHaveASizeCap)
{
    write_zip(root + "/invaders.zip", {{"invaders.h", std::string(max_archive_member, 'x')},
                                       {"set/invaders.g", std::string(max_archive_member + 1, 'x')}});
    const FileContents at_cap = look("invaders/invaders.h");
    EXPECT_EQ(at_cap.status, FileStatus::found);
    EXPECT_EQ(fill_of(at_cap.bytes), "2048 x x");

    const FileContents over = look("invaders/invaders.g");
    EXPECT_EQ(over.status, FileStatus::bad_archive);
    EXPECT_EQ(over.message, "Unable to read 'set/invaders.g' in '" + root + "/invaders.zip': larger than 16 MiB.");
    EXPECT_TRUE(over.bytes.empty());
}

// A file wanted whole (a sample) may be as large as an archive member; a larger loose file is
// refused from its size alone, without reading a byte of it or waiting.
TEST_F(FileLookup, FilesWantedWholeHaveTheMembersCapAndLargerOnesAreNotRead)
{
    struct Case {
        const char *what;
        off_t size;  // of a sparse loose file
        FileStatus status;
    };
    const Case cases[] = {
        {"empty", 0, FileStatus::found},
        {"at the cap", static_cast<off_t>(max_archive_member), FileStatus::found},
        {"one byte over", static_cast<off_t>(max_archive_member) + 1, FileStatus::too_large},
        {"1 GB", off_t{1} << 30, FileStatus::too_large},
        {"4 GB", off_t{4} << 30, FileStatus::too_large},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root);
        dir.write("roms/invaders/0.wav", "");
        std::filesystem::resize_file(root + "/invaders/0.wav", static_cast<uintmax_t>(c.size));
        FileIoCounter io;
        KeptFiles files(root.c_str());
        const FileContents got = files.read_whole("invaders/0.wav", max_archive_member);
        EXPECT_EQ(got.status, c.status);
        if (c.status == FileStatus::found)
            EXPECT_EQ(got.bytes.size(), static_cast<size_t>(c.size));
        else
            EXPECT_EQ(io.reads, 0);
    }
}

// However many files come from an archive, and whether it is whole, broken or missing, it is
// opened once for as long as the files are read together.
TEST_F(FileLookup, EachArchiveIsOpenedOnce)
{
    write_zip(root + "/invaders.zip", {{"invaders.h", image(0x800, 'h')}, {"set/INVADERS.G", image(0x800, 'g')}});
    write_zip(root + "/sitv.zip", {{"tv02.rp1", image(0x800, '2')}});
    dir.write("roms/broken.zip", "not a zip archive");
    FileIoCounter io;
    KeptFiles files(root.c_str());
    struct Read {
        const char *path;
        FileStatus status;
    };
    const Read reads[] = {
        {"invaders/invaders.h", FileStatus::found},  {"sitv/tv02.rp1", FileStatus::found},
        {"invaders/invaders.g", FileStatus::found},  {"invaders/invaders.f", FileStatus::missing},
        {"broken/a", FileStatus::bad_archive},       {"invaders/invaders.h", FileStatus::found},
        {"broken/b", FileStatus::bad_archive},       {"nowhere/a", FileStatus::missing},
        {"nowhere/b", FileStatus::missing},
    };
    for (const Read &r : reads)
        EXPECT_EQ(files.read(r.path, 0x800).status, r.status) << r.path;
    EXPECT_EQ(io.opens, (std::map<std::string, int>{
                            {root + "/invaders.zip", 1}, {root + "/sitv.zip", 1}, {root + "/broken.zip", 1}}));
    // Another set of reads opens them again.
    EXPECT_EQ(KeptFiles(root.c_str()).read("invaders/invaders.h", 0x800).status, FileStatus::found);
    EXPECT_EQ(io.opens[root + "/invaders.zip"], 2);
}

// Once the reader gives up (the program is asked to end), an archive stops at its next read:
// in its opening, however many members its directory lists, and for every later file.
TEST_F(FileLookup, GivingUpStopsAnArchiveAtItsNextRead)
{
    write_zip_with_many_members(root + "/invaders.zip", {{"invaders.h", image(0x800, 'h')}}, 20000);
    static int give_up_after;  // reads; -1 never
    static FileIoCounter *counter;
    FileIoCounter io;
    counter = &io;
    for (int after : {-1, 0, 1, 3}) {
        SCOPED_TRACE(after);
        give_up_after = after;
        io.reads = 0;
        KeptFiles files(root.c_str(), [] { return give_up_after >= 0 && counter->reads >= give_up_after; });
        const FileContents got = files.read("invaders/invaders.h", 0x800);
        if (after < 0) {
            EXPECT_EQ(got.status, FileStatus::found);
            EXPECT_GT(io.reads, 3) << "the directory takes several reads";
            continue;
        }
        EXPECT_EQ(got.status, FileStatus::abandoned);
        EXPECT_EQ(io.reads, after);
        EXPECT_EQ(files.read("invaders/invaders.g", 0x800).status, FileStatus::abandoned);
        EXPECT_EQ(io.reads, after);
    }
}

TEST(NameForMessage, ControlAndInvisibleCharactersEscapedAndLongNamesCut)
{
    struct Case {
        std::string name, shown;
    };
    const Case cases[] = {
        {"invaders/invaders.h", "invaders/invaders.h"},
        {"set\\invaders.h", "set\\invaders.h"},
        {"bad\nname", "bad\\nname"},
        {"a\rb\tc", "a\\rb\\tc"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x1b[2Jclear", "\\x1b[2Jclear"},
        {"del\x7f", "del\\x7f"},
        {"\xc2\x9b" "31m", "\\u009b31m"},  // the C1 control CSI in UTF-8
        // Invisible characters and those that turn the direction of the text: a second byte order
        // mark, the zero-width and direction marks, the line and paragraph separators, the
        // embeddings and overrides, the isolates.
        {"\xef\xbb\xbfscale", "\\ufeffscale"},
        {"a\xe2\x80\x8b" "b\xe2\x80\x8c" "c\xe2\x80\x8d" "d\xe2\x80\x8e" "e\xe2\x80\x8f" "f",
         "a\\u200bb\\u200cc\\u200dd\\u200ee\\u200ff"},
        {"line\xe2\x80\xa8" "para\xe2\x80\xa9", "line\\u2028para\\u2029"},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae" "gnp.eman",
         "\\u202a\\u202b\\u202c\\u202d\\u202e" "gnp.eman"},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
        // Their neighbours stay as they are: a hyphen, a dash, a narrow no-break space, the word
        // joiner, U+206A.
        {"\xe2\x80\x90\xe2\x80\x94\xe2\x80\xaf\xe2\x81\xa0\xe2\x81\xaa",
         "\xe2\x80\x90\xe2\x80\x94\xe2\x80\xaf\xe2\x81\xa0\xe2\x81\xaa"},
        {std::string(194, 'z') + "\xe2\x80\xae", std::string(194, 'z') + "\\u202e"},
        {std::string(195, 'z') + "\xe2\x80\xae", std::string(195, 'z') + "..."},
        {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x91\xbe", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x91\xbe"},
        {"latin1 caf\xe9", "latin1 caf\\xe9"},
        {"cut \xe2\x80", "cut \\xe2\\x80"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {std::string(200, 'x'), std::string(200, 'x')},
        {std::string(201, 'x'), std::string(200, 'x') + "..."},
        {std::string(60000, 'y'), std::string(200, 'y') + "..."},
        {std::string(199, 'z') + "\n", std::string(199, 'z') + "..."},  // an escape is not split
        {std::string(199, 'z') + "\xc3\xa9", std::string(199, 'z') + "\xc3\xa9"},
        // A character that would straddle the cut is left out whole.
        {std::string(200, 'z') + "\xc3\xa9", std::string(200, 'z') + "..."},
        {std::string(199, 'z') + "\xc3\xa9" + "b", std::string(199, 'z') + "\xc3\xa9" + "..."},
        {"", ""},
        {std::string(60000, '\n'), [] {
             std::string s;
             for (int i = 0; i < 100; i++)
                 s += "\\n";
             return s + "...";
         }()},
        {"caf\xc3\xa9 \\ 'q'", "caf\xc3\xa9 \\ 'q'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(name_for_message(c.name), c.shown);
}

}  // namespace
