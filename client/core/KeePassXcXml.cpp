/*
 * Streams an XML password export entry by entry. next() pulls tokens from a QXmlStreamReader,
 * feeding it 64 KiB chunks from the device whenever it runs dry, and hands each token to start(),
 * end() or text(). Those three share a path of element names, a stack of groups with their
 * recycle-bin flag, the entry being built and a history depth. end() passes each finished entry to
 * itemOf() and stores the result in ready_, which next() returns. Malformed or oversized input
 * ends in a ForeignFileError thrown through refuse().
 */
#include "client/core/KeePassXcXml.h"

#include <QIODevice>

#include <utility>

namespace tresoria {

namespace {

// This is how much each feed() reads from the device; the reader parses across chunk boundaries.
constexpr qint64 kXmlChunkBytes = 64 * 1024;
// start() checks this limit before it pushes a name, so path_ never holds more than 64 names.
constexpr size_t kMaxDepth = 64;
// The first bytes of a KeePass database file.
const QByteArray kDatabaseSignature("\x03\xd9\xa2\x9a", 4);

bool Is(const QString& name, const char* expected) {
  return name == QLatin1String(expected);
}

}  // namespace

KeePassXcXmlReader::KeePassXcXmlReader(QIODevice& device, QString source)
    : device_(device), source_(std::move(source)) {}

void KeePassXcXmlReader::refuse(const QString& why) const {
  throw ForeignFileError(QStringLiteral("%1 is no KeePassXC XML export: %2.").arg(source_, why));
}

void KeePassXcXmlReader::refuseXml() const {
  // If input runs out before any element, the message calls the file empty rather than cut short.
  if (!started_ && xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
    refuse(QStringLiteral("it is empty"));
  }
  if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
    refuse(QStringLiteral("it ends inside <%1>, cut short")
               .arg(path_.empty() ? QString() : path_.back()));
  }
  // Any other parser error is reported with the reader's own message and position.
  refuse(QStringLiteral("%1 (line %2, column %3)")
             .arg(xml_.errorString())
             .arg(xml_.lineNumber())
             .arg(xml_.columnNumber()));
}

bool KeePassXcXmlReader::feed() {
  const QByteArray chunk = device_.read(kXmlChunkBytes);
  if (chunk.isEmpty()) {
    // If a read is empty while the device is not at its end and it reports an error string, this
    // is a read failure. Anything else counts as the end of input.
    if (!device_.atEnd() && !device_.errorString().isEmpty()) {
      throw ForeignFileError(QStringLiteral("%1: %2").arg(source_, device_.errorString()));
    }
    return false;
  }
  // The signature is checked only on the very first chunk, when nothing has started and nothing is
  // pending. A binary database is then named as such instead of failing as bad XML.
  if (!started_ && pending_ == 0 && chunk.startsWith(kDatabaseSignature)) {
    refuse(QStringLiteral("it is a KeePassXC database (.kdbx); export it as XML first"));
  }
  // pending_ sums the bytes fed since the last complete token, and next() sets it back to 0 after
  // each token, so this bounds a single token. For example, a text run of over 16 MiB with no
  // markup fails on the 257th full chunk.
  pending_ += chunk.size();
  if (pending_ > kMaxTokenBytes) {
    refuse(QStringLiteral("it holds an element larger than %1 MiB (line %2)")
               .arg(kMaxTokenBytes / (1024 * 1024))
               .arg(xml_.lineNumber()));
  }
  xml_.addData(chunk);
  return true;
}

std::optional<ForeignItem> KeePassXcXmlReader::next() {
  // Only end() fills ready_, when an entry outside the recycle bin closes. The loop therefore runs
  // until such an entry, the document's end or an error.
  ready_.reset();
  while (!ready_) {
    const QXmlStreamReader::TokenType token = xml_.readNext();
    if (token == QXmlStreamReader::Invalid) {
      // A premature end only means the reader needs more data, so it is refilled and the token
      // read again.
      if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
        if (feed()) {
          continue;
        }
        // Input ran out after the root element closed, so the document is complete.
        if (started_ && path_.empty()) {
          return std::nullopt;  // nothing follows the root element
        }
      }
      refuseXml();
    }
    // A token was read, so the bytes buffered for it no longer count against kMaxTokenBytes.
    pending_ = 0;
    switch (token) {
      case QXmlStreamReader::DTD:
        // refuse() never returns, so these cases need no break.
        refuse(QStringLiteral("it declares a document type, which an export never does"));
      case QXmlStreamReader::EntityReference:
        refuse(QStringLiteral("it refers to an entity, which an export never does"));
      case QXmlStreamReader::StartElement:
        start();
        break;
      case QXmlStreamReader::EndElement:
        end();
        break;
      case QXmlStreamReader::Characters:
        text();
        break;
      case QXmlStreamReader::EndDocument:
        return std::nullopt;
      default:
        break;
    }
  }
  return std::move(ready_);
}

