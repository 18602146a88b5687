// Finding a file the way people keep it: loose, in any letter case, or inside a zip archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/files.h"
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

}  // namespace
