// One slot of saved machine state in "kavrel.sav".
#pragma once

void save_state_invaders();
void load_state_invaders();