void KeePassXcXmlReader::start() {
  const QString name = xml_.name().toString();
  if (path_.empty()) {
    // A second root element, or a root with another name, is refused. The name is cut to 40
    // characters for the message.
    if (started_ || !Is(name, "KeePassFile")) {
      refuse(QStringLiteral("its first element is <%1>, not <KeePassFile>").arg(name.left(40)));
    }
  }
  started_ = true;
  if (path_.size() >= kMaxDepth) {
    refuse(QStringLiteral("its elements nest more than %1 deep").arg(kMaxDepth));
  }
  const QString parent = path_.empty() ? QString() : path_.back();
  path_.push_back(name);
  // collected_ holds only the text just before an element's end. Opening a child drops text seen
  // before it, such as indentation.
  collected_.clear();
  // Inside a History every element is passed over, and only an Entry directly under History is
  // counted. Nested History elements raise the depth so that their ends balance it.
  if (historyDepth_ > 0) {
    if (Is(name, "Entry") && Is(parent, "History")) {
      ++skipped_.historyEntries;
    }
    if (Is(name, "History")) {
      ++historyDepth_;
    }
    return;
  }
  // Elements inside an entry open no groups; only a History starts the skipping.
  if (entry_) {
    if (Is(name, "History")) {
      ++historyDepth_;
    }
    return;
  }
  if (Is(name, "Group") && (Is(parent, "Root") || Is(parent, "Group"))) {
    // A new group takes its parent's recycle-bin flag, so groups nested in the bin are skipped
    // too. Its own UUID may set the flag later in end().
    groups_.push_back({{}, !groups_.empty() && groups_.back().inRecycleBin});
  } else if (Is(name, "Entry") && Is(parent, "Group") && !groups_.empty()) {
    // Entries are taken only directly under a group. The line recorded here names the entry in
    // messages and in item.where.
    entry_ = Entry{};
    entry_->line = xml_.lineNumber();
  }
}

void KeePassXcXmlReader::end() {
  const QString name = path_.back();
  path_.pop_back();
  const QString parent = path_.empty() ? QString() : path_.back();
  // The element's text is taken and collected_ is cleared, so a parent's end never sees its
  // child's text.
  const QString text = std::exchange(collected_, QString());
  if (historyDepth_ > 0) {
    if (Is(name, "History")) {
      --historyDepth_;
    }
    return;
  }
  if (entry_) {
    // A String's Key and Value are held until the String closes and are then paired. Because both
    // are cleared after each pair, a String missing one of them gets an empty string there.
    if (Is(name, "Key") && Is(parent, "String")) {
      key_ = text;
    } else if (Is(name, "Value") && Is(parent, "String")) {
      value_ = text;
    } else if (Is(name, "String") && Is(parent, "Entry")) {
      entry_->strings.emplace_back(std::exchange(key_, QString()),
                                   std::exchange(value_, QString()));
    } else if (Is(name, "Key") && Is(parent, "Binary")) {
      // Only the Key of each Binary is kept, as the attachment's name; its content is never read.
      entry_->attachments << text;
    } else if (Is(name, "Tags") && Is(parent, "Entry")) {
      entry_->tags = text;
    } else if (Is(name, "Entry") && Is(parent, "Group")) {
      // The entry is judged by its innermost group's flag. A skipped entry is only counted, while
      // an item stored in ready_ makes next() return.
      if (groups_.back().inRecycleBin) {
        ++skipped_.recycleBin;
      } else {
        ready_ = itemOf(*entry_);
      }
      entry_.reset();
    }
    return;
  }
  if (Is(name, "RecycleBinUUID") && Is(parent, "Meta")) {
    // All zero: no recycle bin.
    const QByteArray uuid = QByteArray::fromBase64(text.trimmed().toLatin1());
    // Empty text decodes to no bytes, and 0 == 0 makes it count as all zero. Otherwise the trimmed
    // base64 text is kept and compared as text with each group's UUID.
    recycleBin_ = uuid.count('\0') == uuid.size() ? QString() : text.trimmed();
  } else if (Is(name, "UUID") && Is(parent, "Group") && !groups_.empty()) {
    // The bin's UUID must already be known from Meta when a group's UUID closes; otherwise no
    // group is marked.
    if (!recycleBin_.isEmpty() && text.trimmed() == recycleBin_) {
      groups_.back().inRecycleBin = true;
    }
  } else if (Is(name, "Name") && Is(parent, "Group") && !groups_.empty()) {
    groups_.back().name = text;
  } else if (Is(name, "Group") && !groups_.empty() && (Is(parent, "Root") || Is(parent, "Group"))) {
    groups_.pop_back();
  }
}

