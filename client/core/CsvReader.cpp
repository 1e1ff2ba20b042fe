/*
 * Splits UTF-8 comma-separated text into records, reading the device in 64 KiB chunks. fill()
 * appends newly decoded text to a buffer and drops the part already consumed. It also skips a
 * leading byte-order mark and notes where bad UTF-8 first appears. next() runs a small state
 * machine over the buffer, character by character, through quoted fields, doubled quotes and line
 * ends. It counts lines for its messages and throws ForeignFileError with the line number on any
 * malformed input.
 */
#include "client/core/CsvReader.h"

#include "client/core/ForeignItem.h"

#include <QIODevice>

namespace tresoria {

namespace {

constexpr qint64 kCsvChunkBytes = 64 * 1024;

}  // namespace

CsvReader::CsvReader(QIODevice& device, QString source)
    : device_(device), source_(std::move(source)) {}

QString CsvReader::where() const {
  return QStringLiteral("%1, line %2").arg(source_).arg(recordLine_);
}

void CsvReader::refuse(qint64 line, const QString& why) const {
  throw ForeignFileError(QStringLiteral("%1, line %2: %3.").arg(source_).arg(line).arg(why));
}

bool CsvReader::fill() {
  // An empty read ends the input. It is an error only when the device says it is not at its end
  // and reports an error text.
  const QByteArray chunk = device_.read(kCsvChunkBytes);
  if (chunk.isEmpty()) {
    if (!device_.atEnd() && !device_.errorString().isEmpty()) {
      throw ForeignFileError(QStringLiteral("%1: %2").arg(source_, device_.errorString()));
    }
    return false;
  }
  // Keeps only the unread tail, so at_ restarts at 0 and the buffer never holds more than the tail
  // plus one chunk.
  text_ = text_.mid(at_);
  const qsizetype decodedFrom = text_.size();
  text_ += decoder_.decode(chunk);
  at_ = 0;
  if (decoder_.hasError() && badAt_ < 0) {
    // Refused when reached, so that the error names its line.
    badAt_ = text_.indexOf(QChar(QChar::ReplacementCharacter), decodedFrom);
    if (badAt_ < 0) {
      refuse(line_, QStringLiteral("it is not UTF-8 text"));
    }
  }
  if (!started_) {
    started_ = true;
    // The byte-order mark is checked once, at the start of the input only.
    if (text_.startsWith(QChar(0xFEFF))) {
      at_ = 1;
    }
  }
  return true;
}

bool CsvReader::next(QStringList& fields) {
  enum class State { FieldStart, Plain, Quoted, AfterQuote };
  for (;;) {
    fields.clear();
    // The record's first line is kept for messages, since a quoted field can span several lines.
    recordLine_ = line_;
    QString field;
    State state = State::FieldStart;
    qsizetype length = 0;
    bool any = false;
    bool ended = false;
    while (!ended) {
      if (at_ == text_.size() && !fill()) {
        if (state == State::Quoted) {
          refuse(recordLine_, QStringLiteral("the file ends inside a quoted field"));
        }
        // Input that ends with no character left in the record means there are no more records. A
        // last line without a line end still counts as a record.
        if (!any) {
          return false;
        }
        break;
      }
      if (at_ == badAt_) {
        refuse(line_, QStringLiteral("it is not UTF-8 text"));
      }
      const QChar c = text_.at(at_++);
      any = true;
      // The length counts every character of the record, line ends and quotes included, which
      // bounds the memory one record can take.
      if (++length > kMaxRecordChars) {
        refuse(recordLine_, QStringLiteral("a record is longer than %1 characters, more than any "
                                           "record holds")
                                .arg(kMaxRecordChars));
      }
      const bool lineEnd = c == u'\n' || c == u'\r';
      if (c == u'\n') {
        ++line_;
      }
      switch (state) {
        case State::Quoted:
          // Inside quotes, commas and line ends are plain characters of the field.
          if (c == u'"') {
            state = State::AfterQuote;
          } else {
            field += c;
          }
          continue;
        case State::AfterQuote:
          // Example: "a""b" yields a"b. Only a comma or a line end may follow the closing quote.
          if (c == u'"') {
            field += c;
            state = State::Quoted;
            continue;
          }
          if (c != u',' && !lineEnd) {
            refuse(line_, QStringLiteral("text follows the closing quote of field %1")
                              .arg(fields.size() + 1));
          }
          break;
        case State::FieldStart:
          if (c == u'"') {
            state = State::Quoted;
            continue;
          }
          break;
        case State::Plain:
          break;
      }
      if (c == u',') {
        fields << field;
        field.clear();
        state = State::FieldStart;
      } else if (lineEnd) {
        if (c == u'\r') {
          // CR LF is one line end; a lone CR ends the line too.
          if (at_ == text_.size()) {
            // A CR at the end of the buffer loads the next chunk, so that a CR LF split between
            // two chunks still counts as one line end.
            fill();
          }
          if (at_ < text_.size() && text_.at(at_) == u'\n') {
            ++at_;
            ++line_;
          } else {
            ++line_;
          }
        }
        ended = true;
      } else {
        field += c;
        state = State::Plain;
      }
    }
    fields << field;
    // A blank line gives one empty field. It is skipped, not returned as a record.
    if (fields.size() == 1 && fields.front().isEmpty()) {
      continue;  // a blank line
    }
    return true;
  }
}

}  // namespace tresoria
