// "kavrel -list": every game in table order with what roms/ holds for it, without a display.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "zip_writer.h"

using namespace e2e;

namespace {

// The lines of the output, each of which must end in CR LF.
std::vector<std::string> lines_of(const std::string &out)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = out.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF: " << out.substr(at);
            break;
        }
        lines.push_back(out.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The line of one game: its name, padded, then what it says.
std::string line_of(const std::vector<std::string> &lines, const std::string &game)
{
    for (const std::string &l : lines)
        if (l.compare(0, game.size() + 1, game + " ") == 0)
            return l.substr(l.find_first_not_of(' ', game.size()));
    return "(no line for " + game + ")";
}

TEST(Listing, EveryGameWithWhatItsRomSetAllowsAndNoDisplayNeeded)
{
    WorkDir dir;
    // A complete set of loose files, an incomplete one, one in a zip archive and a broken archive.
    for (const char *f : {"invaders.h", "invaders.g", "invaders.f", "invaders.e"})
        dir.write(std::string("roms/invaders/") + f, std::string(0x800, 'x'));
    for (const char *f : {"lrescue.1", "lrescue.2", "lrescue.4", "lrescue.5", "lrescue.6"})
        dir.write(std::string("roms/lrescue/") + f, std::string(0x800, 'x'));
    write_zip(dir.path() + "/roms/sicv.zip", {{"cv17.bin", "x"}, {"cv18.bin", "x"}, {"cv19.bin", "x"},
                                              {"cv20.bin", "x"}, {"cv01_1.bin", "x"}, {"cv02_2.bin", "x"}});
    dir.write("roms/seawolf.zip", "PK but not really");

    for (bool board : {false, true}) {
        SCOPED_TRACE(board ? "-list -board" : "-list");
        std::vector<std::string> args = {"-list"};
        if (board)
            args.push_back("-board");
        const e2e::Run r = run(dir, args, nullptr);  // no X server: DISPLAY is unset
        EXPECT_TRUE(r.exit.exited);
        EXPECT_EQ(r.exit.status, 0);
        const std::vector<std::string> lines = lines_of(r.out);
        ASSERT_EQ(lines.size(), 78u) << r.out;
        EXPECT_EQ(lines.front().substr(0, 4), "ace ");
        EXPECT_EQ(lines[1].substr(0, 5), "pong ");
        EXPECT_EQ(lines.back().substr(0, 7), "kavrel ");

        const std::string own = board ? "; on its own board" : "";
        EXPECT_EQ(line_of(lines, "pong"), "built in");
        EXPECT_EQ(line_of(lines, "invaders"), "ready");
        EXPECT_EQ(line_of(lines, "lrescue"), "missing 1 of 6: lrescue/lrescue.3");
        EXPECT_EQ(line_of(lines, "sicv"), "ready");
        EXPECT_EQ(line_of(lines, "seawolf"), "cannot read 'roms/seawolf.zip': Not a zip archive" + own);
        EXPECT_EQ(line_of(lines, "gunfight"), "missing 4 of 4: gunfight/7609h.bin" + own);
        EXPECT_EQ(line_of(lines, "ace"), "missing 5 of 5: ace/ace.a1");
    }
}

}  // namespace
