/*
 * Hands the command line to kavrel_main and returns its result as the exit status.
 */
#include <allegro.h>

#include "host/msdos.h"

int main(int argc, char **argv)
{
    return kavrel_main(argc, argv);
}
END_OF_MAIN()
