// Starting and stopping the host sound system.
#include <allegro.h>

#include "host/msdos.h"

int init_sound()
{
    return install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr);
}

void shutdown_sound()
{
    remove_sound();
}
