// What the dialog sends to the source-table browser and how it takes the browser's reply.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ntrip {

inline constexpr std::string_view kBrowserProgram = "srctblbrows";
// The reply is a caster path; longer text is cut here.
inline constexpr std::size_t kMaxReplyBytes = 255;

// "srctblbrows <address>:<port>", the fields as they stand.
std::string browserCommandLine(std::string_view address, std::string_view port);
// The same followed by " --position LAT,LON" when `sentence` is a GGA sentence holding a position,
// so that the browser sorts the mountpoints nearest first.
std::string browserCommandLine(std::string_view address, std::string_view port, std::string_view sentence);

// The reply held in `data`: at most `length` and never more than kMaxReplyBytes bytes, ending
// before the first zero byte. Null data gives an empty reply.
std::string boundedReply(char const *data, std::size_t length);

} // namespace ntrip
