#include "SubscriptionTable.h"

#include "Database.h"
#include "Formats.h"

#include <algorithm>

namespace tresoria {

namespace {

using db::Statement;

QString AmountForEditing(const std::optional<double>& amount) {
  return amount ? QString::number(*amount, 'f', 2) : QString();
}

std::optional<QString> OptionalText(const Statement& query, const QString& column) {
  return query.isNull(column) ? std::nullopt : std::optional<QString>(query.text(column));
}

void BindRow(Statement& statement, const Subscription& s) {
  statement.bind(QStringLiteral("NAME"), s.name)
      .bind(QStringLiteral("PLAN"), s.plan)
      .bind(QStringLiteral("URL"), s.url)
      .bind(QStringLiteral("CURRENCY"), s.currency)
      .bind(QStringLiteral("SUBDATE"), s.date)
      .bind(QStringLiteral("USER"), s.user)
      .bind(QStringLiteral("PASS"), s.pass)
      .bind(QStringLiteral("COMMENT"), s.comment);
  if (s.amount) {
    statement.bind(QStringLiteral("AMOUNT"), *s.amount);
  } else {
    statement.bindNull(QStringLiteral("AMOUNT"), db::ValueType::Float);
  }
}

}  // namespace

std::int64_t CountSubscriptions(db::Connection& connection, std::int64_t cardId) {
  Statement count(connection, QStringLiteral("select count(ID) as CountSubs from "
                                             "CARDSUBSCRIPTION where CARDID = :CARDID"));
  count.bind(QStringLiteral("CARDID"), cardId);
  return count.next() ? count.integer(QStringLiteral("CountSubs")) : 0;
}

QString SubscriptionText(const Subscription& s, const QString& cardName) {
  const QString b = QStringLiteral("\n");
  const auto text = [](const std::optional<QString>& value) { return value.value_or(QString()); };
  return QStringLiteral("Tresoria Subscription Item: ") + b + b + QStringLiteral("Card name: ") +
         cardName + b + QStringLiteral("Name: ") + text(s.name) + b + QStringLiteral("Plan: ") +
         text(s.plan) + b + QStringLiteral("Url: ") + text(s.url) + b + QStringLiteral("AMOUNT: ") +
         (s.amount ? formats::FormatNumber(*s.amount, 2) : QString()) + b +
         QStringLiteral("Currency: ") + text(s.currency) + b + QStringLiteral("Date: ") +
         (s.date.isValid() ? formats::FormatDate(s.date) : QString()) + b +
         QStringLiteral("User: ") + text(s.user) + b + QStringLiteral("Password: ") + text(s.pass) +
         b + QStringLiteral("Notes: ") + text(s.comment);
}

SubscriptionTable::SubscriptionTable(db::Connection& connection, QObject* parent)
    : QAbstractTableModel(parent), db_(connection) {}

void SubscriptionTable::load(std::int64_t cardId) {
  std::vector<Subscription> rows;
  Statement query(db_, QStringLiteral("select * from CARDSUBSCRIPTION \nwhere CARDID = :CARDID "
                                      "\norder by Name"));
  query.bind(QStringLiteral("CARDID"), cardId);
  while (query.next()) {
    Subscription s;
    s.id = query.integer(QStringLiteral("ID"));
    s.name = OptionalText(query, QStringLiteral("Name"));
    s.plan = OptionalText(query, QStringLiteral("Plan"));
    s.url = OptionalText(query, QStringLiteral("URL"));
    if (!query.isNull(QStringLiteral("AMOUNT"))) {
      s.amount = query.real(QStringLiteral("AMOUNT"));
    }
    s.currency = OptionalText(query, QStringLiteral("CURRENCY"));
    s.date = query.date(QStringLiteral("SUBDATE"));
    s.user = OptionalText(query, QStringLiteral("USER"));
    s.pass = OptionalText(query, QStringLiteral("PASS"));
    s.comment = OptionalText(query, QStringLiteral("COMMENT"));
    rows.push_back(std::move(s));
  }
  beginResetModel();
  cardId_ = cardId;
  rows_ = std::move(rows);
  changed_.assign(rows_.size(), false);
  started_.reset();
  endResetModel();
}

int SubscriptionTable::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SubscriptionTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count;
}

QVariant SubscriptionTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
    return {};
  }
  const Subscription& s = rows_[index.row()];
  const auto text = [](const std::optional<QString>& value) { return value.value_or(QString()); };
  switch (index.column()) {
    case CardId:
      return QString::number(cardId_);
    case Name:
      return text(s.name);
    case Plan:
      return text(s.plan);
    case Url:
      return text(s.url);
    case Amount:
      if (role == Qt::EditRole) {
        return AmountForEditing(s.amount);
      }
      return s.amount ? formats::FormatNumber(*s.amount, 2) : QString();
    case Currency:
      return text(s.currency);
    case Date:
      return s.date.isValid() ? formats::FormatDate(s.date) : QString();
    case User:
      return text(s.user);
    case Pass:
      return text(s.pass);
    case Comment:
      return text(s.comment);
    default:
      return {};
  }
}

QVariant SubscriptionTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  static const char* const kTitles[Count] = {"CARDID",   "Name", "Plan", "Url",      "Amount",
                                             "Currency", "Date", "User", "Password", "Notes"};
  return section >= 0 && section < Count ? QString::fromLatin1(kTitles[section]) : QVariant();
}

