// Linked into every test program that uses the shared test environment: when its tests have run, the program
// waits until the shared queues have drained, so that no job it sent can arrive while a later test looks.
#include <gtest/gtest.h>

#include <exception>

#include "support/cups_jobs.h"
#include "support/test_env.h"

namespace korvalen::test {
namespace {

class QueuesDrainedAtEnd : public testing::Environment {
 public:
  void TearDown() override {
    try {
      WaitForQueuesToDrain(TestEnv::Load());
    } catch (const std::exception& error) {
      ADD_FAILURE() << "the jobs of this test did not finish: " << error.what();
    }
  }
};

[[maybe_unused]] testing::Environment* const kQueuesDrainedAtEnd =
    testing::AddGlobalTestEnvironment(new QueuesDrainedAtEnd);

}  // namespace
}  // namespace korvalen::test
