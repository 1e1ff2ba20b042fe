// Other password managers' exports: the first byte picks the format, the rest
// is the file. Every refusal is a ForeignFileError, and every item a reader
// gives becomes a record or is refused with one.

#include "client/core/ExchangeFormats.h"
#include "client/core/ForeignItem.h"
#include "client/core/ForeignRecords.h"

#include <QBuffer>

#include <cstdint>

using namespace tresoria;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::vector<ForeignFormat>& formats = ForeignFormats();
  const ForeignFormat& format = formats[data[0] % formats.size()];
  QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  try {
    const std::unique_ptr<ForeignReader> reader = format.open(device, QStringLiteral("fuzz"));
    while (const std::optional<ForeignItem> item = reader->next()) {
      try {
        RecordOf(*item);
      } catch (const ForeignFileError&) {
      }
    }
  } catch (const ForeignFileError&) {
  }
  return 0;
}
