#pragma once

// The frames that carry logins and calls between client and server. Every frame is
// a one-byte type, a four-byte big-endian payload length and the payload; each
// type has its own length limit, checked before anything is allocated.

#include "common/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace tresoria::wire {

enum class FrameType : std::uint8_t {
  Login = 1,      // user name, password (two length-prefixed UTF-8 texts)
  Call = 2,       // "Class.Method"
  Text = 3,       // a text value, UTF-8
  Chunk = 4,      // part of a byte stream
  StreamEnd = 5,  // closes a byte stream
  CallEnd = 6,    // closes the values of a call or of its answer
  Ok = 7,         // login accepted
  Error = 8,      // message text of a refusal or of a failed call
};

inline constexpr int kHeaderSize = 5;
inline constexpr std::uint32_t kMaxLoginBytes = 8 * 1024;
inline constexpr std::uint32_t kMaxNameBytes = 256;
inline constexpr std::uint32_t kMaxTextBytes = 1024 * 1024;
inline constexpr std::uint32_t kMaxChunkBytes = 61440;
inline constexpr std::uint32_t kMaxErrorBytes = 64 * 1024;

inline constexpr auto kClassName = "TTresoriaServerMethods";

// The outcome of PutDatabaseIfVersion when the server's file has another version.
inline constexpr auto kVersionChanged = "CHANGED";

// Carries a message text fit to show, from either side of the connection.
class WireError : public Error {
 public:
  using Error::Error;
};

// An error raised by the other side's method; the connection stays usable.
class RemoteError : public WireError {
 public:
  using WireError::WireError;
};

// A transfer the user stopped.
class TransferCancelled : public WireError {
 public:
  using WireError::WireError;
};

struct Frame {
  FrameType type = FrameType::Error;
  QByteArray payload;
};

// The payload limit of a frame type; throws for a type that does not exist.
std::uint32_t MaxPayload(std::uint8_t type);

QByteArray EncodeHeader(FrameType type, std::uint32_t length);

// Where to end a slice of UTF-8 `bytes` that more bytes follow: before the
// last sequence that may still be incomplete. Decoding such slices one by one
// gives the text of the whole, errors included.
qsizetype Utf8SliceEnd(const char* bytes, qsizetype size);

// Hands the UTF-8 of `text` to `take` in slices of at most `chars` characters,
// never between the two halves of a surrogate pair; together the slices are
// exactly text.toUtf8().
template <typename Take>
void ForEachUtf8Slice(QStringView text, qsizetype chars, Take take) {
  for (qsizetype at = 0; at < text.size();) {
    qsizetype length = std::min(chars, text.size() - at);
    if (at + length < text.size() && text[at + length - 1].isHighSurrogate() && length > 1) {
      --length;
    }
    take(text.mid(at, length).toUtf8());
    at += length;
  }
}

// Two texts, each as a four-byte big-endian length and its UTF-8 bytes.
QByteArray EncodeLogin(const QString& user, const QString& password);
std::pair<QString, QString> DecodeLogin(const QByteArray& payload);

}  // namespace tresoria::wire
