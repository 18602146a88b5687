// What the emulation reports where it cannot go on, instead of ending the program: the message
// the front end prints, line endings included. The front end prints it and chooses how the
// program ends.
#pragma once

#include <string>

struct Failure {
    std::string message;  // empty: no failure

    explicit operator bool() const
    {
        return !message.empty();
    }
};

// Why the bound game's start returned without running the game (empty when it ran). The start
// operation of the driver record returns nothing, so the front end looks here once it returns.
extern Failure start_failure;
