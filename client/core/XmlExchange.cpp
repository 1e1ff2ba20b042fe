#include "client/core/XmlExchange.h"

#include "client/core/ExportFile.h"
#include "client/core/HoldingDatabase.h"
#include "client/core/XmlPacket.h"
#include "common/Database.h"
#include "common/Error.h"
#include "common/Tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <optional>

namespace tresoria {

namespace {

using db::ColumnType;
using xml::PacketField;
using xml::PacketReader;

XmlExportFile File(const db::Table& table, const char* prefix, const char* linkField = "") {
  const QString link = QString::fromLatin1(linkField);
  return {
      table, QString::fromLatin1(prefix), link,
      QStringLiteral("select *%1 from %2 order by name")
          .arg(link.isEmpty() ? QString() : QStringLiteral(", ID as ") + link, table.tableName())};
}

const db::Column* FindColumn(const db::Table& table, const QString& name) {
  for (const db::Column& column : table.columns) {
    if (name.compare(QLatin1String(column.name), Qt::CaseInsensitive) == 0) {
      return &column;
    }
  }
  return nullptr;
}

// The packet field of one column of the export's query.
PacketField FieldOf(const XmlExportFile& file, const QString& name) {
  const auto field = [&name](const char* type) {
    PacketField made;
    made.name = name;
    made.fieldType = QString::fromLatin1(type);
    return made;
  };
  if (!file.linkField.isEmpty() && name.compare(file.linkField, Qt::CaseInsensitive) == 0) {
    return field("i4");
  }
  const db::Column* column = FindColumn(file.table, name);
  if (column == nullptr) {
    return field("string.uni");
  }
  PacketField defined = field("string.uni");
  switch (column->type) {
    case ColumnType::Key:
      defined = field("i4");
      defined.readOnly = true;
      defined.subtype = QStringLiteral("Autoinc");
      break;
    case ColumnType::Reference:
    case ColumnType::Integer:
      defined = field("i4");
      break;
    case ColumnType::Float:
      defined = field("r8");
      break;
    case ColumnType::Date:
      defined = field("date");
      break;
    case ColumnType::Text:
      defined.width = 2 * column->width;  // in bytes of UTF-16
      break;
  }
  defined.required = column->required;
  return defined;
}

// XML cannot carry a control character in an attribute, not even as a
// character reference. A text column that holds one in any row travels as the
// hex of its UTF-16 instead, the packet's own form for long text, which every
// reader of the layout takes and which reads back exactly.
void CarryUnfitTextAsHex(db::Connection& connection, const XmlExportFile& file,
                         std::vector<PacketField>& fields) {
  std::vector<size_t> texts;
  QStringList columns;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].kind() == xml::ValueKind::Text) {
      texts.push_back(i);
      columns << QLatin1Char('"') + fields[i].name + QLatin1Char('"');
    }
  }
  if (texts.empty()) {
    return;
  }
  db::Statement rows(connection, QStringLiteral("select %1 from %2")
                                     .arg(columns.join(QLatin1Char(',')), file.table.tableName()));
  std::vector<bool> unfit(texts.size());
  while (rows.next()) {
    for (size_t c = 0; c < texts.size(); ++c) {
      if (!unfit[c] && !xml::FitsXml(rows.text(static_cast<int>(c)))) {
        unfit[c] = true;
        PacketField& field = fields[texts[c]];
        field.fieldType = QStringLiteral("bin.hex");
        field.width = 0;
        field.subtype = QStringLiteral("WideText");
      }
    }
  }
}

QVariant ValueAt(const db::Statement& row, int at, xml::ValueKind kind) {
  if (row.isNull(at)) {
    return {};
  }
  switch (kind) {
    case xml::ValueKind::Integer:
      return QVariant::fromValue<qint64>(row.integer(at));
    case xml::ValueKind::Float:
      return row.real(at);
    case xml::ValueKind::Date: {
      const QDate date = row.date(at);
      return date.isValid() ? QVariant(date) : QVariant();
    }
    default:
      return row.text(at);
  }
}

