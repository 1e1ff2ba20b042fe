// XML exchange figures: export and import of 10,000 cards with 50,000
// subscriptions and of 20,000 computers with 40,000 IP addresses and 40,000
// accounts, and of twice as many; beside the bare SELECTs plus writing the same
// bytes, and the bare inserts of the same rows in one transaction. Also the
// login export of 20,000 web accounts beside the bare SELECT plus writing the
// same bytes.
// Argument: the number of cards (10000); computers and accounts are twice as many.

#include "BenchSeed.h"
#include "BenchSupport.h"
#include "client/core/BitwardenCsv.h"
#include "client/core/XmlExchange.h"
#include "common/Database.h"
#include "common/LocalDatabase.h"
#include "common/Tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

using namespace tresoria;
using db::Statement;

// Every MedianMs call in this file times its work this many times.
constexpr int kRuns = 3;

// The rows of every table of the kind as they are stored, for the bare inserts.
struct StoredRows {
  // Points into the entries XmlExportFiles returns for the kind, which the insert step below uses
  // for the table name and insert statement.
  const db::Table* table;
  // The value columns, with the reference column first when the table has one; every row below
  // holds its values in this same order.
  std::vector<const db::Column*> columns;
  std::vector<std::vector<QVariant>> rows;
};

// Reads every row of each export file's table with `select *`, taking each value by its column
// through db::ReadValue, so the bare inserts can bind the same values in the same order; this runs
// outside any timing.
std::vector<StoredRows> ReadStored(db::Connection& connection, RecordKind kind) {
  std::vector<StoredRows> all;
  for (const XmlExportFile& file : XmlExportFiles(kind)) {
    StoredRows stored{&file.table, file.table.valueColumns(), {}};
    if (const db::Column* reference = file.table.reference()) {
      // Put at position 0 so that position 0 of each row is the reference, matching the column
      // list given to insertStatement and BindValue.
      stored.columns.insert(stored.columns.begin(), reference);
    }
    Statement rows(connection, QStringLiteral("select * from ") + file.table.tableName());
    while (rows.next()) {
      std::vector<QVariant> values;
      for (const db::Column* column : stored.columns) {
        values.push_back(db::ReadValue(rows, *column));
      }
      stored.rows.push_back(std::move(values));
    }
    all.push_back(std::move(stored));
  }
  return all;
}

// Milliseconds for each of the four steps; rows is the sum of the stored rows over all tables of
// the kind.
struct Figures {
  double exportMs, bareExportMs, importMs, bareInsertMs;
  int rows;
};

// Builds a fresh wallet in a temporary folder, seeds it to the shape and times four steps in an
// order that matters: the export writes the files that the bare write copies and the import reads,
// and the rows are read before the import timing starts.
Figures Measure(const Shape& shape) {
  QTemporaryDir dir;
  db::Connection connection;
  db::OpenLocalDatabase(connection, dir.filePath(QStringLiteral("TRESORIA.DB3")),
                        QStringLiteral("bench pass phrase"));
  Seed(connection, shape);
  const std::vector<XmlExportFile>& files = XmlExportFiles(shape.kind);
  QStringList paths;
  for (const XmlExportFile& file : files) {
    // Built in the same order as files, so paths[i] and bytes[i] belong to files[i].
    paths << dir.filePath(file.fileName(QStringLiteral("1")));
  }

  // Value-initialised so that rows starts at zero before the sum below.
  Figures figures{};
  figures.exportMs = MedianMs(kRuns, [&] { ExportXml(connection, shape.kind, paths); });
  // Read back once, outside the timing, so that the bare figure writes exactly the bytes the
  // export wrote.
  std::vector<QByteArray> bytes;
  for (const QString& path : paths) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    bytes.push_back(file.readAll());
  }
  figures.bareExportMs = MedianMs(kRuns, [&] {
    for (size_t i = 0; i < files.size(); ++i) {
      Statement rows(connection, files[i].query);
      while (rows.next()) {
        for (int c = 0; c < rows.columnCount(); ++c) {
          static_cast<void>(rows.text(c));
        }
      }
      // Every file goes to the same bare.XML, and each commit replaces the previous one.
      QSaveFile out(dir.filePath(QStringLiteral("bare.XML")));
      out.open(QIODevice::WriteOnly);
      out.write(bytes[i]);
      out.commit();
    }
  });

  const std::vector<StoredRows> stored = ReadStored(connection, shape.kind);
  for (const StoredRows& table : stored) {
    figures.rows += static_cast<int>(table.rows.size());
  }
  figures.importMs = MedianMs(kRuns, [&] { ImportXml(connection, paths.front()); });
  // Each run empties every table and refills it from the stored rows in one transaction, with one
  // prepared statement reset after every row, so every run starts from the same contents and rows
  // are never doubled.
  figures.bareInsertMs = MedianMs(kRuns, [&] {
    db::Transaction transaction(connection);
    for (const StoredRows& table : stored) {
      connection.exec(QStringLiteral("delete from ") + table.table->tableName());
      Statement insert(connection, table.table->insertStatement(table.columns));
      for (const std::vector<QVariant>& row : table.rows) {
        for (size_t c = 0; c < table.columns.size(); ++c) {
          db::BindValue(insert, *table.columns[c], row[c]);
        }
        insert.exec();
        insert.reset();
      }
    }
    transaction.commit();
  });
  return figures;
}

