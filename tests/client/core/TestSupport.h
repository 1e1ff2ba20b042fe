#pragma once

#include "TestRows.h"
#include "common/Database.h"
#include "common/LocalDatabase.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria::test {

// Tables hold UTF-16 literals, so a no-break space or a Cyrillic letter stays
// one exact code unit instead of depending on the source encoding.
inline QString U(const char16_t* text) {
  return QString::fromUtf16(text);
}

// A new database with the full schema in a temporary folder.
class FreshDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_NO_THROW(db::OpenLocalDatabase(connection_,
                                          dir_.filePath(QString::fromLatin1(db::kDatabaseFileName)),
                                          QStringLiteral("test passphrase")));
  }

  // Each row of the query as one text, values joined by '|', NULL as <NULL>.
  QStringList rows(const QString& sql) { return Rows(connection_, sql); }

  QTemporaryDir dir_;
  db::Connection connection_;
};

}  // namespace tresoria::test
