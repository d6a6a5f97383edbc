/*
 * Builds the caster path for a chosen mountpoint and rejects it when splitting it back changes the
 * user ID, address, port or mountpoint, or when it is longer than ntrip::kMaxReplyBytes.
 */
#include "chosen_path.h"

#include "core/settings/caster_path.h"
#include "ntrip/browser_reply.h"

namespace srctbl {

ChosenPath chosenPath(std::string const &user, std::string const &password, std::string const &address,
                      std::string const &port, std::string const &mountpoint) {
  settings::CasterPathParts parts{user, password, address, port, mountpoint, ""};
  ChosenPath chosen{settings::ComposeCasterPath(parts), {}};
  settings::CasterPathParts back = settings::SplitCasterPath(chosen.path);
  back.password = password; // the dialog ignores the password, so only the other parts must survive
  // The round trip is checked first; the length is checked only for a path that survives it.
  if (back != parts)
    chosen.problem = "a \":\", \"@\" or \"/\" in the user ID, password or mountpoint would not reach Rovanta as it is";
  else if (chosen.path.size() > ntrip::kMaxReplyBytes)
    chosen.problem = "the choice is " + std::to_string(chosen.path.size()) + " bytes long; Rovanta takes at most " +
                     std::to_string(ntrip::kMaxReplyBytes);
  return chosen;
}

} // namespace srctbl
