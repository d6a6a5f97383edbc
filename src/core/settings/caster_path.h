// The caster path: one text that names a caster login, "user:password@address:port/mountpoint:gga".
// Kept in the options dialog, stored in the settings file (without its password) and sent back by
// the source-table browser. Texts are 8-bit in the system code page; nothing is quoted or escaped.
#pragma once

#include <string>
#include <string_view>

namespace settings {

struct CasterPathParts {
  std::string user;
  std::string password;
  std::string address;
  std::string port;
  std::string mountpoint;
  std::string sentence;

  bool operator==(CasterPathParts const &) const = default;
};

// The GGA sentence a rover sends when nothing else was entered.
inline constexpr std::string_view kDefaultSentence =
    "$GPGGA,085924.000,2503.713568,N,12138.745829,E,1,30,0.0,135.712,M,0.000,M,377982.0,*76";

// The caster path used before the settings file holds one: no user ID or password.
std::string defaultCasterPath();

// The six parts joined with all five separators, whatever the parts hold: six empty parts give
// ":@:/:".
std::string ComposeCasterPath(CasterPathParts const &parts);

// The six parts of `path`; parts it does not hold are empty. The mountpoint follows the first "/"
// after the first "@" and the sentence its first ":"; before that "/", the last "@" ends the
// credentials, whose first ":" ends the user ID, and the first ":" after it ends the address. So a
// password may hold "@", ":" and "/", and a sentence ":". Paths of any length are split whole.
CasterPathParts SplitCasterPath(std::string_view path);

} // namespace settings
