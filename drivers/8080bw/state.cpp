// The state file.
#include "drivers/8080bw/state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drivers/8080bw/8080bw.h"
#include "drivers/8080bw/frame.h"
#include "host/options.h"

static const char kStateFile[] = "kavrel.sav";

int save_state(const StateRecord *record, int length)
{
    FILE *f = fopen(kStateFile, "wb");
    if (!f)
        return 1;
    fwrite(record->ram, 1, static_cast<size_t>(length), f);
    fwrite(&record->regs, 1, sizeof record->regs, f);
    fwrite(record->extra, 1, sizeof record->extra, f);
    fclose(f);
    return 0;
}

StateRecord *load_state(int length)
{
    FILE *f = fopen(kStateFile, "rb");
    if (!f)
        return nullptr;
    StateRecord *record = static_cast<StateRecord *>(calloc(1, sizeof(StateRecord)));
    record->ram = static_cast<uint8_t *>(malloc(static_cast<size_t>(length)));
    // A short file or a failed read gives no state at all rather than half of one.
    const bool whole = fread(record->ram, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length) &&
                       fread(&record->regs, 1, sizeof record->regs, f) == sizeof record->regs &&
                       fread(record->extra, 1, sizeof record->extra, f) == sizeof record->extra;
    fclose(f);
    if (!whole) {
        free_state(record);
        return nullptr;
    }
    return record;
}

void free_state(StateRecord *record)
{
    if (record) {
        free(record->ram);
        free(record);
    }
}

void save_state_invaders()
{
    StateRecord record;
    record.ram = static_cast<uint8_t *>(malloc(kStateMemory));
    memcpy(record.ram, RAM + 0x2000, kStateMemory);
    record.regs = R;
    memset(record.extra, 0, sizeof record.extra);
    save_state(&record, kStateMemory);
    free(record.ram);
}

void load_state_invaders()
{
    StateRecord *record = load_state(kStateMemory);
    if (!record)
        return;
    // Straight into memory, not through the write operation: nothing is redrawn until the game
    // rewrites its video bytes.
    memcpy(RAM + 0x2000, record->ram, kStateMemory);
    R = record->regs;
    free_state(record);
    // At real speed the loaded machine starts a fresh frame, with no request held from before.
    if (host_options.realspeed) {
        ICount = frame_restart();
        IHeld = VECTOR_NONE;
    }
}
