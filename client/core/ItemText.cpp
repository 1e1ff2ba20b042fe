#include "ItemText.h"

#include "Database.h"
#include "Formats.h"

namespace tresoria {

namespace {

using db::Statement;

struct Line {
  const char* label;
  const char* column;
};

// Appends "label value B" for each line, the last one without its break.
class ItemWriter {
 public:
  ItemWriter(Statement& record, bool found, QString breakText)
      : record_(record), found_(found), break_(std::move(breakText)) {}

  QString value(const char* column) const {
    return found_ ? record_.text(QLatin1String(column)) : QString();
  }

  void header(const char* title) { text_ += QLatin1String(title) + break_ + break_; }

  void lines(std::initializer_list<Line> lines, bool breakAfterLast = true) {
    std::size_t index = 0;
    for (const Line& line : lines) {
      text_ += QLatin1String(line.label) + value(line.column);
      if (++index < lines.size() || breakAfterLast) {
        text_ += break_;
      }
    }
  }

  QString& text() { return text_; }
  const QString& lineBreak() const { return break_; }

 private:
  Statement& record_;
  bool found_;
  QString break_;
  QString text_;
};

void AppendChildren(db::Connection& connection, ItemWriter& out, const char* title, const char* sql,
                    std::int64_t id, std::initializer_list<Line> lines) {
  const QString& b = out.lineBreak();
  out.text() += b + b + QLatin1String(title) + b + QString(55, QLatin1Char('_')) + b;
  Statement children(connection, QString::fromLatin1(sql));
  children.bind(QStringLiteral("ID"), id);
  while (children.next()) {
    for (const Line& line : lines) {
      out.text() += QLatin1String(line.label) + children.text(QLatin1String(line.column)) + b;
    }
    out.text() += b;
  }
}

}  // namespace

QString ReturnItemContent(db::Connection& connection, RecordKind kind, std::int64_t id,
                          bool isToEmail) {
  const QString lineBreak = isToEmail ? QStringLiteral("%0D%0A") : QStringLiteral("\n");
  switch (kind) {
    case RecordKind::Web: {
      Statement record(connection, QStringLiteral("Select * from WEB where ID = :ID"));
      record.bind(QStringLiteral("ID"), id);
      ItemWriter out(record, record.next(), lineBreak);
      out.header("Tresoria Web Item: ");
      out.lines({{"Name: ", "NAME"},
                 {"Url: ", "URL"},
                 {"Email: ", "EMAIL"},
                 {"User: ", "USER"},
                 {"Password: ", "PASS"},
                 {"Notes: ", "COMMENT"}},
                false);
      return out.text();
    }
    case RecordKind::Card: {
      Statement record(connection, QStringLiteral("Select * from CREDITCARD where ID = :ID"));
      record.bind(QStringLiteral("ID"), id);
      ItemWriter out(record, record.next(), lineBreak);
      out.header("Tresoria Card Item: ");
      out.lines({{"Name: ", "NAME"},
                 {"Card type: ", "CARDTYPE"},
                 {"Card number: ", "CARDNUMBER"},
                 {"Card valid: ", "CARDVALID"},
                 {"Cvc: ", "CVC"},
                 {"Pin: ", "PIN"},
                 {"Card Holder: ", "CARDHOLDER"},
                 {"Notes: ", "COMMENT"}},
                false);
      return out.text();
    }
    case RecordKind::BankAccount: {
      Statement record(connection, QStringLiteral("Select * from BANKACCOUNT where ID = :ID"));
      record.bind(QStringLiteral("ID"), id);
      const bool found = record.next();
      ItemWriter out(record, found, lineBreak);
      out.header("Tresoria Bank account Item: ");
      out.lines({{"Name: ", "NAME"},
                 {"Type: ", "BANKTYPE"},
                 {"IBAN: ", "IBAN"},
                 {"BIG: ", "BIG"},
                 {"Currency: ", "CURRENCY"}});
      const bool hasAmount = found && !record.isNull(QStringLiteral("AMOUNT"));
      out.text() += QStringLiteral("Amount: ") +
                    (hasAmount ? formats::FormatNumber(record.real(QStringLiteral("AMOUNT")), 2)
                               : QString()) +
                    lineBreak;
      out.lines({{"Notes: ", "COMMENT"}}, false);
      return out.text();
    }
    case RecordKind::Computer: {
      Statement record(connection, QStringLiteral("Select * from PCOMPUTER where ID = :ID"));
      record.bind(QStringLiteral("ID"), id);
      ItemWriter out(record, record.next(), lineBreak);
      out.header("Computer Item: ");
      out.lines({{"Name: ", "NAME"},
                 {"Host: ", "HOST"},
                 {"MB: ", "MB"},
                 {"CPU: ", "CPU"},
                 {"RAM: ", "RAM"},
                 {"VGA: ", "VGA"},
                 {"VGA2: ", "VGA2"},
                 {"SSD: ", "SSD"},
                 {"HDD: ", "HDD"},
                 {"LAN: ", "LAN"},
                 {"WiFi: ", "WIFI"},
                 {"OS: ", "OS"},
                 {"Notes: ", "COMMENT"}},
                false);
      AppendChildren(
          connection, out, "IP Address:", "select * from COMPUTERIP where RID = :ID", id,
          {{"Name: ", "NAME"}, {"IP: ", "IP"}, {"MAC: ", "MAC"}, {"Notes: ", "COMMENT"}});
      AppendChildren(connection, out, "Web:", "select * from COMPUTERPASSWORD where RID = :ID", id,
                     {{"Name: ", "NAME"},
                      {"Url: ", "URL"},
                      {"User: ", "user"},
                      {"Password: ", "pass"},
                      {"Notes: ", "COMMENT"}});
      return out.text();
    }
  }
  return QString();
}

}  // namespace tresoria
