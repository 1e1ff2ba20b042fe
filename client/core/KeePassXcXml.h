#pragma once

// The XML export of KeePassXC (the KeePass 2 layout): groups nested in groups,
// entries with String elements keyed Title, UserName, Password, URL, Notes and
// any custom keys. Read as a stream: history entries and the recycle bin's
// entries are passed over and counted; a document type or entity is refused.

#include "client/core/ForeignItem.h"

#include <QXmlStreamReader>

#include <vector>

class QIODevice;

namespace tresoria {

class KeePassXcXmlReader final : public ForeignReader {
 public:
  // Far above any entry a wallet can take; a larger text is a broken file.
  static constexpr qint64 kMaxTokenBytes = 16 * 1024 * 1024;
  static constexpr qsizetype kMaxEntryChars = 1024 * 1024;

  KeePassXcXmlReader(QIODevice& device, QString source);
  std::optional<ForeignItem> next() override;

 private:
  struct Group {
    QString name;
    bool inRecycleBin = false;
    bool named = false;
  };
  struct Entry {
    qint64 line = 0;
    std::vector<std::pair<QString, QString>> strings;
    QStringList attachments;
    QString tags;
    qsizetype chars = 0;
  };

  bool feed();
  void start();
  void end();
  void text();
  ForeignItem itemOf(const Entry& entry) const;
  [[noreturn]] void refuse(const QString& why) const;
  [[noreturn]] void refuseXml() const;

  QIODevice& device_;
  QString source_;
  QXmlStreamReader xml_;
  qint64 pending_ = 0;
  bool started_ = false;
  std::vector<QString> path_;  // element names from the root
  std::vector<Group> groups_;
  QString recycleBin_;
  std::optional<Entry> entry_;
  int historyDepth_ = 0;  // inside an entry's History
  QString key_;
  QString value_;
  QString collected_;  // the text of the element being read
  std::optional<ForeignItem> ready_;
};

}  // namespace tresoria