// The file at `path`, open for reading.
std::unique_ptr<QFile> OpenPacketFile(const QString& path) {
  auto file = std::make_unique<QFile>(path);
  if (!file->open(QIODevice::ReadOnly)) {
    throw FileError(QStringLiteral("Cannot read \"%1\": %2")
                        .arg(QFileInfo(path).fileName(), file->errorString()));
  }
  return file;
}

// The kinds a packet holds, told by one field each, in this order.
std::vector<RecordKind> KindsIn(const PacketReader& packet) {
  static const std::pair<const char*, RecordKind> kMarks[] = {
      {"EMAIL", RecordKind::Web},
      {"CARDTYPE", RecordKind::Card},
      {"IBAN", RecordKind::BankAccount},
      {"HOST", RecordKind::Computer},
  };
  std::vector<RecordKind> kinds;
  for (const auto& [field, kind] : kMarks) {
    if (packet.hasField(QString::fromLatin1(field))) {
      kinds.push_back(kind);
    }
  }
  return kinds;
}

// A value that is there, even when empty: only an absent one is null.
QString Present(QString text) {
  return text.isNull() ? QString(0, QChar()) : text;
}

// Inserts rows of one packet into one table, the columns' values found in the
// packet by name. It keeps the fields' definitions, so rows stored away read
// as the packet's own did.
class RowInserter {
 public:
  // The i-th value column's value in a row as the packet wrote it; null when absent.
  using RawValue = std::function<QString(size_t column)>;

  RowInserter(db::Connection& connection, const db::Table& table, const PacketReader& packet)
      : source_(packet.source()),
        columns_(table.valueColumns()),
        reference_(table.reference()),
        insert_(connection, Insertion(table)) {
    for (const db::Column* column : columns_) {
      const int at = packet.fieldIndex(column->columnName());
      fieldIndexes_.push_back(at);
      if (at < 0 && !missing_) {
        missing_ = column->columnName();
      }
      fields_.push_back(at < 0 ? PacketField() : packet.fields()[at]);
      kinds_.push_back(at < 0 ? xml::ValueKind::Text : packet.kind(at));
    }
  }

  // The packet's field of each value column; -1 where it has none.
  const std::vector<int>& fieldIndexes() const { return fieldIndexes_; }

  void insert(int row, const RawValue& raw, std::optional<std::int64_t> parent = std::nullopt) {
    if (missing_) {
      throw xml::MissingField(source_, *missing_);
    }
    if (reference_ != nullptr) {
      db::BindValue(insert_, *reference_, QVariant::fromValue<qint64>(parent.value_or(0)));
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
      const xml::PacketValue value(source_, fields_[i], kinds_[i], row, raw(i));
      db::BindValue(insert_, *columns_[i], ValueOf(*columns_[i], value));
    }
    insert_.exec();
    insert_.reset();
    ++count_;
  }

  int count() const { return count_; }

 private:
  static QString Insertion(const db::Table& table) {
    std::vector<const db::Column*> columns = table.valueColumns();
    if (const db::Column* reference = table.reference()) {
      columns.insert(columns.begin(), reference);
    }
    return table.insertStatement(columns);
  }

  // Text is read as text, so a missing one is stored empty; numbers and dates keep their nulls.
  static QVariant ValueOf(const db::Column& column, const xml::PacketValue& value) {
    switch (column.type) {
      case ColumnType::Float: {
        const auto number = value.number();
        return number ? QVariant(*number) : QVariant();
      }
      case ColumnType::Date: {
        const auto date = value.date();
        return date ? QVariant(*date) : QVariant();
      }
      case ColumnType::Integer:
      case ColumnType::Key:
      case ColumnType::Reference: {
        const auto whole = value.integer();
        return whole ? QVariant::fromValue<qint64>(*whole) : QVariant();
      }
      case ColumnType::Text:
        break;
    }
    return value.text();
  }

