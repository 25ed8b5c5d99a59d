#pragma once

#include <chrono>
#include <string_view>

namespace korvalen::test {

class TestEnv;

// Waits until no job is pending, held or processing on the shared cupsd, nor on the IPP Everywhere printer
// behind its "everywhere" queue (cupsd hands jobs over to it without waiting for them to print). Every job
// sent before the call has then reached its device or ended without it, so a capture folder looked at
// afterwards holds all it will ever get from those jobs. Throws, listing the jobs still open, when
// `timeout` passes first.
void WaitForQueuesToDrain(const TestEnv& env, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// How many jobs of `queue` on the shared cupsd have ended: printed, cancelled or aborted.
int CompletedJobCount(const TestEnv& env, std::string_view queue);

}  // namespace korvalen::test
