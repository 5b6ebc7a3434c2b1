// Opening and reading files by their path as the system names them. Narrow
// names go through the ANSI code page on Windows, where a Chinese title would
// not survive; the path's own (wide) form always does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace velmo {

// std::fopen on the path itself. Returns nullptr and sets errno on failure.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

// A new file for writing ("wb"), created only if nothing stands at `path`:
// otherwise nullptr with errno EEXIST. Returns nullptr and sets errno on
// other failures too.
std::FILE* create_new_file(const std::filesystem::path& path);

// Writes what the system holds of the file out to the disk. False on failure.
bool flush_to_disk(std::FILE* file);

// A read-only descriptor of its own for `path`, not handed to child
// processes; -1 with errno set on failure. While it is open, others may go
// on writing the file and may rename or remove it, on Windows as elsewhere.
int open_for_reading(const std::filesystem::path& path);

// Reads up to `size` bytes at `offset` of a descriptor from
// open_for_reading, whatever its position. The count read (0 at the end),
// or -1 with errno set.
std::ptrdiff_t read_at(int descriptor, void* buffer, std::size_t size, std::uint64_t offset);

// A write-only descriptor of its own for an existing file, not handed to
// child processes, that leaves its length and contents as they are; -1 with
// errno set on failure. Others may go on reading, writing and renaming it.
int open_for_writing(const std::filesystem::path& path);

// Writes all `size` bytes at `offset` of a descriptor from open_for_writing,
// whatever its position. False with errno set on failure.
bool write_at(int descriptor, const void* data, std::size_t size, std::uint64_t offset);

// Cuts a descriptor from open_for_writing to `length` bytes. False with
// errno set on failure.
bool set_length(int descriptor, std::uint64_t length);

// Whether `a` and `b` are regular files (or links to them) of the same bytes.
// False when either cannot be read.
bool same_bytes(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace velmo
