#pragma once

// The frames that carry logins and calls between client and server. Every frame is
// a one-byte type, a four-byte big-endian payload length and the payload; each
// type has its own length limit, checked before anything is allocated.

#include "Error.h"

#include <QByteArray>
#include <QString>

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

// Two texts, each as a four-byte big-endian length and its UTF-8 bytes.
QByteArray EncodeLogin(const QString& user, const QString& password);
std::pair<QString, QString> DecodeLogin(const QByteArray& payload);

}  // namespace tresoria::wire
