#pragma once

// What the end of the program does to writes still in progress: their temporaries are removed, so an
// interrupted or quitting program leaves its folders as they were.

namespace platform {

/// Removes the temporaries of every write still in progress; from now on every write fails (its target
/// keeps its old content) instead of beginning or taking its target's name. For a program about to end
/// while a worker may still be writing. Safe in a signal handler.
void abandonUnfinishedWrites() noexcept;

/// From now on SIGINT, SIGTERM and SIGHUP (unless ignored) first remove the temporaries of the writes in
/// progress and then end the program as such a signal does (a shell reports 130, 143 or 129). On Windows
/// the same goes for the console's Ctrl+C, Ctrl+Break and closing.
void removeTemporariesOnTerminationSignals();

} // namespace platform
