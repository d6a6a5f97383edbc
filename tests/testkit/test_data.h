// The recorded data under tests/data, for the tests whose target names it as ROVANTA_TEST_DATA.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <QtGlobal>

// The bytes of tests/data/`name`; a test cannot go on without them.
inline QByteArray testData(char const *name) {
  QFile file(QStringLiteral(ROVANTA_TEST_DATA "/") + QLatin1String(name));
  if (!file.open(QIODevice::ReadOnly))
    qFatal("cannot read %s", name);
  return file.readAll();
}
