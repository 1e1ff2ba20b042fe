#pragma once

// Records of one kind out to XML packet files and back. A card travels with its
// subscriptions and a computer with its IP addresses and accounts, each table
// in a file of its own; an import links the children again to the new IDs
// their parents get.

#include "client/core/RecordKind.h"

#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;

namespace tresoria {

namespace db {
class Connection;
struct Table;
}  // namespace db

// One file of a kind's export.
struct XmlExportFile {
  const db::Table& table;
  QString prefix;     // the file name before the stamp: "CARD_"
  QString linkField;  // the extra copy of ID that children are linked by, if any
  QString query;      // the rows, in file order

  QString fileName(const QString& stamp) const { return prefix + stamp + QStringLiteral(".XML"); }
};

// The files of a kind, the parent's first: one for web and bank accounts, two
// for cards, three for computers.
const std::vector<XmlExportFile>& XmlExportFiles(RecordKind kind);

// Writes the rows of `file` as a packet, fields in the database's own column
// order. Throws tresoria::Error (the database or the device).
void WriteXmlPacket(db::Connection& connection, const XmlExportFile& file, QIODevice& device);

// Exports the kind into `paths`, one per file of XmlExportFiles(kind). Every
// file is written under a temporary name first and renamed into place only when
// all of them are whole, so a failure (tresoria::Error) leaves no short file.
void ExportXml(db::Connection& connection, RecordKind kind, const QStringList& paths);

struct XmlImportReport {
  std::vector<RecordKind> kinds;  // the kinds whose records were replaced
  struct Count {
    QString table;
    int rows;
  };
  std::vector<Count> stored;  // per table, in the order written
};

// Replaces the stored records of the kind that the file at `path` holds (told
// by its fields EMAIL, CARDTYPE, IBAN and HOST) with the file's rows. The
// children come from the companion files beside it, named by the child prefix
// and the name after the parent's prefix. IDs are never taken from a file.
// Runs in one transaction: on any failure it throws tresoria::Error and leaves
// every record as it was. A file of none of the kinds changes nothing.
XmlImportReport ImportXml(db::Connection& connection, const QString& path);

}  // namespace tresoria
