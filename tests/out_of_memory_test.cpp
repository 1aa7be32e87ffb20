/*
 * Runs a hopeless allocation in a death test's child process and matches the end of its stderr and
 * its SIGABRT.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <new>
#include <string>

namespace flagcheck {
namespace {

TEST(OutOfMemoryDeathTest, GivesTheSizeOfTheFailedRequestAndAborts) {
  const std::size_t huge = SIZE_MAX / 4;
  EXPECT_EXIT(static_cast<void>(::operator new(huge)), testing::KilledBySignal(SIGABRT),
              "(^|\n)flagcheck: out of memory allocating " + std::to_string(huge) + " bytes\n$");
}

}  // namespace
}  // namespace flagcheck
