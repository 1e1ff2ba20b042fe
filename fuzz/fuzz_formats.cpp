// The amount and date readers of the client's forms and files: a value they
// accept keeps its meaning when written back and read again.

#include "client/core/Formats.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace tresoria::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const std::optional<double> amount = ParseFloat(text); amount && std::isfinite(*amount)) {
    const QString written = FormatFloat(*amount);
    const std::optional<double> again = ParseFloat(written);
    if (!again || FormatFloat(*again) != written) {
      std::abort();
    }
    FormatNumber(*amount, 2);
  }
  if (const QDate date = ParseDate(text); date.isValid()) {
    if (ParseDate(FormatDate(date)) != date) {
      std::abort();
    }
  }
  return 0;
}
