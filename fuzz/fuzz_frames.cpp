// The frames a peer sends: the reader of frames and their limits, the login
// frame, and a put's stream of chunks. The first byte picks which one reads the
// rest. Every refusal must be a tresoria::Error; anything else is a finding.

#include "BufferSocket.h"
#include "common/wire/FrameChannel.h"
#include "common/wire/StreamFrames.h"
#include "common/wire/WireFrames.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace tresoria;

namespace {

constexpr std::int64_t kStreamLimit = 1024 * 1024;

void ReadFrames(wire::FrameChannel& channel) {
  for (;;) {
    const wire::Frame frame = channel.read();
    if (frame.type == wire::FrameType::Login) {
      wire::DecodeLogin(frame.payload);
    }
  }
}

void CheckLoginRoundTrip(const QByteArray& payload) {
  const auto [user, password] = wire::DecodeLogin(payload);
  if (wire::DecodeLogin(wire::EncodeLogin(user, password)) != std::pair(user, password)) {
    std::abort();
  }
}

void ReadStream(wire::FrameChannel& channel) {
  wire::IncomingStream stream(channel, kStreamLimit);
  std::vector<char> block(61440);
  const auto size = static_cast<qint64>(block.size());
  while (stream.read(block.data(), size) == size) {
  }
  if (stream.received() > kStreamLimit) {
    std::abort();
  }
  stream.skipRest();
  channel.expect(wire::FrameType::CallEnd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const QByteArray rest(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  try {
    if (data[0] % 3 == 1) {
      CheckLoginRoundTrip(rest);
      return 0;
    }
    fuzz::BufferSocket socket(rest);
    wire::FrameChannel channel(socket, std::chrono::seconds(1));
    if (data[0] % 3 == 0) {
      ReadFrames(channel);
    } else {
      ReadStream(channel);
    }
  } catch (const Error&) {
  }
  return 0;
}
