/*
 * Checks that ServiceStateFromShow maps systemctl show output, with its LoadState, ActiveState and
 * StatusText lines in any order, to a ServiceState. A unit that is not found is NotInstalled, and
 * both inactive and failed are Stopped. StatusText "Paused." makes an active unit Paused but
 * leaves deactivating as Stopping. Output without these properties, including an empty one, is
 * Unreachable.
 */
#include "systemd/SystemdAccess.h"

#include <gtest/gtest.h>

namespace tresoria {
namespace {

TEST(SystemdStateTest, ShowOutputGivesTheServiceState) {
  struct Case {
    const char* output;
    ServiceState state;
  };
  const Case cases[] = {
      {"LoadState=not-found\nActiveState=inactive\nStatusText=\n", ServiceState::NotInstalled},
      {"LoadState=loaded\nActiveState=inactive\nStatusText=\n", ServiceState::Stopped},
      {"LoadState=loaded\nActiveState=failed\nStatusText=\n", ServiceState::Stopped},
      {"LoadState=loaded\nActiveState=activating\nStatusText=\n", ServiceState::Starting},
      {"LoadState=loaded\nActiveState=deactivating\nStatusText=Paused.\n", ServiceState::Stopping},
      {"LoadState=loaded\nActiveState=active\nStatusText=\n", ServiceState::Running},
      {"LoadState=loaded\nActiveState=active\nStatusText=Waiting for requests.\n",
       ServiceState::Running},
      {"LoadState=loaded\nActiveState=active\nStatusText=Paused.\n", ServiceState::Paused},
      // Property order is systemctl's, not ours.
      {"StatusText=Paused.\nActiveState=active\nLoadState=loaded", ServiceState::Paused},
      {"Failed to connect to bus: No such file or directory\n", ServiceState::Unreachable},
      {"", ServiceState::Unreachable},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the raw output to any failure message, so a failure shows which case it
    // came from.
    SCOPED_TRACE(c.output);
    EXPECT_EQ(ServiceStateFromShow(QString::fromLatin1(c.output)), c.state);
  }
}

}  // namespace
}  // namespace tresoria