void KeePassXcXmlReader::text() {
  const QStringView text = xml_.text();
  // Text inside an entry, outside its history, counts toward the entry's total. For example, two
  // strings of 600,000 characters each exceed kMaxEntryChars of 1,048,576.
  if (entry_ && historyDepth_ == 0) {
    entry_->chars += text.size();
    if (entry_->chars > kMaxEntryChars) {
      refuse(QStringLiteral("the entry at line %1 holds more than %2 characters, more than any "
                            "record holds")
                 .arg(entry_->line)
                 .arg(kMaxEntryChars));
    }
  } else if (historyDepth_ > 0) {
    // History text is neither counted nor collected.
    return;
  }
  // Outside entries this caps the text of a single element, such as a group name or a Meta value.
  if (collected_.size() + text.size() > kMaxEntryChars) {
    refuse(QStringLiteral("<%1> at line %2 holds more than %3 characters")
               .arg(path_.back())
               .arg(xml_.lineNumber())
               .arg(kMaxEntryChars));
  }
  collected_ += text;
}

ForeignItem KeePassXcXmlReader::itemOf(const Entry& entry) const {
  ForeignItem item;
  std::vector<std::pair<QString, QString>> custom;
  QString totp;
  // The standard keys fill the item's fields, and a repeated key keeps its last value. Every other
  // key is kept as a custom extra in document order.
  for (const auto& [key, value] : entry.strings) {
    if (key == QLatin1String("Title")) {
      item.name = value;
    } else if (key == QLatin1String("UserName")) {
      item.userName = value;
    } else if (key == QLatin1String("Password")) {
      item.password = value;
    } else if (key == QLatin1String("URL")) {
      item.url = value;
    } else if (key == QLatin1String("Notes")) {
      item.notes = value;
    } else if (key == QLatin1String("otp")) {
      totp = value;
    } else {
      custom.emplace_back(key, value);
    }
  }
  item.where = QStringLiteral("%1, entry \"%2\" at line %3")
                   .arg(source_, item.name.left(40))
                   .arg(entry.line);
  QStringList group;
  // Index 0 is the top group under Root and is left out of the path. For example, groups Db, Work,
  // Mail give "Work/Mail".
  for (size_t i = 1; i < groups_.size(); ++i) {
    group << groups_[i].name;
  }
  if (!group.isEmpty()) {
    // Extras follow a fixed order: Group, TOTP, custom strings, Tags, then one line per
    // attachment.
    item.extras.emplace_back(QStringLiteral("Group"), group.join(QLatin1Char('/')));
  }
  if (!totp.isEmpty()) {
    item.extras.emplace_back(QStringLiteral("TOTP"), totp);
  }
  item.extras.insert(item.extras.end(), custom.begin(), custom.end());
  if (!entry.tags.isEmpty()) {
    item.extras.emplace_back(QStringLiteral("Tags"), entry.tags);
  }
  for (const QString& attachment : entry.attachments) {
    item.extras.emplace_back(QStringLiteral("Attachment (not imported)"), attachment);
  }
  return item;
}

}  // namespace tresoria
