// The XML data packets an import reads: every refusal is a PacketError, and
// every value of a packet that was read converts or is refused with one.

#include "client/core/XmlPacket.h"

#include <QBuffer>

#include <cstdint>

using namespace tresoria;

namespace {

void ReadEveryValue(const xml::Packet& packet) {
  for (int row = 0; row < packet.rowCount(); ++row) {
    for (int field = 0; field < static_cast<int>(packet.fields().size()); ++field) {
      packet.text(row, field);
      for (const auto& convert : {
               +[](const xml::Packet&p, int r, int f) { p.number(r, f); },
               +[](const xml::Packet&p, int r, int f) { p.date(r, f); },
               +[](const xml::Packet&p, int r, int f) { p.integer(r, f); },
           }) {
        try {
          convert(packet, row, field);
        } catch (const xml::PacketError&) {
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  try {
    ReadEveryValue(xml::ReadPacket(device, QStringLiteral("fuzz.XML")));
  } catch (const xml::PacketError&) {
  }
  return 0;
}
