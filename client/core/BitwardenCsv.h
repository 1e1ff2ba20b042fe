#pragma once

// Every web account as a login import file of comma-separated values, for
// people who move their accounts to another password manager.

#include <QString>

class QIODevice;

namespace tresoria {

namespace db {
class Connection;
}

// "Tresoria Export Bitwarden_" + stamp + ".CSV".
QString BitwardenCsvFileName(const QString& stamp);

// The header line, then one line per web account in name order, each ending
// with CR LF, in UTF-8 without a byte-order mark. Throws tresoria::Error.
void WriteBitwardenCsv(db::Connection& connection, QIODevice& device);

// The same into a file that takes its name only when whole.
void ExportBitwardenCsv(db::Connection& connection, const QString& path);

}  // namespace tresoria
