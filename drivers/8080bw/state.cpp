#include "drivers/8080bw/state.h"

// The state file comes with the board driver; until then F5 and F6 do nothing.
void save_state_invaders() {}
void load_state_invaders() {}
