/*
 * Writes every row of the web table, ordered by name, as a comma-separated login file.
 * WriteBitwardenCsv builds each line in memory and writes it through a buffer to any device.
 * ExportBitwardenCsv runs the same writer into an ExportFile and commits it only after the writer
 * returns. A failed or short write throws, so nothing is committed.
 */
#include "client/core/BitwardenCsv.h"

#include "client/core/ExportFile.h"
#include "common/Database.h"
#include "common/Error.h"

#include <QIODevice>

namespace tresoria {

namespace {

// The buffer is written out once it reaches 64 KiB, so memory stays bounded however many rows
// there are.
constexpr qsizetype kFlushBytes = 64 * 1024;

// A quoted value and its comma: quotes doubled, all else as it is.
void AppendQuoted(QString& line, const QString& value) {
  line += QLatin1Char('"');
  line += QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\""));
  line += QStringLiteral("\",");
}

void Write(QIODevice& device, const QByteArray& bytes) {
  // A short write counts as a failure as well, not only -1.
  if (device.write(bytes) != bytes.size()) {
    throw FileError(device.errorString());
  }
}

}  // namespace

QString BitwardenCsvFileName(const QString& stamp) {
  return QStringLiteral("Tresoria Export Bitwarden_") + stamp + QStringLiteral(".CSV");
}

void WriteBitwardenCsv(db::Connection& connection, QIODevice& device) {
  db::Statement rows(connection,
                     QStringLiteral(" select NAME, URL, EMAIL, USER, PASS, COMMENT from web "
                                    "order by name"));
  QByteArray buffer(
      "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
      "login_totp\r\n");
  QString line;
  while (rows.next()) {
    // The empty folder and favorite columns, then the fixed type login.
    line = QStringLiteral(",,login,");
    // The columns follow the header: name, notes from COMMENT, fields from EMAIL, the literal
    // reprompt 0, then uri, username and password. The comma after the password leaves login_totp
    // empty.
    AppendQuoted(line, rows.text(0));
    AppendQuoted(line, rows.text(5));
    AppendQuoted(line, QStringLiteral("email: ") + rows.text(2));
    line += QStringLiteral("0,");
    AppendQuoted(line, rows.text(1));
    AppendQuoted(line, rows.text(3));
    AppendQuoted(line, rows.text(4));
    line += QStringLiteral("\r\n");
    // Each line is encoded on its own. No byte-order mark is written.
    buffer += line.toUtf8();
    if (buffer.size() >= kFlushBytes) {
      Write(device, buffer);
      buffer.clear();
    }
  }
  // Writes whatever is left, and the header alone when the table is empty.
  Write(device, buffer);
}

void ExportBitwardenCsv(db::Connection& connection, const QString& path) {
  ExportFile file(path);
  WriteBitwardenCsv(connection, file.device());
  file.commit();
}

}  // namespace tresoria
