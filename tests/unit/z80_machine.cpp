/*
 * Connects the Z80 core to test memory, ports and counters through a driver record of static
 * functions. Those functions receive no object, so they reach the live machine through `current`,
 * which is why constructing a second one aborts. step() or run_to_patch() sets the stop condition
 * and enters Z80(); the hooks then serve and log accesses, and clear CPURunning when the run
 * should end. The step count falls in nmi(), patch() ends the other kind of run, and the access
 * limit can end both.
 */
#include "z80_machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {
Z80Machine *current = nullptr;
}

std::ostream &operator<<(std::ostream &os, const BusEvent &e)
{
    char text[32];
    snprintf(text, sizeof text, "%c %04X %02X", e.kind, e.address, e.value);
    return os << text;
}

Z80Machine::Z80Machine()
    : old_driver_(driver), old_iperiod_(IPeriod), old_intsync_(IntSync), old_trap_(TrapBadOps)
{
    if (current)
        abort();  // one machine at a time
    current = this;
    record_.rdmem = rdmem;
    record_.wrmem = wrmem;
    record_.doin = doin;
    record_.doout = doout;
    record_.patch = patch;
    record_.interrupt = interrupt;
    record_.nmi = nmi;
    driver = &record_;
    IPeriod = 10000;
    IntSync = 0;
    TrapBadOps = 0;
    IFlag = 0;
    ResetZ80(&regs);
    regs.PC.W = ORIGIN;
}

Z80Machine::~Z80Machine()
{
    driver = old_driver_;
    IPeriod = old_iperiod_;
    IntSync = old_intsync_;
    TrapBadOps = old_trap_;
    IFlag = 0;
    current = nullptr;
}

void Z80Machine::load(uint16_t at, std::initializer_list<uint8_t> bytes)
{
    // The address is 16 bits wide, so bytes past 0xFFFF continue at 0x0000.
    for (uint8_t b : bytes)
        mem[at++] = b;
}

void Z80Machine::load(uint16_t at, const std::vector<uint8_t> &bytes)
{
    for (uint8_t b : bytes)
        mem[at++] = b;
}

uint16_t Z80Machine::step(int count)
{
    IPeriod = 0;
    steps_left_ = count;
    stop_on_patch_ = false;
    returned_pc = Z80(regs);
    return returned_pc;
}

uint16_t Z80Machine::run_to_patch()
{
    // A negative count is never decremented in nmi(), so ticks alone do not end this run.
    steps_left_ = -1;
    stop_on_patch_ = true;
    returned_pc = Z80(regs);
    return returned_pc;
}

void Z80Machine::count_access()
{
    // The test for equality reports the failure once. accesses carries over from one run to the
    // next on the same machine.
    if (++current->accesses == current->access_limit) {
        ADD_FAILURE() << "runaway run: " << current->accesses << " bus accesses";
        CPURunning = 0;
    }
}

uint8_t Z80Machine::rdmem(uint16_t a)
{
    count_access();
    uint8_t v = current->mem[a];
    if (current->logging)
        current->log.push_back({'R', a, v});
    return v;
}

void Z80Machine::wrmem(uint16_t a, uint8_t v)
{
    count_access();
    current->mem[a] = v;
    if (current->logging)
        current->log.push_back({'W', a, v});
}

uint8_t Z80Machine::doin(uint8_t p)
{
    count_access();
    uint8_t v = current->port_in[p];
    if (current->logging)
        current->log.push_back({'I', p, v});
    return v;
}

void Z80Machine::doout(uint8_t p, uint8_t v)
{
    count_access();
    if (current->logging)
        current->log.push_back({'O', p, v});
}

void Z80Machine::patch(Z80Regs *regs)
{
    if (current->stop_on_patch_) {
        // The fetches of ED FE are not part of the program under test.
        if (current->logging && current->log.size() >= 2)
            current->log.resize(current->log.size() - 2);
        CPURunning = 0;
        return;
    }
    if (current->on_patch)
        current->on_patch(regs);
}

uint16_t Z80Machine::interrupt()
{
    // Counted even when the queue is empty. on_interrupt runs before the queue is read, so it can
    // still supply a vector for this same call.
    current->interrupt_calls++;
    if (current->on_interrupt)
        current->on_interrupt();
    if (current->vectors.empty())
        return VECTOR_NONE;
    uint16_t v = current->vectors.front();
    current->vectors.pop_front();
    return v;
}

void Z80Machine::nmi()
{
    current->nmi_calls++;
    // on_nmi still runs on the tick that ends the run, and sees nmi_calls already raised.
    if (current->steps_left_ > 0 && --current->steps_left_ == 0)
        CPURunning = 0;
    if (current->on_nmi)
        current->on_nmi();
}

uint8_t flags(const char *letters, uint8_t extra)
{
    uint8_t f = extra;
    for (const char *c = letters; *c; c++) {
        switch (*c) {
        case 'S': f |= S_FLAG; break;
        case 'Z': f |= Z_FLAG; break;
        case 'H': f |= H_FLAG; break;
        case 'P':
        case 'V': f |= P_FLAG; break;
        case 'N': f |= N_FLAG; break;
        case 'C': f |= C_FLAG; break;
        // A mistyped letter ends the test program instead of yielding a wrong expectation.
        default: abort();
        }
    }
    return f;
}
