// The test caster on its own, for trying the browser by hand and for its screenshot:
//   serve_table STYLE FILE   prints the caster's ADDRESS:PORT, then serves FILE until ended.
// STYLE is one of: 2.0-chunked, 1.0-length, bare, icy, 404, 401, stalls, binary.
#include "test_caster.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <map>

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  std::map<std::string, TestCaster::Style> const styles = {{"2.0-chunked", TestCaster::Style::Version2Chunked},
                                                           {"1.0-length", TestCaster::Style::Version1Length},
                                                           {"bare", TestCaster::Style::BareRecords},
                                                           {"icy", TestCaster::Style::IcyToVersion2},
                                                           {"404", TestCaster::Style::NotFound},
                                                           {"401", TestCaster::Style::Unauthorized},
                                                           {"stalls", TestCaster::Style::Stalls},
                                                           {"binary", TestCaster::Style::Binary}};
  QFile table(argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString());
  if (argc != 3 || styles.count(argv[1]) == 0 || !table.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "usage: serve_table 2.0-chunked|1.0-length|bare|icy|404|401|stalls|binary FILE\n");
    return 2;
  }
  TestCaster caster(styles.at(argv[1]), table.readAll());
  std::printf("%s\n", qPrintable(caster.address()));
  std::fflush(stdout);
  return app.exec();
}
