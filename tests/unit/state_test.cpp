// The state file "kavrel.sav": its exact bytes, a round trip, and files that must change nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/state.h"
#include "support.h"

namespace {

class StateFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        RAM = static_cast<uint8_t *>(malloc(0x10000));
        for (int a = 0; a < 0x10000; a++)
            RAM[a] = static_cast<uint8_t>(a * 13 + (a >> 8));
        // Every register byte distinct: F=0x01, A=0x02, C=0x03, ... I=0x1A.
        uint8_t *bytes = reinterpret_cast<uint8_t *>(&R);
        for (int i = 0; i < 26; i++)
            bytes[i] = static_cast<uint8_t>(i + 1);
        R.PC.W = 0x1234;
    }
    void TearDown() override
    {
        free(RAM);
        RAM = nullptr;
    }
    TempDir dir{true};
};

TEST_F(StateFile, SaveWritesMemoryRegistersAndZeroedReserveAtTheirOffsets)
{
    save_state_invaders();
    std::string f = dir.read("kavrel.sav");
    ASSERT_EQ(f.size(), 8254u);
    EXPECT_EQ(memcmp(f.data(), RAM + 0x2000, 8192), 0);
    struct Byte {
        int offset;
        uint8_t value;
        const char *what;
    };
    const Byte regs[] = {
        {8192, 0x01, "F"},      {8193, 0x02, "A"},      {8194, 0x03, "C"},  {8195, 0x04, "B"},
        {8196, 0x05, "E"},      {8197, 0x06, "D"},      {8198, 0x07, "L"},  {8199, 0x08, "H"},
        {8200, 0x09, "IX lo"},  {8201, 0x0A, "IX hi"},  {8202, 0x0B, "IY lo"}, {8203, 0x0C, "IY hi"},
        {8204, 0x34, "PC lo"},  {8205, 0x12, "PC hi"},  {8206, 0x0F, "SP lo"}, {8207, 0x10, "SP hi"},
        {8208, 0x11, "F'"},     {8209, 0x12, "A'"},     {8210, 0x13, "C'"}, {8211, 0x14, "B'"},
        {8212, 0x15, "E'"},     {8213, 0x16, "D'"},     {8214, 0x17, "L'"}, {8215, 0x18, "H'"},
        {8216, 0x19, "IFF"},    {8217, 0x1A, "I"},
    };
    for (const Byte &b : regs)
        EXPECT_EQ(static_cast<uint8_t>(f[b.offset]), b.value) << b.what;
    EXPECT_EQ(f.substr(8218), std::string(36, '\0'));
}

TEST_F(StateFile, LoadRestoresMemoryAndRegistersOnly)
{
    save_state_invaders();
    const std::string saved_memory(reinterpret_cast<char *>(RAM + 0x2000), 8192);
    const Z80Regs saved_regs = R;

    memset(RAM, 0xC3, 0x10000);
    memset(&R, 0x77, sizeof R);
    bShiftValue = 5;
    bBitmap = 6;
    load_state_invaders();

    EXPECT_EQ(std::string(reinterpret_cast<char *>(RAM + 0x2000), 8192), saved_memory);
    EXPECT_EQ(memcmp(&R, &saved_regs, sizeof R), 0);
    // Everything outside the state keeps its current value.
    EXPECT_EQ(RAM[0x1FFF], 0xC3);
    EXPECT_EQ(RAM[0x4000], 0xC3);
    EXPECT_EQ(RAM[0xFFFF], 0xC3);
    EXPECT_EQ(bShiftValue, 5);
    EXPECT_EQ(bBitmap, 6);
}

TEST_F(StateFile, MissingShortOrEmptyFileChangesNothing)
{
    save_state_invaders();
    const std::string whole = dir.read("kavrel.sav");
    const std::string cases[] = {"(missing)", "", whole.substr(0, 8192), whole.substr(0, 8253)};
    for (const std::string &c : cases) {
        SCOPED_TRACE(c.size());
        if (c == "(missing)")
            std::remove("kavrel.sav");
        else
            dir.write("kavrel.sav", c);
        memset(RAM, 0xC3, 0x10000);
        memset(&R, 0x77, sizeof R);
        load_state_invaders();
        for (int a = 0; a < 0x10000; a++)
            ASSERT_EQ(RAM[a], 0xC3) << a;
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&R);
        for (int i = 0; i < 26; i++)
            EXPECT_EQ(bytes[i], 0x77) << i;
    }
}

TEST_F(StateFile, SaveIntoAnUnwritablePlaceReportsFailure)
{
    dir.write("kavrel.sav/inside", "a directory stands where the file should be");
    StateRecord record{RAM + 0x2000, R, {}};
    EXPECT_EQ(save_state(&record, 8192), 1);
    EXPECT_EQ(load_state(8192), nullptr);
}

}  // namespace