  QString source_;
  std::vector<const db::Column*> columns_;
  const db::Column* reference_;
  db::Statement insert_;
  std::vector<int> fieldIndexes_;
  std::vector<PacketField> fields_;
  std::vector<xml::ValueKind> kinds_;
  std::optional<QString> missing_;  // the first value column the packet lacks
  int count_ = 0;
};

// The holding database's n-th table of children rows.
QString HeldTable(int n) {
  return QStringLiteral("XMLIMPORT.CHILDREN_%1").arg(n);
}

// A child packet's rows, read whole before any parent is stored and held, as
// written, in file order, to be taken by the old ID of their parent.
class ChildRows {
 public:
  ChildRows(db::Connection& connection, const XmlExportFile& file, const QString& path,
            const QString& holding)
      : connection_(connection), holding_(holding) {
    const std::unique_ptr<QFile> device = OpenPacketFile(path);
    PacketReader packet(*device, QFileInfo(path).fileName());
    inserter_.emplace(connection, file.table, packet);
    const std::vector<int>& fields = inserter_->fieldIndexes();
    QStringList columns;
    QStringList values{QStringLiteral(":ROWNO"), QStringLiteral(":PARENT")};
    for (size_t i = 0; i < fields.size(); ++i) {
      columns << QStringLiteral(", V%1").arg(i);
      values << QStringLiteral(":V%1").arg(i);
    }
    connection.exec(QStringLiteral("create table %1 (ROWNO integer primary key, PARENT integer%2); "
                                   "create index %1_PARENT on %3 (PARENT, ROWNO)")
                        .arg(holding_, columns.join(QString()), holding_.section(u'.', 1)));
    db::Statement hold(connection, QStringLiteral("insert into %1 values (%2)")
                                       .arg(holding_, values.join(QLatin1String(", "))));
    const QString reference = file.table.reference()->columnName();
    const int link = packet.fieldIndex(reference);
    while (packet.nextRow()) {
      if (failure_) {
        continue;  // the import fails at its first parent; the file is still read to its end
      }
      if (link < 0) {
        failure_ = xml::MissingField(packet.source(), reference);
        continue;
      }
      std::int64_t parent = 0;
      try {
        parent = packet.value(link).integer().value_or(0);
      } catch (const xml::PacketError& error) {
        failure_ = error;
        continue;
      }
      hold.bind(values[0], packet.row()).bind(values[1], parent);
      for (size_t i = 0; i < fields.size(); ++i) {
        const QString& name = values[static_cast<qsizetype>(i) + 2];
        if (fields[i] < 0 || packet.raw(fields[i]).isNull()) {
          hold.bindNull(name, db::ValueType::Text);
        } else {
          hold.bind(name, packet.raw(fields[i]));
        }
      }
      hold.exec();
      hold.reset();
    }
  }

  void insertFor(std::int64_t oldParent, std::int64_t newParent) {
    if (failure_) {
      throw *failure_;
    }
    if (!select_) {
      select_.emplace(connection_, QStringLiteral("select * from %1 where PARENT = :PARENT order "
                                                  "by ROWNO")
                                       .arg(holding_));
    }
    db::Statement& rows = *select_;
    rows.bind(QStringLiteral(":PARENT"), oldParent);
    const RowInserter::RawValue raw = [&rows](size_t column) {
      const int at = static_cast<int>(column) + 2;
      return rows.isNull(at) ? QString() : Present(rows.text(at));
    };
    while (rows.next()) {
      inserter_->insert(static_cast<int>(rows.integer(0)), raw, newParent);
    }
    rows.reset();
  }

  int count() const { return inserter_->count(); }

 private:
  db::Connection& connection_;
  QString holding_;
  std::optional<RowInserter> inserter_;
  std::optional<db::Statement> select_;
  // What reading the rows' parents found wrong, told when they are first needed.
  std::optional<xml::PacketError> failure_;
};

