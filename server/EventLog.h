#pragma once

// Error entries for the administrator: the system journal in service, a recording
// stand-in in tests (no journal runs on the build machines).

#include <QString>

#include <cstdint>

namespace tresoria::server {

inline constexpr std::uint16_t kEventId = 9987;
inline constexpr auto kEventSource = "TresoriaServer";

class EventLog {
 public:
  virtual ~EventLog() = default;
  // One error entry; never throws, a lost entry stops nothing.
  virtual void WriteEventLog(const QString& text, std::uint16_t eventId) noexcept = 0;
};

// Priority err, identifier "TresoriaServer", the id in the field TRESORIA_EVENT_ID.
class JournalEventLog final : public EventLog {
 public:
  void WriteEventLog(const QString& text, std::uint16_t eventId) noexcept override;
};

}  // namespace tresoria::server
