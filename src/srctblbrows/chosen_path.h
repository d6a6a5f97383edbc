// The choice the browser hands back: a caster path without a sentence.
#pragma once

#include <string>

namespace srctbl {

struct ChosenPath {
  std::string path;    // "user:password@address:port/mountpoint:"
  std::string problem; // why it cannot be handed back; empty when it can
};

// The caster path for the chosen mountpoint. It can be handed back only when Rovanta reads it back
// into the same user ID, address, port and mountpoint, and when it fits the reply's 255 bytes.
ChosenPath chosenPath(std::string const &user, std::string const &password, std::string const &address,
                      std::string const &port, std::string const &mountpoint);

} // namespace srctbl
