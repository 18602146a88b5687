// Long runs of random bytes with random interrupt requests: every opcode path, any register
// contents, the tick and acceptance in every mode. Under the sanitizer build nothing may be
// reported; everywhere the runs must be reproducible from their seed.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "z80_machine.h"

namespace {

struct RunResult {
    Z80Regs regs;
    uint64_t log_hash;
    size_t accesses;
    int interrupts;
};

RunResult random_run(unsigned seed, int ticks, uint8_t trap = 0)
{
    Z80Machine m;
    TrapBadOps = trap;
    std::mt19937 rng(seed);
    for (auto &b : m.mem)
        b = static_cast<uint8_t>(rng());
    for (auto &p : m.port_in)
        p = static_cast<uint8_t>(rng());
    auto *bytes = reinterpret_cast<uint8_t *>(&m.regs);
    for (size_t i = 0; i < sizeof m.regs; i++)
        bytes[i] = static_cast<uint8_t>(rng());
    m.regs.IFF &= static_cast<uint8_t>(~IFF_HALTED);
    // The run's bus log is folded into a hash as it goes.
    m.logging = false;
    IPeriod = 997;
    IntSync = static_cast<uint8_t>(seed & 1);
    static uint64_t hash;
    static size_t accesses;
    hash = 1469598103934665603ull;
    accesses = 0;
    struct Fold {
        static void add(char kind, uint16_t a, uint8_t v)
        {
            hash = (hash ^ static_cast<uint64_t>(kind << 24 | a << 8 | v)) * 1099511628211ull;
            accesses++;
        }
    };
    static Z80Machine *self;
    self = &m;
    driver->rdmem = [](uint16_t a) {
        uint8_t v = self->mem[a];
        Fold::add('R', a, v);
        return v;
    };
    driver->wrmem = [](uint16_t a, uint8_t v) {
        self->mem[a] = v;
        Fold::add('W', a, v);
    };
    driver->doin = [](uint8_t p) {
        Fold::add('I', p, self->port_in[p]);
        return self->port_in[p];
    };
    driver->doout = [](uint8_t p, uint8_t v) { Fold::add('O', p, v); };
    const uint16_t kinds[] = {VECTOR_NONE, VECTOR_NMI, 0x0008, 0x0010, 0x0038, 0x00FF, 0x1234};
    m.on_nmi = [&] {
        if (m.nmi_calls >= ticks) {
            CPURunning = 0;
            return;
        }
        // A request now and then, as a host timer would raise it.
        if (rng() % 3 == 0)
            IFlag = 1;
        // Fresh random code every so often keeps the run from sitting in a tight loop.
        if (rng() % 8 == 0) {
            uint16_t at = static_cast<uint16_t>(rng());
            for (int i = 0; i < 64; i++)
                m.mem[static_cast<uint16_t>(at + i)] = static_cast<uint8_t>(rng());
            R.PC.W = at;
        }
    };
    m.on_interrupt = [&] { m.vectors = {kinds[rng() % 7]}; };
    Z80(m.regs);
    return {R, hash, accesses, m.interrupt_calls};
}

TEST(Z80Robustness, RandomCodeRunsAndIsReproducible)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 0xC0FFEEu, 0xDEADBEEFu}) {
        SCOPED_TRACE(seed);
        RunResult a = random_run(seed, 5000);
        RunResult b = random_run(seed, 5000);
        EXPECT_EQ(memcmp(&a.regs, &b.regs, sizeof a.regs), 0);
        EXPECT_EQ(a.log_hash, b.log_hash);
        EXPECT_EQ(a.accesses, b.accesses);
        // 5000 ticks of 998 instructions each, each with at least its opcode fetch.
        EXPECT_GE(a.accesses, 5000u * 998u);
        EXPECT_GT(a.interrupts, 0);
    }
}

TEST(Z80Robustness, RandomCodeWithTrapMessagesOn)
{
    testing::internal::CaptureStdout();
    RunResult r = random_run(77, 300, 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GT(r.accesses, 0u);
    // Every line is one of the three message shapes.
    size_t lines = 0, start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        std::string line = out.substr(start, end - start);
        EXPECT_TRUE(line.rfind("Unrecognized instruction: ED ", 0) == 0 ||
                    line.rfind("Unrecognized instruction: DD ", 0) == 0 ||
                    line.rfind("Unrecognized instruction: FD ", 0) == 0)
            << line;
        EXPECT_NE(line.find(" at PC="), std::string::npos) << line;
        lines++;
        start = end + 1;
    }
    EXPECT_GT(lines, 0u);
}

}  // namespace
