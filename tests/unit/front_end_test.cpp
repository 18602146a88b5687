// The emulation reaches the program around it only through the FrontEnd record, and where it
// cannot go on it says why as a value instead of ending the program.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/driver.h"
#include "catalogue/roms.h"
#include "drivers/8080bw/8080bw.h"
#include "host/ending.h"
#include "host/options.h"
#include "machine/failure.h"
#include "machine/front_end.h"
#include "support.h"

namespace {

std::vector<int> keys_asked;
struct ColourSet {
    int index, r, g, b;
    bool operator==(const ColourSet &) const = default;
};
std::vector<ColourSet> colours_set;

class FrontEndRecord : public ::testing::Test {
protected:
    const FrontEnd program = front_end;
    TempDir dir{true};

    void SetUp() override
    {
        reset_allegro_state();
        keys_asked.clear();
        colours_set.clear();
        driver = static_cast<Driver *>(calloc(1, sizeof(Driver)));
        memcpy(driver->inputs, gameList[find_game("invaders")].inputs, sizeof driver->inputs);
    }
    void TearDown() override
    {
        front_end = program;
        host_options.wav_path.clear();
        forget_ending_request_for_tests();
        free(RAM);
        RAM = nullptr;
        free(driver);
        driver = nullptr;
    }
    void write_invaders_roms()
    {
        for (int i = 0; i < 4; i++)
            dir.write(std::string("roms/") + invadersRom[i].filename, std::string(0x800, '\0'));
    }
};

TEST_F(FrontEndRecord, TheBoardReadsTheKeysAndSetsTheColoursTheRecordGives)
{
    // Allegro's key table holds nothing; the record says the coin key is held.
    front_end.key_held = [](int key) {
        keys_asked.push_back(key);
        return key == KEY_3 ? 1 : 0;
    };
    front_end.set_colour = [](int index, int r, int g, int b) { colours_set.push_back({index, r, g, b}); };
    write_invaders_roms();
    ASSERT_EQ(init_invaders(invadersRom), 0);
    EXPECT_EQ(doin_invaders(1), 0x80);  // 0x81 with no key held
    EXPECT_FALSE(keys_asked.empty());
    const std::vector<ColourSet> common = {{1, 255, 0, 0}, {2, 0, 255, 0}, {3, 255, 255, 255}};
    EXPECT_EQ(colours_set, common);
    shutdown_invaders();
}

TEST_F(FrontEndRecord, ASoundFileThatCannotBeWrittenComesBackFromTheStartWithItsMessage)
{
    write_invaders_roms();
    dir.write("folder/file", "");
    host_options.wav_path = "folder";
    ASSERT_EQ(init_invaders(invadersRom), 0);
    start_invaders();  // returns instead of ending the program, and runs nothing
    EXPECT_EQ(start_failure.message, "Unable to write the sound file 'folder': not a regular file.\r\n");
    shutdown_invaders();
}

TEST_F(FrontEndRecord, ALoadingGivenUpForAnEndingRequestComesBackFromInit)
{
    write_invaders_roms();
    request_ending(143);
    testing::internal::CaptureStdout();
    EXPECT_EQ(init_invaders(invadersRom), kInitGivenUp);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(RAM, nullptr);
    EXPECT_EQ(requested_ending(), 143);
}

}  // namespace
