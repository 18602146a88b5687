/*
 * Defines the shared drawing target, null until a front end sets it.
 */
#include "machine/canvas.h"

BITMAP *canvas = nullptr;
