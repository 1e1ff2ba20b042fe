#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

// `length` random lower-case letters, the first one upper case half the time.
inline QString RandomWord(QRandomGenerator& random, int length) {
  QString word;
  for (int i = 0; i < length; ++i) {
    const auto letter = static_cast<char>('a' + random.bounded(26));
    word += QLatin1Char(i == 0 && random.bounded(2) ? static_cast<char>(letter - 32) : letter);
  }
  return word;
}

// Work done before each timed run and left out of its time. A type of its own,
// so the timed and the untimed step cannot change places at a call.
struct Untimed {
  std::function<void()> work;
};

inline double Ms(const std::function<void()>& timed) {
  QElapsedTimer timer;
  timer.start();
  timed();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median time of `runs` runs of `timed`, each after `prepare`.
inline double MedianMs(int runs, const std::function<void()>& timed, const Untimed& prepare = {}) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    if (prepare.work) {
      prepare.work();
    }
    QElapsedTimer timer;
    timer.start();
    timed();
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A KiB field of this process's /proc status ("VmRSS:", "VmHWM:"); 0 when it
// cannot be read.
inline long StatusKiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) {
    return 0;
  }
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field)) {
      return line.mid(qstrlen(field)).trimmed().split(' ').front().toLong();
    }
  }
  return 0;
}
