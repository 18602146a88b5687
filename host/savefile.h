// Files saved at a key press (the state file, the snapshots): each is written whole or not at
// all, and a failure is said in one line at most once a second, so that a held key does not
// flood the console.
//
// A new file is written beside its final name, as "<name>.<pid>.<n>", flushed to the disk and
// only then renamed (or, for a numbered file that must replace none, linked) into place. Should
// the program end at once meanwhile (a lost display, a destroyed window: host/ending.h), that
// ending removes it; one that a killed process left is removed by a later save of the same kind
// once that process no longer exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/front_end.h"  // Notice, SaveKind


// Prints the line (on standard output, flushed) unless this notice showed one less than a
// second ago, or the program is ending at once (abandon_unfinished_save).
[[gnu::format(printf, 2, 3)]] void notify(Notice &notice, const char *format, ...);

// Writes `size` bytes as the file `name` of the working directory, whole or not at all. First
// removes the left-over new files of this kind whose process no longer exists. Returns 0, or
// the errno value of the step that failed; nothing of the new file is then left, and a file
// already called `name` is untouched.
int save_whole_file(SaveKind &kind, const char *name, const void *data, size_t size);

// Writes `size` bytes, whole or not at all, as a new file of the working directory named
// name_at(n) for the lowest n >= 0 whose name no file has, and never replaces a file: the
// finished file is given its name only if no file has it at that moment (two processes saving
// at once each take their own number; one that finds its number taken tries the next). First
// removes the left-over new files of this kind, as save_whole_file does. Returns 0, or the
// errno value of the step that failed, with nothing of the new file left. `name` is the name
// taken, or the one that was tried.
int save_new_file(SaveKind &kind, std::string (*name_at)(int n), const void *data, size_t size, std::string &name);

// For an immediate ending, on any thread or in a signal handler: removes the file being
// written, if any, and keeps any later save from starting. Async-signal-safe.
void abandon_unfinished_save();

// For tests only: lets saves start again after abandon_unfinished_save.
void forget_abandoned_save_for_tests();
