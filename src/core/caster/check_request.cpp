/*
 * Builds the exact bytes the caster check writes: the rover's NTRIP 2.0 or 1.0 GET, the base's
 * SOURCE line or chunked POST, and a plain GET for the source table. Fields typed in the dialog
 * reach a request line or header only through oneLine or ggaSentence, so none of them can add a
 * line end. The user and password travel as a Basic Authorization header, while the 1.0 SOURCE
 * line carries the password on its own. A 1.0 rover request carries no GGA, so the caller must
 * send ggaInBand's text after it.
 */
#include "check_request.h"

#include "platform/interpreter_words.h"

#include "core/caster/http_head.h"

#include "rovanta_version.h"

namespace caster {

BaseMode baseMode(std::string_view text) {
  // Trimmed and lower-cased before the comparisons, so " NTRIP1 " gives Ntrip1. Any other text, an
  // empty one included, gives Unknown.
  std::string mode = lowerAscii(platform::trimmed(text));
  if (mode == "http")
    return BaseMode::Http;
  if (mode == "ntrip1")
    return BaseMode::Ntrip1;
  if (mode == "rtsp")
    return BaseMode::Rtsp;
  if (mode == "udp")
    return BaseMode::Udp;
  return BaseMode::Unknown;
}

// The version is pasted in by string-literal concatenation, so ROVANTA_VERSION has to expand to a
// string literal.
std::string agentName() { return "NTRIP Rovanta/" ROVANTA_VERSION; }

// Standard base64 with '=' padding, and an empty input gives an empty string. For example, "Ma"
// has two bytes left over and becomes "TWE=".
std::string base64(std::string_view bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size rather than i < size - 2, so that inputs of fewer than two bytes
  // cannot wrap the unsigned subtraction.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += digits[v & 63];
  }
  // One leftover byte gives two digits and "==", and two leftover bytes give three digits and "=".
  if (std::size_t left = bytes.size() - i) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (left == 2)
      v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += left == 2 ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string ggaSentence(std::string_view field) {
  std::string_view sentence = platform::trimmed(withoutCr(field));
  // Drops any CR or LF still at the end, such as one pasted with the sentence, before the shape
  // check.
  while (!sentence.empty() && (sentence.back() == '\n' || sentence.back() == '\r'))
    sentence.remove_suffix(1);
  // Needs '$', two talker characters and "GGA," at positions 3 to 6. So "$GPGGA,..." and
  // "$GNGGA,..." pass, while "$GPRMC,..." and anything shorter than seven characters give an empty
  // result.
  if (sentence.size() < 7 || sentence[0] != '$' || sentence.substr(3, 4) != "GGA,")
    return {};
  // A line end inside would end the header early and let the rest pass for more headers.
  if (sentence.find_first_of("\r\n") != std::string_view::npos)
    return {};
  return std::string(sentence);
}

namespace {

// A field goes into a request line or header as one line: a line end typed or pasted into it would
// end the line early and let the rest pass for headers of its own.
std::string oneLine(std::string const &field) {
  std::string line;
  for (char c : field)
    if (c != '\r' && c != '\n')
      line += c;
  return line;
}

std::string authorization(CheckTarget const &target) {
  if (target.user.empty())
    return {};
  // The user and password are not passed through oneLine, because base64 output never contains a
  // line end.
  return "Authorization: Basic " + base64(target.user + ':' + target.password) + "\r\n";
}

} // namespace

std::string roverRequest(CheckTarget const &target, int version) {
  std::string agent = "User-Agent: " + agentName() + "\r\n";
  // Any version other than 1 gets the 2.0 form. The 1.0 form has no Host, Ntrip-Version, GGA or
  // Connection header.
  if (version == 1)
    return "GET /" + oneLine(target.mountpoint) + " HTTP/1.0\r\n" + agent + authorization(target) + "\r\n";
  std::string request = "GET /" + oneLine(target.mountpoint) + " HTTP/1.1\r\nHost: " + oneLine(target.caster()) +
                        "\r\nNtrip-Version: Ntrip/2.0\r\n" + agent + authorization(target);
  // The GGA header is left out when the sentence field holds no valid GGA sentence.
  if (std::string gga = ggaSentence(target.sentence); !gga.empty())
    request += "Ntrip-GGA: " + gga + "\r\n";
  return request + "Connection: close\r\n\r\n";
}

std::string ggaInBand(CheckTarget const &target) {
  std::string gga = ggaSentence(target.sentence);
  return gga.empty() ? std::string() : gga + "\r\n";
}

std::string baseRequest(CheckTarget const &target) {
  switch (baseMode(target.outputMode)) {
  case BaseMode::Ntrip1:
    // The SOURCE line names only the password, and user is never sent in this mode.
    return "SOURCE " + oneLine(target.password) + " /" + oneLine(target.mountpoint) +
           "\r\nSource-Agent: " + agentName() + "\r\n\r\n";
  case BaseMode::Http:
    // Only the head is built here; it ends in the blank line, and the chunked body follows it.
    return "POST /" + oneLine(target.mountpoint) + " HTTP/1.1\r\nHost: " + oneLine(target.caster()) +
           "\r\nNtrip-Version: Ntrip/2.0\r\nUser-Agent: " + agentName() + "\r\n" + authorization(target) +
           "Content-Type: gnss/data\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Rtsp, Udp and Unknown all land here and give an empty request.
  default:
    return {};
  }
}

std::string tableRequest(CheckTarget const &target) {
  // Sent as HTTP/1.0, with the Authorization header only when a user is set.
  return "GET / HTTP/1.0\r\nUser-Agent: " + agentName() + "\r\n" + authorization(target) + "\r\n";
}

} // namespace caster