Qt::ItemFlags SubscriptionTable::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() != CardId) {
    flags |= Qt::ItemIsEditable;
  }
  return flags;
}

std::optional<QString> SubscriptionTable::ConversionError(int column, const QString& text) {
  if (text.trimmed().isEmpty()) {
    return std::nullopt;
  }
  if (column == Amount && !formats::ParseFloat(text)) {
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
  }
  if (column == Date && !formats::ParseDate(text).isValid()) {
    return QStringLiteral("'%1' is not a valid date").arg(text);
  }
  return std::nullopt;
}

bool SubscriptionTable::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || index.column() == CardId) {
    return false;
  }
  const QString text = value.toString();
  if (ConversionError(index.column(), text)) {
    return false;
  }
  // Opening a cell and leaving it as it was must not rewrite it (an amount
  // shown with two decimals would be rounded).
  if (text == data(index, Qt::EditRole).toString()) {
    return true;
  }
  Subscription& s = rows_[index.row()];
  const bool blank = text.trimmed().isEmpty();
  switch (index.column()) {
    case Name:
      s.name = text;
      break;
    case Plan:
      s.plan = text;
      break;
    case Url:
      s.url = text;
      break;
    case Amount:
      s.amount = blank ? std::nullopt : formats::ParseFloat(text);
      break;
    case Currency:
      s.currency = text;
      break;
    case Date:
      s.date = blank ? QDate() : formats::ParseDate(text);
      break;
    case User:
      s.user = text;
      break;
    case Pass:
      s.pass = text;
      break;
    case Comment:
      s.comment = text;
      break;
    default:
      return false;
  }
  changed_[static_cast<std::size_t>(index.row())] = true;
  emit dataChanged(index, index);
  return true;
}

bool SubscriptionTable::hasPendingRow() const {
  return started_.has_value() ||
         std::find(changed_.begin(), changed_.end(), true) != changed_.end();
}

int SubscriptionTable::startNewRow() {
  const int at = rowCount();
  beginInsertRows({}, at, at);
  rows_.push_back(Subscription{});
  changed_.push_back(false);
  endInsertRows();
  started_ = at;
  return at;
}

void SubscriptionTable::dropUnchangedNewRow() {
  if (!started_ || changed_[static_cast<std::size_t>(*started_)]) {
    return;
  }
  const int row = *started_;
  started_.reset();
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  changed_.erase(changed_.begin() + row);
  endRemoveRows();
}

void SubscriptionTable::post() {
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (changed_[row]) {
      write(rows_[row]);
      changed_[row] = false;
      if (started_ == static_cast<int>(row)) {
        started_.reset();
      }
    }
  }
  dropUnchangedNewRow();
}

void SubscriptionTable::write(Subscription& s) {
  if (s.id) {
    // Only this card's row: an ID that another path removed or reused for
    // another card is never written through.
    Statement update(
        db_, QStringLiteral("update CARDSUBSCRIPTION set Name = :NAME, Plan = :PLAN, URL = :URL, "
                            "AMOUNT = :AMOUNT, CURRENCY = :CURRENCY, SUBDATE = :SUBDATE, "
                            "USER = :USER, PASS = :PASS, COMMENT = :COMMENT "
                            "where ID = :ID and CARDID = :CARDID"));
    BindRow(update, s);
    update.bind(QStringLiteral("ID"), *s.id).bind(QStringLiteral("CARDID"), cardId_).exec();
    if (db_.changes() > 0) {
      return;
    }
    s.id.reset();  // removed meanwhile: the typed row is kept as a new one
  }
  Statement insert(
      db_, QStringLiteral("insert into CARDSUBSCRIPTION (CARDID, Name, Plan, URL, AMOUNT, "
                          "CURRENCY, SUBDATE, USER, PASS, COMMENT) values (:CARDID, :NAME, "
                          ":PLAN, :URL, :AMOUNT, :CURRENCY, :SUBDATE, :USER, :PASS, :COMMENT)"));
  BindRow(insert, s);
  insert.bind(QStringLiteral("CARDID"), cardId_).exec();
  s.id = db_.lastInsertRowId();
}

void SubscriptionTable::deleteRow(int index) {
  if (index < 0 || index >= rowCount()) {
    return;
  }
  if (const auto id = rows_[index].id) {
    Statement remove(
        db_, QStringLiteral("delete from CARDSUBSCRIPTION where ID = :ID and CARDID = :CARDID"));
    remove.bind(QStringLiteral("ID"), *id).bind(QStringLiteral("CARDID"), cardId_).exec();
  }
  if (started_ == index) {
    started_.reset();
  } else if (started_ && *started_ > index) {
    --*started_;
  }
  beginRemoveRows({}, index, index);
  rows_.erase(rows_.begin() + index);
  changed_.erase(changed_.begin() + index);
  endRemoveRows();
}

void SubscriptionTable::deleteAll() {
  Statement remove(db_, QStringLiteral("delete from CARDSUBSCRIPTION where CARDID = :CARDID"));
  remove.bind(QStringLiteral("CARDID"), cardId_).exec();
  load(cardId_);
}

}  // namespace tresoria
