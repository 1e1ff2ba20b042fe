#pragma once

// How often a real client gets in while silent connections flood the server:
// the shapes of flood that shut one out before the pre-login gate held.

namespace tresoria::bench {

// For each shape, a client on 127.0.0.1 logging in once a second for `seconds`
// while the flood runs; prints "real client logins: N of M" for each.
void PrintLoginsUnderFloods(int port, int seconds);

}  // namespace tresoria::bench
