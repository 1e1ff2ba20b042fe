/*
 * Sends each error entry to the systemd journal as one structured record.
 */
#include "server/EventLog.h"

#include <syslog.h>
#include <systemd/sd-journal.h>

namespace tresoria::server {

void JournalEventLog::WriteEventLog(const QString& text, std::uint16_t eventId) noexcept {
  const QByteArray message = text.toUtf8();
  // The field list ends with nullptr; the call's result is not looked at.
  sd_journal_send("MESSAGE=%s", message.constData(), "PRIORITY=%d", LOG_ERR, "SYSLOG_IDENTIFIER=%s",
                  kEventSource, "TRESORIA_EVENT_ID=%u", static_cast<unsigned>(eventId), nullptr);
}

}  // namespace tresoria::server
