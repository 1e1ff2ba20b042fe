#pragma once

// The subscriptions of one card as an editable table. Each row is written to
// the database as soon as it is posted (on leaving a changed row, and at
// close), by its ID and only ever within its own card.

#include "common/Database.h"
#include "common/Record.h"

#include <QAbstractTableModel>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace tresoria::db {
class Connection;
}

namespace tresoria {

// Number of subscriptions of a card.
std::int64_t CountSubscriptions(db::Connection& connection, std::int64_t cardId);

// The text of one subscription (line feeds only).
QString SubscriptionText(const db::Record& subscription, const QString& cardName);

// The card was deleted by another program or window while its rows were shown:
// new rows have nowhere to go.
class CardDeleted : public db::DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

class SubscriptionTable final : public QAbstractTableModel {
  Q_OBJECT

 public:
  // View columns: the card's ID (not shown), then the table's form columns.
  enum Column { CardId, Name, Plan, Url, Amount, Currency, Date, User, Pass, Comment, Count };

  explicit SubscriptionTable(db::Connection& connection, QObject* parent = nullptr);

  // Reloads the card's subscriptions in name order; nothing is pending after.
  void load(std::int64_t cardId);
  std::int64_t cardId() const { return cardId_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Refuses a text that does not convert to the column's kind; a text equal
  // to what the cell shows for editing changes nothing.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // The message for a cell text that does not convert, or nothing when it does.
  static std::optional<QString> ConversionError(int column, const QString& text);

  // A row of CARDSUBSCRIPTION; a cell nobody typed into stays NULL, and a row
  // has no ID until first written.
  const db::Record& row(int index) const { return rows_.at(index); }
  // The stored text of a cell, empty for NULL.
  QString text(int row, Column column) const;

  // Starts a new row at the end; it stays pending until posted, and is
  // dropped unposted when it was never changed.
  int startNewRow();
  // Writes every changed row, in list order; a row whose write fails stays
  // pending with the rows after it. Throws db::DatabaseError; CardDeleted when
  // a new row's card is gone.
  void post();
  // Drops a started row that was never changed.
  void dropUnchangedNewRow();
  bool hasPendingRow() const;

  // Deletes a row from the list and the database (only within this card).
  void deleteRow(int index);
  // Deletes every subscription of the card and empties the list.
  void deleteAll();

 private:
  void write(db::Record& subscription);

  db::Connection& db_;
  std::int64_t cardId_ = 0;
  std::vector<db::Record> rows_;
  std::vector<bool> changed_;   // per row: typed into, not yet written
  std::optional<int> started_;  // a row begun by startNewRow, not yet written
};

}  // namespace tresoria