// The children's files of a kind's import: beside the parent's, named by the
// child's prefix and what follows the parent's prefix in the parent's name.
// None where that file is not there: it brings no children.
std::vector<std::optional<QString>> ChildFiles(RecordKind kind, const QString& parentPath) {
  const std::vector<XmlExportFile>& files = XmlExportFiles(kind);
  const QFileInfo parent(parentPath);
  std::vector<std::optional<QString>> paths;
  for (size_t i = 1; i < files.size(); ++i) {
    const QString path =
        parent.dir().filePath(files[i].prefix + parent.fileName().mid(files.front().prefix.size()));
    const QFileInfo child(path);
    paths.push_back(child.exists() && !child.isDir() ? std::optional(path) : std::nullopt);
  }
  return paths;
}

// One kind's records replaced by a packet's: each parent as its row comes,
// followed by its children, linked again to the parent's new ID.
class KindImport {
 public:
  KindImport(db::Connection& connection, RecordKind kind, const PacketReader& packet,
             const std::vector<std::optional<QString>>& childFiles, int& heldFiles)
      : connection_(connection),
        files_(XmlExportFiles(kind)),
        parents_(connection, files_.front().table, packet) {
    for (size_t i = 1; i < files_.size(); ++i) {
      const std::optional<QString>& path = childFiles[i - 1];
      children_.push_back(
          path ? std::make_unique<ChildRows>(connection, files_[i], *path, HeldTable(heldFiles++))
               : nullptr);
    }
  }

  void insertRow(const PacketReader& packet) {
    std::int64_t oldId = 0;
    const QString& linkField = files_.front().linkField;
    if (!linkField.isEmpty()) {
      if (!link_) {
        link_ = packet.requireField(linkField);
      }
      oldId = packet.value(*link_).integer().value_or(0);
    }
    parents_.insert(packet.row(), [&](size_t column) {
      const int field = parents_.fieldIndexes()[column];
      return field < 0 ? QString() : packet.raw(field);
    });
    const std::int64_t newId = connection_.lastInsertRowId();
    for (const auto& child : children_) {
      if (child) {
        child->insertFor(oldId, newId);
      }
    }
  }

  void report(XmlImportReport& report) const {
    report.stored.push_back({files_.front().table.tableName(), parents_.count()});
    for (size_t i = 1; i < files_.size(); ++i) {
      report.stored.push_back(
          {files_[i].table.tableName(), children_[i - 1] ? children_[i - 1]->count() : 0});
    }
  }

 private:
  db::Connection& connection_;
  const std::vector<XmlExportFile>& files_;
  RowInserter parents_;
  std::vector<std::unique_ptr<ChildRows>> children_;  // none where the file was not there
  std::optional<int> link_;
};

constexpr int kImportCacheKiB = 32 * 1024;

// The connection's page cache set for a while; the size it had comes back.
class CacheSize {
 public:
  CacheSize(db::Connection& connection, int kibibytes) : connection_(connection) {
    db::Statement size(connection, QStringLiteral("PRAGMA cache_size"));
    previous_ = size.next() ? size.integer(0) : 0;
    connection_.exec(QStringLiteral("PRAGMA cache_size = %1").arg(-kibibytes));
  }
  ~CacheSize() {
    try {
      connection_.exec(QStringLiteral("PRAGMA cache_size = %1").arg(previous_));
    } catch (const Error&) {
      // Only memory: the next connection starts with the default again.
    }
  }
  CacheSize(const CacheSize&) = delete;
  CacheSize& operator=(const CacheSize&) = delete;

 private:
  db::Connection& connection_;
  std::int64_t previous_ = 0;
};

}  // namespace

