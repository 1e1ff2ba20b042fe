#include "EditRecord.h"

#include "Database.h"
#include "Formats.h"

#include <QStringList>

namespace tresoria {

namespace {

using db::Statement;

QString Lines(std::initializer_list<const char*> lines) {
  QStringList joined;
  for (const char* line : lines) {
    joined << QString::fromLatin1(line);
  }
  return joined.join(QLatin1Char('\n'));
}

const char* TableOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::Card:
      return "CREDITCARD";
    case RecordKind::BankAccount:
      return "BANKACCOUNT";
    default:
      return "WEB";
  }
}

void BindTextOrNull(Statement& statement, const QString& name, const QString& value) {
  if (value.trimmed().isEmpty()) {
    statement.bindNull(name, db::ValueType::Text);
  } else {
    statement.bind(name, value);
  }
}

QString WriteSql(RecordKind kind, bool update) {
  switch (kind) {
    case RecordKind::Card:
      return update ? Lines({"update CREDITCARD set", "Name = :Name,", "CARDTYPE = :CARDTYPE,",
                             "CARDNUMBER = :CARDNUMBER,", "CARDVALID = :CARDVALID,", "CVC = :CVC,",
                             "PIN = :PIN,", "CARDHOLDER = :CARDHOLDER,", "COMMENT = :COMMENT",
                             "where ID = :ID"})
                    : Lines({"Insert into CREDITCARD (", "Name,", "CARDTYPE,", "CARDNUMBER,",
                             "CARDVALID,", "CVC,", "PIN,", "CARDHOLDER,", "COMMENT)", "Values (",
                             ":Name,", ":CARDTYPE,", ":CARDNUMBER,", ":CARDVALID,", ":CVC,",
                             ":PIN,", ":CARDHOLDER,", ":COMMENT)"});
    case RecordKind::BankAccount:
      return update ? Lines({"update BANKACCOUNT set", "Name = :Name,", "BANKTYPE = :BANKTYPE,",
                             "IBAN = :IBAN,", "BIG = :BIG,", "CURRENCY = :CURRENCY,",
                             "AMOUNT = :AMOUNT,", "COMMENT = :COMMENT", "Where ID = :ID"})
                    : Lines({"Insert into BANKACCOUNT (", "Name,", "BANKTYPE,", "IBAN,", "BIG,",
                             "CURRENCY,", "AMOUNT,", "COMMENT)", "Values (", ":Name,", ":BANKTYPE,",
                             ":IBAN,", ":BIG,", ":CURRENCY,", ":AMOUNT,", ":COMMENT)"});
    default:
      return update
                 ? Lines({"update WEB set", "Name = :Name,", "URL = :URL,", "email = :email,",
                          "user = :user,", "pass = :pass,", "COMMENT = :COMMENT", "where ID = :ID"})
                 : Lines({"Insert into WEB (", "Name,", "URL,", "email,", "user,", "pass,",
                          "COMMENT)", "Values (", ":Name,", ":URL,", ":email,", ":user,", ":pass,",
                          ":COMMENT)"});
  }
}

}  // namespace

EditFields LoadEditFields(db::Connection& connection, RecordKind kind, std::int64_t id) {
  Statement query(connection, QStringLiteral("select * from %1 where ID = :ID").arg(TableOf(kind)));
  query.bind(QStringLiteral("ID"), id);
  EditFields fields;
  if (!query.next()) {
    return fields;
  }
  const auto text = [&query](const char* column) { return query.text(QLatin1String(column)); };
  fields.name = text("NAME");
  fields.notes = text("COMMENT");
  switch (kind) {
    case RecordKind::Card:
      fields.url = text("CARDTYPE");
      fields.email = text("CARDNUMBER");
      fields.user = text("CARDVALID");
      fields.pass = text("CVC");
      fields.confirmPass = text("PIN");
      fields.cardHolder = text("CARDHOLDER");
      break;
    case RecordKind::BankAccount:
      fields.url = text("IBAN");
      fields.email = text("BIG");
      fields.user = text("CURRENCY");
      fields.pass = query.isNull(QStringLiteral("AMOUNT"))
                        ? QString()
                        : formats::FormatFloat(query.real(QStringLiteral("AMOUNT")));
      fields.confirmPass = text("BANKTYPE");
      break;
    default:
      fields.url = text("URL");
      fields.email = text("EMAIL");
      fields.user = text("USER");
      fields.pass = fields.confirmPass = text("PASS");
      break;
  }
  return fields;
}

