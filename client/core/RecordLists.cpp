#include "client/core/RecordLists.h"

#include "common/Database.h"
#include "common/Tables.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tresoria {

namespace {

// The number of subscriptions of each card that has any, read in card ID order
// and taken by cards asked for in rising ID order: one pass over both.
class SubscriptionCounts {
 public:
  // One grouped count for all cards instead of one query per card. ID is never
  // NULL, so count(*) counts what count(ID) would, from the index alone, which
  // also gives the cards in ID order.
  explicit SubscriptionCounts(db::Connection& connection)
      : query_(connection, QStringLiteral("select CARDID, count(*) as CountSubs from "
                                          "CARDSUBSCRIPTION group by CARDID order by CARDID")) {
    advance();
  }

  std::int64_t of(std::int64_t card) {
    while (more_ && card_ < card) {
      advance();
    }
    return more_ && card_ == card ? count_ : 0;
  }

 private:
  void advance() {
    more_ = query_.next();
    if (more_) {
      card_ = query_.integer(0);
      count_ = query_.integer(1);
    }
  }

  db::Statement query_;
  bool more_ = false;
  std::int64_t card_ = 0;
  std::int64_t count_ = 0;
};

// Two UTF-16 code units in the order of the code points they belong to:
// surrogates (above U+FFFF) after everything else.
constexpr int CodePointRank(char16_t unit) {
  return unit < 0xD800 ? unit : unit >= 0xE000 ? unit - 0x800 : unit + 0x2000;
}

// The engine's BINARY order of text: its UTF-8 bytes compared, which is the
// order of the code points.
bool BinaryLess(QStringView a, QStringView b) {
  const auto [inA, inB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (inA == a.end() || inB == b.end()) {
    return inA == a.end() && inB != b.end();
  }
  return CodePointRank(inA->unicode()) < CodePointRank(inB->unicode());
}

// A row's place in NAME order.
struct NameKey {
  QStringView name;
  bool isNull;
  std::uint32_t row;
};

// Puts the rows, read in ID order, in the engine's order of NAME: NULL first,
// "Zebra" before "apple", equal names in ID order. Sorting here beats the
// engine's sort or its name index, which reads every row once more.
void SortByName(std::vector<ListedRecord>& rows, std::vector<NameKey>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const NameKey& a, const NameKey& b) {
    if (a.isNull || b.isNull) {
      return a.isNull && !b.isNull;
    }
    return BinaryLess(a.name, b.name);
  });
  std::vector<ListedRecord> sorted;
  sorted.reserve(rows.size());
  for (const NameKey& key : keys) {
    sorted.push_back(std::move(rows[key.row]));
  }
  rows = std::move(sorted);
}

}  // namespace

ListedRecord::ListedRecord(std::int64_t id, const QStringList& texts) : id(id) {
  for (const QString& text : texts) {
    append(text);
  }
}

QStringView ListedRecord::text(int index) const {
  if (index < 0 || index >= count_) {
    return {};
  }
  const qsizetype begin = index == 0 ? 0 : ends_[static_cast<std::size_t>(index - 1)];
  return QStringView(joined_).sliced(begin, ends_[static_cast<std::size_t>(index)] - begin);
}

QStringList ListedRecord::texts() const {
  QStringList all;
  for (int index = 0; index < count_; ++index) {
    all << text(index).toString();
  }
  return all;
}

void ListedRecord::append(QStringView text) {
  Q_ASSERT(count_ < kMaxTexts);
  joined_.append(text);
  ends_[static_cast<std::size_t>(count_++)] = joined_.size();
}

void ListedRecord::appendUtf8(QByteArrayView utf8) {
  Q_ASSERT(count_ < kMaxTexts);
  thread_local QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const qsizetype start = joined_.size();
  joined_.resize(start + utf8.size());
  const QChar* end = decoder.appendToBuffer(joined_.data() + start, utf8);
  joined_.truncate(end - joined_.constData());
  ends_[static_cast<std::size_t>(count_++)] = joined_.size();
}

void ListedRecord::setText(int index, QStringView text) {
  if (index < 0 || index >= kMaxTexts) {
    return;
  }
  QStringList all = texts();
  while (all.size() <= index) {
    all << QString();
  }
  all[index] = text.toString();
  *this = ListedRecord(id, all);
}

const RecordListLayout& ListLayoutFor(RecordKind kind) {
  static const RecordListLayout web{
      {{"NAME", "Name"}, {"URL", "URL"}, {"EMAIL", "Email"}}, "Account - ", {1, 2, 3}, -1};
  static const RecordListLayout card{{{"NAME", "Name"},
                                      {"CARDTYPE", "Cardtype"},
                                      {"CARDNUMBER", "Cardnumber"},
                                      {"CARDVALID", "Cardvalid"},
                                      {"CARDHOLDER", "Card Holder"}},
                                     "Card - ",
                                     {1, 2, 3, 4, 5},
                                     6,
                                     4};
  static const RecordListLayout bank{
      {{"NAME", "Name"}, {"IBAN", "IBAN"}}, "Bank account - ", {1, 2}, -1};
  static const RecordListLayout computer{
      {{"NAME", "Name"}, {"HOST", "Host"}, {"OS", "OS"}}, "Computer - ", {1, 2, 3}, -1};
  return ByKind(kind, web, card, bank, computer);
}

QStringList ListHeader(RecordKind kind) {
  QStringList header{QStringLiteral("ID")};
  for (const ListColumn& column : ListLayoutFor(kind).columns) {
    header << QString::fromLatin1(column.header);
  }
  if (kind == RecordKind::Card) {
    header << QStringLiteral("Subscriptions");
  }
  return header;
}

RecordList LoadRecordList(db::Connection& connection, RecordKind kind) {
  const RecordListLayout& layout = ListLayoutFor(kind);
  const db::Table& table = TablesOf(kind).table;
  std::vector<const db::Column*> shown;
  for (const ListColumn& column : layout.columns) {
    shown.push_back(&table.column(QLatin1String(column.column)));
  }
  std::optional<SubscriptionCounts> counts;
  if (kind == RecordKind::Card) {
    counts.emplace(connection);
  }

  RecordList result;
  result.header = ListHeader(kind);
  db::Statement query(connection, QStringLiteral("select ID, %1 from %2 order by ID")
                                      .arg(db::ColumnList(shown), table.tableName()));
  const int textColumns = static_cast<int>(shown.size());
  std::vector<NameKey> names;
  std::array<QByteArrayView, ListedRecord::kMaxTexts> texts;
  while (query.next()) {
    ListedRecord row;
    row.id = query.integer(0);
    qsizetype bytes = 0;
    for (int column = 1; column <= textColumns; ++column) {
      texts[column - 1] = query.utf8(column);
      bytes += texts[column - 1].size();
    }
    row.reserve(bytes + (counts ? 20 : 0));  // a UTF-8 byte is at most one UTF-16 unit
    for (int column = 0; column < textColumns; ++column) {
      row.appendUtf8(texts[column]);
    }
    if (counts) {
      const std::int64_t count = counts->of(row.id);
      row.append(count > 0 ? QString::number(count) : QString());
    }
    names.push_back({{}, query.isNull(1), static_cast<std::uint32_t>(result.rows.size())});
    result.rows.push_back(std::move(row));
  }
  // Taken once the rows stopped moving.
  for (NameKey& key : names) {
    key.name = result.rows[key.row].text(0);
  }
  SortByName(result.rows, names);
  result.caption = QString::fromLatin1(layout.captionPrefix) + QString::number(result.rows.size());
  return result;
}

}  // namespace tresoria
