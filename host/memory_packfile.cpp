// PACKFILEs over memory.
#include "host/memory_packfile.h"

#include <allegro.h>

#include <algorithm>
#include <cstring>

namespace {

// A reader has no `out`, so writes to it fail; a writer has no bytes, so reads find the end at
// once. `pos` never passes `size`, which keeps size - pos from wrapping round.
struct Memory {
    const uint8_t *data;  // reading: the bytes and how far they have been read
    size_t size;
    size_t pos;
    std::vector<uint8_t> *out;  // writing: where the bytes go
};

Memory &memory(void *userdata)
{
    return *static_cast<Memory *>(userdata);
}

// Frees only this record; the bytes and the buffer belong to the caller.
int memory_fclose(void *userdata)
{
    delete &memory(userdata);
    return 0;
}

int memory_getc(void *userdata)
{
    Memory &m = memory(userdata);
    return m.pos < m.size ? m.data[m.pos++] : EOF;
}

// Only steps back: the next read gives the byte in memory, whatever `c` was.
int memory_ungetc(int c, void *userdata)
{
    Memory &m = memory(userdata);
    if (m.pos == 0)
        return EOF;
    m.pos--;
    return c;
}

long memory_fread(void *to, long n, void *userdata)
{
    Memory &m = memory(userdata);
    // With 10 bytes, 7 of them read, a request for 5 gives 3; a negative request gives 0.
    const size_t count = std::min(static_cast<size_t>(std::max(n, 0L)), m.size - m.pos);
    if (count > 0)
        memcpy(to, m.data + m.pos, count);
    m.pos += count;
    return static_cast<long>(count);
}

int memory_putc(int c, void *userdata)
{
    Memory &m = memory(userdata);
    if (!m.out)
        return EOF;
    m.out->push_back(static_cast<uint8_t>(c));
    // Masked so that a stored 0xFF returns 255 and is not taken for EOF.
    return c & 0xFF;
}

long memory_fwrite(const void *from, long n, void *userdata)
{
    Memory &m = memory(userdata);
    if (!m.out || n <= 0)
        return 0;
    const uint8_t *bytes = static_cast<const uint8_t *>(from);
    m.out->insert(m.out->end(), bytes, bytes + n);
    return n;
}

// Moves forward from the current position only; a skip past the end fails and moves nothing.
int memory_fseek(void *userdata, int offset)
{
    Memory &m = memory(userdata);
    if (offset < 0 || static_cast<size_t>(offset) > m.size - m.pos)
        return -1;
    m.pos += static_cast<size_t>(offset);
    return 0;
}

int memory_feof(void *userdata)
{
    Memory &m = memory(userdata);
    return m.pos >= m.size;
}

int memory_ferror(void *)
{
    return 0;
}

// The order is that of Allegro's structure.
const PACKFILE_VTABLE memory_vtable = {memory_fclose, memory_getc,  memory_ungetc, memory_fread, memory_putc,
                                       memory_fwrite, memory_fseek, memory_feof,   memory_ferror};

PACKFILE *open_memory(const Memory &m)
{
    Memory *userdata = new Memory(m);
    PACKFILE *f = pack_fopen_vtable(&memory_vtable, userdata);
    // No PACKFILE means no close call to free the record, so it is freed here.
    if (!f)
        delete userdata;
    return f;
}

}  // namespace

PACKFILE *memory_reader(const uint8_t *data, size_t size)
{
    return open_memory({data, size, 0, nullptr});
}

PACKFILE *memory_writer(std::vector<uint8_t> &out)
{
    return open_memory({nullptr, 0, 0, &out});
}
