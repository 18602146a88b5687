// The diagnostic lines printed for unrecognised ED, DD and FD sequences, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "z80_machine.h"

namespace {

// One instruction sequence, which the test runs twice: once with messages on and once with them
// off.
struct TrapCase {
    std::vector<uint8_t> code;
    uint16_t at;
    const char *expected;  // with TrapBadOps set
    // The start address plus the sequence length, modulo 10000h: four bytes at FFFE end at 0002.
    uint16_t next_pc;
};

TEST(Z80Trap, MessagesForUnrecognisedSequences)
{
    // Numbers in the messages are unpadded uppercase hex, so opcode 00 prints as "0" and address
    // 0100 as "100".
    const TrapCase cases[] = {
        {{0xED, 0x77}, 0x1234, "Unrecognized instruction: ED 77 at PC=1234\n", 0x1236},
        {{0xED, 0x00}, 0x0000, "Unrecognized instruction: ED 0 at PC=0\n", 0x0002},
        {{0xED, 0xFF}, 0xFFFF, "Unrecognized instruction: ED FF at PC=FFFF\n", 0x0001},
        {{0xED, 0x4C}, 0x0100, "Unrecognized instruction: ED 4C at PC=100\n", 0x0102},
        {{0xDD, 0xED}, 0x0100, "Unrecognized instruction: DD ED at PC=100\n", 0x0102},
        {{0xFD, 0xED}, 0x0FF0, "Unrecognized instruction: FD ED at PC=FF0\n", 0x0FF2},
        {{0xDD, 0xCB, 0x05, 0x00}, 0x0100, "Unrecognized instruction: DD CB 5 0 at PC=100\n",
         0x0104},
        {{0xFD, 0xCB, 0xFF, 0x3F}, 0xABCD, "Unrecognized instruction: FD CB FF 3F at PC=ABCD\n",
         0xABD1},
        {{0xDD, 0xCB, 0x80, 0xC7}, 0xFFFE, "Unrecognized instruction: DD CB 80 C7 at PC=FFFE\n",
         0x0002},
        // Recognised sequences print nothing.
        {{0xED, 0x44}, 0x0100, "", 0x0102},
        {{0xED, 0xFE}, 0x0100, "", 0x0102},
        {{0xDD, 0x21, 0x00, 0x00}, 0x0100, "", 0x0104},
        {{0xFD, 0xCB, 0x05, 0x46}, 0x0100, "", 0x0104},
        {{0xDD, 0xCB, 0x05, 0x06}, 0x0100, "", 0x0104},
    };
    for (const TrapCase &c : cases) {
        // The PC must advance equally in both passes; only the output may differ. Taking 0 last
        // leaves the global flag cleared.
        for (uint8_t trap : {uint8_t{1}, uint8_t{0}}) {
            SCOPED_TRACE(testing::Message() << c.expected << " TrapBadOps=" << int(trap));
            Z80Machine m;
            m.load(c.at, c.code);
            m.regs.PC.W = c.at;
            // Indexed operands stay clear of the code bytes: displacement 05 addresses 4005h, and
            // 80, being signed, 3F80h.
            m.regs.IX.W = 0x4000;
            m.regs.IY.W = 0x4000;
            TrapBadOps = trap;
            testing::internal::CaptureStdout();
            m.step(1);
            // Capture ends before the checks, so their failure messages reach the real output.
            std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(out, trap ? std::string(c.expected) : std::string());
            EXPECT_EQ(R.PC.W, c.next_pc);
        }
    }
}

}  // namespace
