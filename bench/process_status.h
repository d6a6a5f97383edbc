// A figure of this process from /proc/self/status (Linux), for the benchmarks' memory figures.
#pragma once

#include <QByteArray>
#include <QFile>

#include <cstring>

// The value of `key` ("VmRSS:", "VmHWM:", "RssAnon:") in bytes; 0 where there is none.
inline qint64 processStatusBytes(char const *key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return 0;
  for (QByteArray const &line : status.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').first().toLongLong() * 1024;
  return 0;
}
