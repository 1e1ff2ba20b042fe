#pragma once

// Reaches a window's control by its object name, which each window gives the
// controls tests use after their members. A control renamed or retyped fails
// the test, naming it, instead of crashing it.

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tresoria::test {

template <typename T>
T& Find(const QObject& root, const char* name) {
  const QString objectName = QString::fromLatin1(name);
  if (T* found = root.findChild<T*>(objectName)) {
    return *found;
  }
  const QObject* other = root.findChild<QObject*>(objectName);
  const std::string failure =
      std::string(root.metaObject()->className()) + " has no " + T::staticMetaObject.className() +
      " named \"" + name + "\"" +
      (other != nullptr ? std::string(", only a ") + other->metaObject()->className() : "");
  ADD_FAILURE() << failure;
  // The caller cannot go on without the control. Inside an event handler of
  // Qt's the throw ends the program, after the failure above is printed.
  throw std::runtime_error(failure);
}

}  // namespace tresoria::test
