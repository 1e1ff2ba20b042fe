/*
 * Checks ForbidCoreDumps in a forked child, so this test process keeps its own limits. Through a
 * pipe the child sends four longs: the function's result, the soft and hard RLIMIT_CORE and
 * PR_GET_DUMPABLE. The parent expects 1, 0, 0, 0 and a clean exit.
 */
#include "common/CoreDumps.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tresoria {
namespace {

// In a child, so that this test process stays as it was.
TEST(CoreDumpsTest, AProcessThatForbidsThemHasNoCoreLimitAndIsNotDumpable) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    const int forbidden = ForbidCoreDumps() ? 1 : 0;
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    const long seen[] = {forbidden, static_cast<long>(core.rlim_cur),
                         static_cast<long>(core.rlim_max), ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)};
    // The child ends with _exit, which skips gtest's exit handlers, and its exit status says
    // whether all four values were written.
    const bool written = ::write(report[1], seen, sizeof seen) == sizeof seen;
    ::_exit(written ? 0 : 1);
  }
  ::close(report[1]);
  // Starts at -1, so a short read fails every check below.
  long seen[4] = {-1, -1, -1, -1};
  EXPECT_EQ(::read(report[0], seen, sizeof seen), static_cast<ssize_t>(sizeof seen));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(seen[0], 1) << "a step was refused";
  EXPECT_EQ(seen[1], 0) << "core file size";
  EXPECT_EQ(seen[2], 0) << "its hard limit, which nothing in the process can raise again";
  EXPECT_EQ(seen[3], 0) << "dumpable";
}

}  // namespace
}  // namespace tresoria
