// The frame log of "-framelog FILE": one line for every vertical-blank interrupt (RST 2) an
// emulated board serves, the time in microseconds of the host's monotonic clock.
//
// The file is opened only once a game runs: its window open and its ROM images loaded. The
// game list (-list) never opens it, and a start that is refused (an unknown game, a missing
// ROM image, no display, a bad option) leaves whatever has that name as it was. A FIFO is
// written as a stream: opened without waiting, so that nothing blocks on it before the game
// runs; once it runs, the game waits, still ending on a request, until the FIFO has a reader,
// then writes each line as it happens. A reader that goes away ends the log, not the game.
#pragma once

#include <cstdint>
#include <string>

// Opens (creating or emptying) the frame log at `path`. False, after printing one line saying
// why, when it cannot be written.
bool open_frame_log(const std::string &path);

// Writes one line, if a log is open.
void log_frame(int64_t microseconds);

// Closes the log, if one is open.
void close_frame_log();

// Whether a log is open.
bool frame_log_open();
