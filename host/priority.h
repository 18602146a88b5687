// The scheduling of the thread that runs a game at real speed: it sleeps most of each frame
// and must wake on time, so it asks for a real-time priority, or else for a raised one.
#pragma once

// Asks for the lowest real-time priority (round robin) for the calling thread; where the
// system does not allow it, for a smaller nice value; where neither is allowed, nothing
// changes. Nothing is said either way.
void raise_priority();
