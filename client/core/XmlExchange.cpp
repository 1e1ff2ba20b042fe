#include "client/core/XmlExchange.h"

#include "client/core/ExportFile.h"
#include "client/core/XmlPacket.h"
#include "common/Database.h"
#include "common/Error.h"
#include "common/Tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <memory>
#include <optional>

namespace tresoria {

namespace {

using db::ColumnType;
using xml::Packet;
using xml::PacketField;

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

Packet LoadPacket(const QString& path) {
  QFile file(path);
  const QString name = QFileInfo(path).fileName();
  if (!file.open(QIODevice::ReadOnly)) {
    throw FileError(QStringLiteral("Cannot read \"%1\": %2").arg(name, file.errorString()));
  }
  return xml::ReadPacket(file, name);
}

// The kinds a packet holds, told by one field each, in this order.
std::vector<RecordKind> KindsIn(const Packet& packet) {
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

// Inserts rows of one packet into one table, the columns' values read by name.
class RowInserter {
 public:
  RowInserter(db::Connection& connection, const db::Table& table, const Packet& packet)
      : packet_(packet),
        columns_(table.valueColumns()),
        reference_(table.reference()),
        insert_(connection, Insertion(table)) {}

  void insert(int row, std::optional<std::int64_t> parent = std::nullopt) {
    if (fields_.empty()) {
      for (const db::Column* column : columns_) {
        fields_.push_back(packet_.requireField(column->columnName()));
      }
    }
    if (reference_ != nullptr) {
      db::BindValue(insert_, *reference_, QVariant::fromValue<qint64>(parent.value_or(0)));
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
      db::BindValue(insert_, *columns_[i], ValueOf(*columns_[i], row, fields_[i]));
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
  QVariant ValueOf(const db::Column& column, int row, int field) const {
    switch (column.type) {
      case ColumnType::Float: {
        const auto number = packet_.number(row, field);
        return number ? QVariant(*number) : QVariant();
      }
      case ColumnType::Date: {
        const auto date = packet_.date(row, field);
        return date ? QVariant(*date) : QVariant();
      }
      case ColumnType::Integer:
      case ColumnType::Key:
      case ColumnType::Reference: {
        const auto whole = packet_.integer(row, field);
        return whole ? QVariant::fromValue<qint64>(*whole) : QVariant();
      }
      case ColumnType::Text:
        break;
    }
    return packet_.text(row, field);
  }

  const Packet& packet_;
  std::vector<const db::Column*> columns_;
  const db::Column* reference_;
  db::Statement insert_;
  std::vector<int> fields_;
  int count_ = 0;
};

// A child packet with its rows grouped once by the old ID of their parent.
class ChildRows {
 public:
  ChildRows(db::Connection& connection, const XmlExportFile& file, const Packet& packet)
      : reference_(*file.table.reference()),
        packet_(packet),
        inserter_(connection, file.table, packet) {}

  void insertFor(std::int64_t oldParent, std::int64_t newParent) {
    if (!grouped_) {
      group();
    }
    const auto found = byParent_.constFind(oldParent);
    if (found == byParent_.cend()) {
      return;
    }
    for (const int row : *found) {
      inserter_.insert(row, newParent);
    }
  }

  int count() const { return inserter_.count(); }

 private:
  void group() {
    grouped_ = true;
    if (packet_.rowCount() == 0) {
      return;
    }
    const int link = packet_.requireField(reference_.columnName());
    for (int row = 0; row < packet_.rowCount(); ++row) {
      byParent_[packet_.integer(row, link).value_or(0)].push_back(row);
    }
  }

  const db::Column& reference_;
  const Packet& packet_;
  RowInserter inserter_;
  bool grouped_ = false;
  QHash<std::int64_t, std::vector<int>> byParent_;
};

// The children's files of an import: beside the parent's, named by the child's
// prefix and what follows the parent's prefix in the parent's name. One that
// is not there brings no children.
std::vector<std::optional<Packet>> LoadChildren(RecordKind kind, const QString& parentPath) {
  const std::vector<XmlExportFile>& files = XmlExportFiles(kind);
  const QFileInfo parent(parentPath);
  std::vector<std::optional<Packet>> children;
  for (size_t i = 1; i < files.size(); ++i) {
    const QString path =
        parent.dir().filePath(files[i].prefix + parent.fileName().mid(files.front().prefix.size()));
    const QFileInfo child(path);
    if (child.exists() && !child.isDir()) {
      children.emplace_back(LoadPacket(path));
    } else {
      children.emplace_back(std::nullopt);
    }
  }
  return children;
}

void ReplaceKind(db::Connection& connection, RecordKind kind, const Packet& packet,
                 const std::vector<std::optional<Packet>>& childPackets, XmlImportReport& report) {
  const std::vector<XmlExportFile>& files = XmlExportFiles(kind);
  for (const XmlExportFile& file : files) {
    connection.exec(QStringLiteral("delete from ") + file.table.tableName());
  }
  const XmlExportFile& parentFile = files.front();
  RowInserter parents(connection, parentFile.table, packet);
  // One per child file; none where the file was not there.
  std::vector<std::unique_ptr<ChildRows>> children;
  for (size_t i = 1; i < files.size(); ++i) {
    children.push_back(childPackets[i - 1]
                           ? std::make_unique<ChildRows>(connection, files[i], *childPackets[i - 1])
                           : nullptr);
  }
  std::optional<int> link;
  for (int row = 0; row < packet.rowCount(); ++row) {
    std::int64_t oldId = 0;
    if (!parentFile.linkField.isEmpty()) {
      if (!link) {
        link = packet.requireField(parentFile.linkField);
      }
      oldId = packet.integer(row, *link).value_or(0);
    }
    parents.insert(row);
    const std::int64_t newId = connection.lastInsertRowId();
    for (const auto& child : children) {
      if (child) {
        child->insertFor(oldId, newId);
      }
    }
  }
  report.kinds.push_back(kind);
  report.stored.push_back({parentFile.table.tableName(), parents.count()});
  for (size_t i = 1; i < files.size(); ++i) {
    report.stored.push_back(
        {files[i].table.tableName(), children[i - 1] ? children[i - 1]->count() : 0});
  }
}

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
  std::vector<xml::ValueKind> kinds;
  for (int i = 0; i < rows.columnCount(); ++i) {
    fields.push_back(FieldOf(file, rows.columnName(i)));
    kinds.push_back(fields.back().kind());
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
  const Packet packet = LoadPacket(path);
  const std::vector<RecordKind> kinds = KindsIn(packet);
  std::vector<std::vector<std::optional<Packet>>> children;
  for (const RecordKind kind : kinds) {
    children.push_back(LoadChildren(kind, path));
  }
  XmlImportReport report;
  if (kinds.empty()) {
    return report;
  }
  // Tens of thousands of rows and their indexes: pages read once stay in memory.
  const CacheSize cache(connection, kImportCacheKiB);
  db::Transaction transaction(connection);
  for (size_t i = 0; i < kinds.size(); ++i) {
    ReplaceKind(connection, kinds[i], packet, children[i], report);
  }
  transaction.commit();
  return report;
}

}  // namespace tresoria
