/*
 * Silences standard error while the object lives by saving a copy of the stderr descriptor,
 * pointing stderr at /dev/null and restoring it in the destructor. Both steps keep errno as the
 * caller left it.
 */
#include "common/QuietStandardError.h"

#include "common/FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace tresoria {

QuietStandardError::QuietStandardError() {
  const int error = errno;
  std::fflush(stderr);
  const FileDescriptor nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  savedError_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  // If either descriptor could not be had, stderr stays as it was and the destructor restores
  // nothing.
  if (nowhere.isOpen() && savedError_ >= 0) {
    ::dup2(nowhere.get(), STDERR_FILENO);
  }
  errno = error;
}

QuietStandardError::~QuietStandardError() {
  const int error = errno;  // a caller may still read it
  if (savedError_ >= 0) {
    std::fflush(stderr);
    ::dup2(savedError_, STDERR_FILENO);
    ::close(savedError_);
  }
  errno = error;
}

}  // namespace tresoria