std::optional<EditProblem> CheckEditFields(RecordKind kind, const EditFields& f) {
  const QString singleLine =
      f.name + f.url + f.email + f.user + f.pass + f.confirmPass + f.cardHolder;
  if (singleLine.trimmed().isEmpty()) {
    return EditProblem{QStringLiteral("You did n\u043Et enter anything!"), EditField::Name};
  }
  switch (kind) {
    case RecordKind::BankAccount:
      if (f.name.trimmed().isEmpty()) {
        return EditProblem{QStringLiteral("Enter Name!"), EditField::Name};
      }
      if (!f.pass.trimmed().isEmpty() && !formats::ParseFloat(f.pass)) {
        return EditProblem{QStringLiteral("Invalid Ammout!"), EditField::Pass};
      }
      break;
    case RecordKind::Card:
      if (f.url.trimmed().isEmpty()) {
        return EditProblem{QStringLiteral("Enter card type!"), EditField::Url};
      }
      if (f.email.trimmed().isEmpty()) {
        return EditProblem{QStringLiteral("Enter card number!"), EditField::Email};
      }
      break;
    default:
      if (f.pass != f.confirmPass) {
        return EditProblem{QStringLiteral("The password and confirm password are not the same!"),
                           EditField::ConfirmPass};
      }
      break;
  }
  return std::nullopt;
}

void SaveEditFields(db::Connection& connection, RecordKind kind, const EditFields& f,
                    std::optional<std::int64_t> updateId) {
  Statement statement(connection, WriteSql(kind, updateId.has_value()));
  statement.bind(QStringLiteral("Name"), f.name).bind(QStringLiteral("COMMENT"), f.notes);
  switch (kind) {
    case RecordKind::Card:
      statement.bind(QStringLiteral("CARDTYPE"), f.url)
          .bind(QStringLiteral("CARDNUMBER"), f.email)
          .bind(QStringLiteral("CARDVALID"), f.user)
          .bind(QStringLiteral("CARDHOLDER"), f.cardHolder);
      BindTextOrNull(statement, QStringLiteral("CVC"), f.pass);
      BindTextOrNull(statement, QStringLiteral("PIN"), f.confirmPass);
      break;
    case RecordKind::BankAccount:
      statement.bind(QStringLiteral("BANKTYPE"), f.confirmPass)
          .bind(QStringLiteral("IBAN"), f.url)
          .bind(QStringLiteral("BIG"), f.email)
          .bind(QStringLiteral("CURRENCY"), f.user);
      if (const std::optional<double> amount = formats::ParseFloat(f.pass);
          amount && !f.pass.trimmed().isEmpty()) {
        statement.bind(QStringLiteral("AMOUNT"), *amount);
      } else {
        statement.bindNull(QStringLiteral("AMOUNT"), db::ValueType::Float);
      }
      break;
    default:
      statement.bind(QStringLiteral("URL"), f.url)
          .bind(QStringLiteral("email"), f.email)
          .bind(QStringLiteral("user"), f.user)
          .bind(QStringLiteral("pass"), f.pass);
      break;
  }
  if (updateId) {
    statement.bind(QStringLiteral("ID"), *updateId);
  }
  statement.exec();
}

QString SaveErrorMessage(const QString& errorText) {
  if (errorText.toUpper().contains(QStringLiteral("UNIQUE CONSTRAINT FAILED:"))) {
    return QStringLiteral("Record already exists!");
  }
  return errorText;
}

}  // namespace tresoria
