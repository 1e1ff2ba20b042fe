#pragma once

namespace tresoria {

// Keeps what this process holds in memory (master passwords, keys, stored
// passwords) out of core dumps and away from other processes of the same user:
// no core file of any size, and the process is marked not dumpable, which also
// refuses debugger attachment and reads of its memory through /proc. Child
// processes start with no core file either. Call first thing in main. Returns
// false when the system refused a step; the program goes on regardless.
bool ForbidCoreDumps();

}  // namespace tresoria
