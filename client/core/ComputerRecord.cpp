#include "ComputerRecord.h"

#include "Database.h"

namespace tresoria {

namespace {

using db::Statement;

template <std::size_t N>
std::vector<QStringList> LoadChildren(db::Connection& connection, const char* sql, std::int64_t id,
                                      const std::array<const char*, N>& columns) {
  Statement query(connection, QString::fromLatin1(sql));
  query.bind(QStringLiteral("ID"), id);
  std::vector<QStringList> rows;
  while (query.next()) {
    QStringList row;
    for (const char* column : columns) {
      row << query.text(QLatin1String(column));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

template <std::size_t N>
void InsertChildren(db::Connection& connection, const char* sql, std::int64_t rid,
                    const std::vector<QStringList>& rows,
                    const std::array<const char*, N>& columns) {
  Statement insert(connection, QString::fromLatin1(sql));
  for (const QStringList& row : rows) {
    insert.bind(QStringLiteral("RID"), rid);
    for (std::size_t i = 0; i < N; ++i) {
      insert.bind(QLatin1String(columns[i]), row.value(static_cast<int>(i)));
    }
    insert.exec();
    insert.reset();
  }
}

}  // namespace

ComputerRecord LoadComputer(db::Connection& connection, std::int64_t id) {
  ComputerRecord record;
  Statement computer(connection, QStringLiteral("select * from PCOMPUTER where ID = :ID"));
  computer.bind(QStringLiteral("ID"), id);
  const bool found = computer.next();
  for (const char* column : kComputerColumns) {
    record.fields << (found ? computer.text(QLatin1String(column)) : QString());
  }
  record.ips =
      LoadChildren(connection, "select * from COMPUTERIP where RID = :ID", id, kComputerIpColumns);
  record.accounts = LoadChildren(connection, "select * from COMPUTERPASSWORD where RID = :ID", id,
                                 kComputerAccountColumns);
  return record;
}

bool ComputerFieldsBlank(const QStringList& fields) {
  return fields.mid(0, 12).join(QString()).trimmed().isEmpty();
}

std::int64_t SaveComputer(db::Connection& connection, const ComputerRecord& record,
                          std::optional<std::int64_t> updateId) {
  db::Transaction transaction(connection);
  Statement computer(
      connection,
      updateId
          ? QStringLiteral("update PCOMPUTER set\nNAME = :NAME,\nHOST = :HOST,\nMB = :MB,\n"
                           "CPU = :CPU,\nRAM = :RAM,\nVGA = :VGA,\nVGA2 = :VGA2,\nSSD = :SSD,\n"
                           "HDD = :HDD,\nLAN = :LAN,\nWIFI = :WIFI,\nOS = :OS, \n"
                           "COMMENT = :COMMENT \nwhere ID = :ID")
          : QStringLiteral("Insert into PCOMPUTER (\nNAME,\nHOST,\nMB,\nCPU,\nRAM,\nVGA,\n"
                           "VGA2,\nSSD,\nHDD,\nLAN,\nWIFI,\nOS,\nCOMMENT )\nValues (\n:NAME,\n"
                           ":HOST,\n:MB,\n:CPU,\n:RAM,\n:VGA,\n:VGA2,\n:SSD,\n:HDD,\n:LAN,\n"
                           ":WIFI,\n:OS,\n:COMMENT )"));
  for (std::size_t i = 0; i < kComputerColumns.size(); ++i) {
    computer.bind(QLatin1String(kComputerColumns[i]), record.fields.value(static_cast<int>(i)));
  }
  if (updateId) {
    computer.bind(QStringLiteral("ID"), *updateId);
  }
  computer.exec();
  const std::int64_t rid = updateId ? *updateId : connection.lastInsertRowId();

  for (const char* sql : {"Delete from COMPUTERIP where RID = :RID",
                          "Delete from COMPUTERPASSWORD where RID = :RID"}) {
    Statement(connection, QString::fromLatin1(sql)).bind(QStringLiteral("RID"), rid).exec();
  }
  InsertChildren(connection,
                 "Insert into COMPUTERIP (\nRID,\nNAME,\nIP,\nMAC,\nCOMMENT )\nValues (\n:RID,\n"
                 ":NAME,\n:IP,\n:MAC,\n:COMMENT )",
                 rid, record.ips, kComputerIpColumns);
  InsertChildren(connection,
                 "Insert into COMPUTERPASSWORD (\nRID,\nNAME,\nURL,\nuser,\npass,\nCOMMENT )\n"
                 "Values (\n:RID,\n:NAME,\n:URL,\n:user,\n:pass,\n:COMMENT )",
                 rid, record.accounts, kComputerAccountColumns);
  transaction.commit();
  return rid;
}

}  // namespace tresoria
