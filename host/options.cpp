#include "host/options.h"

#include "host/msdos.h"

HostOptions host_options;

namespace {

// The argument after the option at `position`, or nullptr when the option is last.
const char *value_after(int position, int argc, char **argv)
{
    return position > 0 && position + 1 < argc ? argv[position + 1] : nullptr;
}

}  // namespace

bool read_host_options(int argc, char **argv)
{
    host_options = HostOptions{};
    host_options.realspeed = FindOption("-realspeed", 0, 0, 0, argc, argv) != 0;
    host_options.board = FindOption("-board", 0, 0, 0, argc, argv) != 0;

    if (const int at = FindOption("-scale", 0, 0, 0, argc, argv)) {
        // One digit from 1 to 8 and nothing else: "2x", "08" or "two" are not scales.
        const char *n = value_after(at, argc, argv);
        if (!n || n[0] < '1' || n[0] > '8' || n[1] != '\0') {
            printf("The scale must be a whole number from 1 to 8, as in -scale 3.\r\n");
            return false;
        }
        host_options.scale = n[0] - '0';
    }

    if (const int at = FindOption("-framelog", 0, 0, 0, argc, argv)) {
        const char *path = value_after(at, argc, argv);
        if (!path) {
            printf("-framelog needs the name of a file to write.\r\n");
            return false;
        }
        host_options.frame_log = fopen(path, "w");
        if (!host_options.frame_log) {
            printf("Unable to write the frame log '%s'.\r\n", path);
            return false;
        }
    }
    return true;
}
