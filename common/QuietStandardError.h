#pragma once

namespace tresoria {

// While it lives, what the process writes to its standard error goes nowhere.
// For a library that prints its failures there by itself: the caller reports
// them once. The whole process is affected, so keep the scope short.
class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int savedError_ = -1;
};

}  // namespace tresoria
