// Opening files by their path as the system names them. Narrow names go
// through the ANSI code page on Windows, where a Chinese title would not
// survive; the path's own (wide) form always does.
#pragma once

#include <cstdio>
#include <filesystem>

namespace velmo {

// std::fopen on the path itself. Returns nullptr and sets errno on failure.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

}  // namespace velmo
