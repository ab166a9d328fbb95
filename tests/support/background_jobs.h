#pragma once

#include <chrono>

/// Waits until every background job has ended and what the jobs handed to the UI thread has run, at most
/// `timeout`; true when all of it happened. After it, whatever a job was going to do has been done:
/// a test that checks something does NOT happen calls it first.
bool settleBackgroundJobs(std::chrono::milliseconds timeout = std::chrono::seconds(20));
