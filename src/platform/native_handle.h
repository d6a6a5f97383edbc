// The operating system's handle for a pipe end or a process.
#pragma once

namespace platform {

#ifdef _WIN32
using NativeHandle = void *; // HANDLE
inline NativeHandle const kNoHandle = nullptr;
#else
using NativeHandle = int; // file descriptor
inline constexpr NativeHandle kNoHandle = -1;
#endif

} // namespace platform
