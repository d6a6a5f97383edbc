// How the options dialog's values sit in the settings file's "ntrip" section: key names, the
// defaults of a first run, and values written so that they read back as they were.
#pragma once

#include <string>
#include <string_view>

namespace ntrip::settings {

inline constexpr char const *kSection = "ntrip";

// "hosthist0" to "hosthist9" and "mntphist0" to "mntphist9".
std::string hostHistoryKey(int index);
std::string mountpointHistoryKey(int index);

inline constexpr char const *kDefaultPosition1 = "25.06186550";
inline constexpr char const *kDefaultPosition2 = "121.64574778";
inline constexpr char const *kDefaultPosition3 = "136.969";
inline constexpr long kDefaultOutMode = 0;   // "http"
inline constexpr long kDefaultFailStart = 1; // "20"
inline constexpr long kDefaultFixrate = 0;   // "1"
inline constexpr long kDefaultPosType = 1;   // "Lat/Lon/Height (deg/m)"

// `value` as it is written after the equals sign: unchanged, except that a value the reader would
// change (blanks at either end, or a pair of equal quotes around it) is put in double quotes, which
// the reader takes off again.
std::string storedValue(std::string_view value);

} // namespace ntrip::settings
