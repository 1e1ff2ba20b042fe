/*
 * Applies both steps even when the first fails, and reports success only when setrlimit and prctl
 * both succeed.
 */
#include "common/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace tresoria {

bool ForbidCoreDumps() {
  const rlimit none{0, 0};
  const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
  const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  return limited && undumpable;
}

}  // namespace tresoria
