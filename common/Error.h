#pragma once

// The one base of the program's errors. Its text is fit to show as it is, in a
// message box, a log or the journal; subclasses only tell failures apart.

#include <QString>

#include <stdexcept>

namespace tresoria {

class Error : public std::runtime_error {
 public:
  explicit Error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  QString text() const { return text_; }

 private:
  QString text_;
};

// A file or folder could not be made, read, written or replaced.
class FileError : public Error {
 public:
  using Error::Error;
};

}  // namespace tresoria