const std::vector<XmlExportFile>& XmlExportFiles(RecordKind kind) {
  static const std::vector<XmlExportFile> web{File(db::WebTable(), "ACCOUNT_")};
  static const std::vector<XmlExportFile> card{
      File(db::CardTable(), "CARD_", "IDOLD"),
      File(db::CardSubscriptionTable(), "CARDSUBSCRIPTION_")};
  static const std::vector<XmlExportFile> bank{File(db::BankAccountTable(), "BANKACCOUNT_")};
  static const std::vector<XmlExportFile> computer{
      File(db::ComputerTable(), "COMPUTER_", "PCIDOLD"), File(db::ComputerIpTable(), "COMPUTERIP_"),
      File(db::ComputerAccountTable(), "COMPUTERPASSWORD_")};
  return ByKind(kind, web, card, bank, computer);
}

void WriteXmlPacket(db::Connection& connection, const XmlExportFile& file, QIODevice& device) {
  db::Statement rows(connection, file.query);
  std::vector<PacketField> fields;
  for (int i = 0; i < rows.columnCount(); ++i) {
    fields.push_back(FieldOf(file, rows.columnName(i)));
  }
  CarryUnfitTextAsHex(connection, file, fields);
  std::vector<xml::ValueKind> kinds;
  for (const PacketField& field : fields) {
    kinds.push_back(field.kind());
  }
  xml::PacketWriter packet(device, fields);
  std::vector<QVariant> values(fields.size());
  while (rows.next()) {
    for (size_t i = 0; i < values.size(); ++i) {
      values[i] = ValueAt(rows, static_cast<int>(i), kinds[i]);
    }
    packet.writeRow(values);
  }
  packet.finish();
}

void ExportXml(db::Connection& connection, RecordKind kind, const QStringList& paths) {
  const std::vector<XmlExportFile>& files = XmlExportFiles(kind);
  std::vector<std::unique_ptr<ExportFile>> written;
  for (size_t i = 0; i < files.size() && i < static_cast<size_t>(paths.size()); ++i) {
    written.push_back(std::make_unique<ExportFile>(paths[i]));
    WriteXmlPacket(connection, files[i], written.back()->device());
  }
  for (const auto& out : written) {
    out->commit();
  }
}

XmlImportReport ImportXml(db::Connection& connection, const QString& path) {
  const std::unique_ptr<QFile> device = OpenPacketFile(path);
  PacketReader packet(*device, QFileInfo(path).fileName());
  const std::vector<RecordKind> kinds = KindsIn(packet);
  XmlImportReport report;
  if (kinds.empty()) {
    while (packet.nextRow()) {
      // A file of no kind is still refused when it is no whole packet.
    }
    return report;
  }
  std::vector<std::vector<std::optional<QString>>> childFiles;
  bool anyChildren = false;
  for (const RecordKind kind : kinds) {
    childFiles.push_back(ChildFiles(kind, path));
    for (const auto& file : childFiles.back()) {
      anyChildren = anyChildren || file.has_value();
    }
  }
  // Tens of thousands of rows and their indexes: pages read once stay in memory.
  const CacheSize cache(connection, kImportCacheKiB);
  std::optional<HoldingDatabase> holding;
  if (anyChildren) {
    holding.emplace(connection, QStringLiteral("XMLIMPORT"));
  }
  db::Transaction transaction(connection);
  for (const RecordKind kind : kinds) {
    for (const XmlExportFile& file : XmlExportFiles(kind)) {
      connection.exec(QStringLiteral("delete from ") + file.table.tableName());
    }
  }
  int heldFiles = 0;
  std::vector<std::unique_ptr<KindImport>> imports;
  for (size_t i = 0; i < kinds.size(); ++i) {
    imports.push_back(
        std::make_unique<KindImport>(connection, kinds[i], packet, childFiles[i], heldFiles));
  }
  while (packet.nextRow()) {
    for (const auto& import : imports) {
      import->insertRow(packet);
    }
  }
  for (size_t i = 0; i < kinds.size(); ++i) {
    report.kinds.push_back(kinds[i]);
    imports[i]->report(report);
  }
  imports.clear();  // their statements end before the holding database goes
  transaction.commit();
  return report;
}

}  // namespace tresoria
