#pragma once

// One run of the probe: the program's main window in this process, each job measured in turn. Prints a
// line per job ("STALL", job, the longest wait and the UI thread's CPU time meanwhile, in microseconds)
// and its slowest event deliveries ("SLOW", job, microseconds, what), separated by tabs.

#include <filesystem>
#include <string>

class LocalAnswerServer;

/// Runs the jobs with the IDs file and folders of `fixture` and tracking answers from `server`; exits
/// the process with a message when a job cannot be run.
int runStallJobs(const std::filesystem::path& fixture, LocalAnswerServer& server);

/// Ends the probe with `why` on standard error.
[[noreturn]] void failProbe(const std::string& why);
