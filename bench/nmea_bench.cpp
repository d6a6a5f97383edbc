// The NMEA decoder's speed on NMEA text: real receivers' sentences, repeated to the given size and
// fed in pieces of 64 KiB as the console's reader hands them over. Prints three rounds, their
// median and the target.
//
//   nmea_bench [megabytes]      (default 100)
#include "core/gnss/nmea.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

double const kTargetMBs = 100;

std::string readFile(char const *name) {
  std::ifstream in(std::string(ROVANTA_TEST_DATA "/") + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char *argv[]) {
  long long const megabytes = argc > 1 ? std::atoll(argv[1]) : 100;
  std::string const sample =
      readFile("nmea-pygpsdata-nmea4.log") + readFile("nmea-pygpsdata-um981.log") + readFile("nmea-rtk-epochs.log");
  if (sample.empty()) {
    std::fprintf(stderr, "no sample data in %s\n", ROVANTA_TEST_DATA);
    return 1;
  }
  std::string text;
  std::size_t const bytes = std::size_t(megabytes) * 1000 * 1000;
  // 100 megabytes is 100,000,000 bytes. The sample is appended whole, so the text stops at the
  // first multiple of its size at or above that. Reserving one extra sample covers that overshoot
  // without a reallocation.
  text.reserve(bytes + sample.size());
  while (text.size() < bytes)
    text += sample;
  std::size_t const piece = 64 * 1024;
  std::vector<double> rates;
  std::uint64_t used = 0, fixes = 0;
  for (int round = 0; round < 3; ++round) {
    gnss::NmeaDecoder decoder;
    std::uint64_t seen = 0;
    decoder.onFix = [&](gnss::Fix const &) { ++seen; };
    auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < text.size(); at += piece)
      decoder.feed(std::string_view(text).substr(at, piece));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rates.push_back(double(text.size()) / 1e6 / seconds);
    used = decoder.counts().used;
    fixes = seen;
    std::printf("round %d: %.0f MB in %.3f s: %.0f MB/s\n", round + 1, double(text.size()) / 1e6, seconds,
                rates.back());
  }
  std::sort(rates.begin(), rates.end());
  std::printf("sentences used per round:       %llu (%llu fixes)\n", static_cast<unsigned long long>(used),
              static_cast<unsigned long long>(fixes));
  std::printf("decoder throughput, median:     %.0f MB/s (target >= %.0f MB/s): %s\n", rates[1], kTargetMBs,
              rates[1] >= kTargetMBs ? "met" : "NOT MET");
  return 0;
}