// Measures the shape and the shape with twice the parents, then prints the ratio time(2N)/time(N);
// near 2 means linear growth; an export of 800 ms for N and 1,700 ms for 2N prints 2.13.
void Report(const char* what, const Shape& shape) {
  Shape twice = shape;
  // Only the parents double; the per-parent counts such as {5} stay, so the child rows double as
  // well.
  twice.parents *= 2;
  const Figures once = Measure(shape);
  const Figures doubled = Measure(twice);
  for (const Figures* f : {&once, &doubled}) {
    std::printf(
        "%-10s %7d rows: export %7.0f ms (%.2f x bare select + write %.0f ms), "
        "import %7.0f ms (%.2f x bare inserts %.0f ms)\n",
        what, f->rows, f->exportMs, f->exportMs / f->bareExportMs, f->bareExportMs, f->importMs,
        f->importMs / f->bareInsertMs, f->bareInsertMs);
  }
  std::printf("%-10s time(2N)/time(N): export %.2f, import %.2f\n", what,
              doubled.exportMs / once.exportMs, doubled.importMs / once.importMs);
}

// The same comparison for the CSV export of web accounts: the timed export against a select of the
// six web columns in name order plus a write of the exported bytes.
void ReportLogins(int accounts) {
  QTemporaryDir dir;
  db::Connection connection;
  db::OpenLocalDatabase(connection, dir.filePath(QStringLiteral("TRESORIA.DB3")),
                        QStringLiteral("bench pass phrase"));
  // Web accounts with no per-parent counts.
  Seed(connection, {RecordKind::Web, accounts, {}});
  const QString path = dir.filePath(QStringLiteral("logins.CSV"));
  const double exportMs = MedianMs(kRuns, [&] { ExportBitwardenCsv(connection, path); });
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  const QByteArray bytes = file.readAll();
  const double bareMs = MedianMs(kRuns, [&] {
    Statement rows(connection, QStringLiteral("select NAME, URL, EMAIL, USER, PASS, COMMENT from "
                                              "web order by name"));
    while (rows.next()) {
      for (int c = 0; c < rows.columnCount(); ++c) {
        static_cast<void>(rows.text(c));
      }
    }
    QSaveFile out(dir.filePath(QStringLiteral("bare.CSV")));
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    out.commit();
  });
  std::printf("logins     %7d rows: CSV export %5.0f ms (%.2f x bare select + write %.0f ms)\n",
              accounts, exportMs, exportMs / bareMs, bareMs);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // QString::toInt gives 0 for an argument that is not a number, which means 0 cards.
  const int cards = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
  std::printf("XML exchange, median of %d runs each:\n", kRuns);
  Report("cards", {RecordKind::Card, cards, {5}});
  Report("computers", {RecordKind::Computer, 2 * cards, {2, 2}});
  ReportLogins(2 * cards);
  return 0;
}
