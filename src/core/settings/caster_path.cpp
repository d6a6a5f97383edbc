/*
 * Joins the six parts of a caster path into one text and splits such a text back. The splitting
 * finds the separators in an order that lets a password hold "@" and ":".
 */
#include "caster_path.h"

namespace settings {

std::string defaultCasterPath() {
  return ComposeCasterPath({"", "", "127.0.0.1", "2101", "RTCM3", std::string(kDefaultSentence)});
}

std::string ComposeCasterPath(CasterPathParts const &parts) {
  return parts.user + ":" + parts.password + "@" + parts.address + ":" + parts.port + "/" + parts.mountpoint + ":" +
         parts.sentence;
}

CasterPathParts SplitCasterPath(std::string_view path) {
  CasterPathParts parts;
  std::size_t at = path.find('@');
  // The slash is looked for from the first "@" on, so in "u:a/b@host:2101/MNT:gga" the "/" inside
  // the password is skipped.
  std::size_t slash = path.find('/', at == std::string_view::npos ? 0 : at);
  if (slash != std::string_view::npos) {
    std::string_view tail = path.substr(slash + 1);
    std::size_t colon = tail.find(':');
    parts.mountpoint = tail.substr(0, colon);
    if (colon != std::string_view::npos)
      parts.sentence = tail.substr(colon + 1);
    path = path.substr(0, slash);
  }
  std::string_view address = path;
  // Only the text before the mountpoint's slash is searched, so an "@" in the sentence is never
  // taken.
  if (std::size_t last = path.rfind('@'); last != std::string_view::npos) {
    std::string_view credentials = path.substr(0, last);
    address = path.substr(last + 1);
    std::size_t colon = credentials.find(':');
    parts.user = credentials.substr(0, colon);
    if (colon != std::string_view::npos)
      parts.password = credentials.substr(colon + 1);
  }
  // Without a ":" the whole text is the address and the port stays empty.
  std::size_t colon = address.find(':');
  parts.address = address.substr(0, colon);
  if (colon != std::string_view::npos)
    parts.port = address.substr(colon + 1);
  return parts;
}

} // namespace settings
