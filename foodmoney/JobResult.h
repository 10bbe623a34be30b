#pragma once

#include <functional>

// How a month job ended: the window does nothing more either way, kelvo-admin turns a failure
// into its exit status.
enum class JobResult {
    Done,
    Declined, // the user answered No to the job's question; nothing changed
    Failed,   // the error has been shown and nothing of the run was kept
};

// Steps done out of the total, reported as the job goes, for a progress display.
using JobProgress = std::function<void(int done, int total)>;
