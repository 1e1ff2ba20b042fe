// The XML data packets an import reads: every refusal is a PacketError, and
// every value of a packet that was read converts or is refused with one.

#include "client/core/XmlPacket.h"

#include <QBuffer>

#include <cstdint>

using namespace tresoria;

namespace {

void ReadEveryValue(xml::PacketReader& packet) {
  while (packet.nextRow()) {
    for (int field = 0; field < static_cast<int>(packet.fields().size()); ++field) {
      const xml::PacketValue value = packet.value(field);
      value.text();
      for (const auto& convert : {
               +[](const xml::PacketValue& v) { v.number(); },
               +[](const xml::PacketValue& v) { v.date(); },
               +[](const xml::PacketValue& v) { v.integer(); },
           }) {
        try {
          convert(value);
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
    xml::PacketReader packet(device, QStringLiteral("fuzz.XML"));
    ReadEveryValue(packet);
  } catch (const xml::PacketError&) {
  }
  return 0;
}
