// Starting and stopping the host sound system, and sample playback.
#include "host/samples.h"

#include <allegro.h>

#include <algorithm>
#include <cstring>

namespace {

// A PACKFILE reading a block of memory, for Allegro's WAV reader.
struct MemoryFile {
    const uint8_t *data;
    size_t size;
    size_t pos;
};

MemoryFile &memory(void *userdata)
{
    return *static_cast<MemoryFile *>(userdata);
}

int memory_fclose(void *)
{
    return 0;
}

int memory_getc(void *userdata)
{
    MemoryFile &m = memory(userdata);
    return m.pos < m.size ? m.data[m.pos++] : EOF;
}

int memory_ungetc(int c, void *userdata)
{
    MemoryFile &m = memory(userdata);
    if (m.pos == 0)
        return EOF;
    m.pos--;
    return c;
}

long memory_fread(void *to, long n, void *userdata)
{
    MemoryFile &m = memory(userdata);
    const size_t count = std::min(static_cast<size_t>(std::max(n, 0L)), m.size - m.pos);
    if (count > 0)
        memcpy(to, m.data + m.pos, count);
    m.pos += count;
    return static_cast<long>(count);
}

int memory_putc(int, void *)
{
    return EOF;
}

long memory_fwrite(const void *, long, void *)
{
    return 0;
}

int memory_fseek(void *userdata, int offset)
{
    MemoryFile &m = memory(userdata);
    if (offset < 0 || static_cast<size_t>(offset) > m.size - m.pos)
        return -1;
    m.pos += static_cast<size_t>(offset);
    return 0;
}

int memory_feof(void *userdata)
{
    MemoryFile &m = memory(userdata);
    return m.pos >= m.size;
}

int memory_ferror(void *)
{
    return 0;
}

PACKFILE_VTABLE memory_vtable = {memory_fclose, memory_getc, memory_ungetc, memory_fread, memory_putc,
                                 memory_fwrite, memory_fseek, memory_feof,   memory_ferror};

void play(SAMPLE *sample, int volume, int pan, int frequency, int loop)
{
    play_sample(sample, volume, pan, frequency, loop);
}

void stop(SAMPLE *sample)
{
    stop_sample(sample);
}

}  // namespace

void (*host_play_sample)(SAMPLE *, int, int, int, int) = play;
void (*host_stop_sample)(SAMPLE *) = stop;

int init_sound()
{
    return install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr);
}

void shutdown_sound()
{
    remove_sound();
}

SAMPLE *sample_from_wav(const std::vector<uint8_t> &wav)
{
    MemoryFile m{wav.data(), wav.size(), 0};
    PACKFILE *f = pack_fopen_vtable(&memory_vtable, &m);
    if (!f)
        return nullptr;
    SAMPLE *sample = load_wav_pf(f);
    pack_fclose(f);
    return sample;
}

void sample_start(SAMPLE *sample, int volume, int loop)
{
    if (sample)
        host_play_sample(sample, volume, 128, 1000, loop);
}

void sample_stop(SAMPLE *sample)
{
    if (sample)
        host_stop_sample(sample);
}
