#pragma once

// Comma-separated values as RFC 4180 has them: fields in double quotes may hold
// commas, line breaks and doubled quotes; lines end in CR LF or LF; a UTF-8
// byte-order mark at the start is passed over. Read record by record from any
// device, so memory does not grow with the file.

#include <QString>
#include <QStringDecoder>
#include <QStringList>

class QIODevice;

namespace tresoria {

class CsvReader {
 public:
  // Far above any record a wallet can take; a longer one is a broken file.
  static constexpr qsizetype kMaxRecordChars = 1024 * 1024;

  // `source` names the file in error texts.
  CsvReader(QIODevice& device, QString source);

  // The next record's fields; false at the end. Blank lines are passed over.
  // Throws ForeignFileError naming the line: text that is not UTF-8, a quoted
  // field the file ends inside, text after a closing quote, a record longer
  // than kMaxRecordChars.
  bool next(QStringList& fields);
  // The line the last record begins on, from 1.
  qint64 line() const { return recordLine_; }
  // "export.csv, line 12": where the last record begins.
  QString where() const;
  const QString& source() const { return source_; }

 private:
  bool fill();
  [[noreturn]] void refuse(qint64 line, const QString& why) const;

  QIODevice& device_;
  QString source_;
  QStringDecoder decoder_{QStringDecoder::Utf8};
  QString text_;
  qsizetype at_ = 0;
  qsizetype badAt_ = -1;  // where text that is not UTF-8 begins
  qint64 line_ = 1;
  qint64 recordLine_ = 0;
  bool started_ = false;
};

}  // namespace tresoria
