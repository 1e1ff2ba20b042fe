/*
 * Encodes and decodes the parts of the frame format declared in the header: per-type payload
 * limits, the five-byte header, the login payload and where a UTF-8 slice may end. Each function
 * is stateless, and malformed or oversized input throws WireError instead of returning an error
 * value.
 */
#include "common/wire/WireFrames.h"

#include <QtEndian>

namespace tresoria::wire {

// The cast keeps an unknown byte's value, so type 0 or 9 matches no case and reaches the throw
// below; StreamEnd, CallEnd and Ok allow no payload at all.
std::uint32_t MaxPayload(std::uint8_t type) {
  switch (static_cast<FrameType>(type)) {
    case FrameType::Login:
      return kMaxLoginBytes;
    case FrameType::Call:
      return kMaxNameBytes;
    case FrameType::Text:
      return kMaxTextBytes;
    case FrameType::Chunk:
      return kMaxChunkBytes;
    case FrameType::StreamEnd:
    case FrameType::CallEnd:
    case FrameType::Ok:
      return 0;
    case FrameType::Error:
      return kMaxErrorBytes;
  }
  throw WireError(QStringLiteral("Unknown frame type %1.").arg(type));
}

QByteArray EncodeHeader(FrameType type, std::uint32_t length) {
  // Example: a Text header for 300 bytes is 03 00 00 01 2C.
  QByteArray header(kHeaderSize, '\0');
  header[0] = static_cast<char>(type);
  qToBigEndian<quint32>(length, header.data() + 1);
  return header;
}

QByteArray EncodeLogin(const QString& user, const QString& password) {
  QByteArray payload;
  for (const QString& text : {user, password}) {
    const QByteArray bytes = text.toUtf8();
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(bytes.size()), length.data());
    payload += length + bytes;
  }
  // Checked after assembly, so both four-byte prefixes count: "ann" and "pw" make 4+3+4+2 = 13
  // bytes.
  if (payload.size() > static_cast<qsizetype>(kMaxLoginBytes)) {
    throw WireError(QStringLiteral("The user name or the password is too long."));
  }
  return payload;
}

std::pair<QString, QString> DecodeLogin(const QByteArray& payload) {
  QString texts[2];
  qsizetype at = 0;
  for (QString& text : texts) {
    if (payload.size() - at < 4) {
      throw WireError(QStringLiteral("Malformed login frame."));
    }
    const quint32 length = qFromBigEndian<quint32>(payload.constData() + at);
    at += 4;
    // Comparing with the bytes left keeps fromUtf8 inside the payload.
    if (length > static_cast<quint32>(payload.size() - at)) {
      throw WireError(QStringLiteral("Malformed login frame."));
    }
    text = QString::fromUtf8(payload.constData() + at, length);
    at += length;
  }
  // Bytes left after the second text make the frame malformed too.
  if (at != payload.size()) {
    throw WireError(QStringLiteral("Malformed login frame."));
  }
  return {texts[0], texts[1]};
}

qsizetype Utf8SliceEnd(const char* bytes, qsizetype size) {
  // A sequence is at most four bytes: only a lead byte among the last four can
  // start one that the next slice completes.
  for (qsizetype at = size - 1; at >= 0 && at >= size - 4; --at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if ((byte & 0xC0) != 0x80) {
      // Example: "a" E2 82 with size 3: 82 is a continuation, E2 a lead byte, so 1 is returned and
      // E2 82 wait for the next slice. A final ASCII byte returns 3, and four continuation bytes
      // in a row also return size.
      return byte >= 0xC0 ? at : size;
    }
  }
  return size;
}

}  // namespace tresoria::wire
