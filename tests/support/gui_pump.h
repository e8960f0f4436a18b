// Letting the toolkit run inside a test: events are processed until a condition holds, never by sleeping for
// a guessed time. Needs the application that the GUI test main sets up.
#pragma once

#include <chrono>
#include <functional>

namespace Korvel::Testing
{

// Processes every event that is pending now: the system's, the toolkit's queued ones, then idle handling
// (which also deletes windows destroyed since).
void PumpEvents();

// Processes events until the condition holds, waiting for the next event at most a few milliseconds at a
// time; true when it held, false when the limit passed first. The condition is checked before anything runs.
bool PumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

} // namespace Korvel::Testing
