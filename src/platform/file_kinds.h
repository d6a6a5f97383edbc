// How the system tells what a file is from its name.
#pragma once

namespace platform {

#ifdef _WIN32
// Programs carry an extension (".exe", ".bat"), and "*.*" matches every file.
inline constexpr bool kProgramsByExtension = true;
#else
// Programs are files with the execute permission, often without a dot in their name, which "*.*"
// would leave out.
inline constexpr bool kProgramsByExtension = false;
#endif

} // namespace platform
