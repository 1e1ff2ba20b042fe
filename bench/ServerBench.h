#pragma once

// What the server and transfer benches share: large databases of one key, the
// real server program in a folder of its own, memory and a plain loopback copy
// to compare with.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

namespace tresoria::bench {

inline const QString kPassphrase = QStringLiteral("BenchPassPhrase123456789");
inline const QString kUser = QStringLiteral("bench");
inline const QString kPassword = QStringLiteral("bench-password");
inline constexpr qint64 kMiB = 1024 * 1024;

// A database of about `mebibytes`, with its key file and a login for the bench.
void MakeDatabase(const QString& path, int mebibytes);

// A KiB field of a process's /proc status ("VmRSS", "VmHWM"); -1 when it
// cannot be read.
qint64 ProcessStatusKiB(qint64 pid, const QByteArray& field);
// VmHWM of a process, in KiB; -1 when it cannot be read.
qint64 PeakResidentKiB(qint64 pid);

enum class Flush { No, Yes };

// Seconds to send a file's bytes over a plain TCP connection on 127.0.0.1 into
// a new file, the median of three copies each: into memory only, and flushed
// to disk as every get and put is. The flushed copy is what a transfer is
// compared with: it costs what the transfer must cost anyway (loopback and
// disk), so the ratio shows what TLS, the framing and the checks add.
struct PlainCopy {
  double inMemory;
  double flushed;
};
PlainCopy PlainCopySeconds(const QString& source, const QString& target);

double Median(std::vector<double> values);

// Each round's get and put beside the plain copy measured right before them:
// loopback speed swings too much to compare across rounds.
class TransferRounds {
 public:
  explicit TransferRounds(double mebibytes) : size_(mebibytes) {}
  void add(int round, PlainCopy plainSeconds, double getSeconds, double putSeconds);
  // The medians, under the given names of the get and the put.
  void print(const char* getName, const char* putName) const;

 private:
  double size_;
  std::vector<double> memoryRates_, plainRates_, getRates_, putRates_, getRatios_, putRatios_;
};

// The server program copied into `folder`, serving `databasePath` on a free
// port of 127.0.0.1 until destroyed.
class ServerProcess {
 public:
  ServerProcess(const QString& folder, const QString& databasePath);
  ~ServerProcess();
  int port() const { return port_; }
  qint64 pid() const { return process_.processId(); }

 private:
  QProcess process_;
  int port_ = 0;
};

}  // namespace tresoria::bench
