#pragma once
// What the tests' stand-ins for the read-ahead's read (platform::ReadAheadOptions::read) do with
// the descriptor they are given: plain calls of the system (POSIX) or of the C library
// (Windows), and nothing that allocates, so that they are safe in the reader process that POSIX
// forks.

#include <cstddef>

// Reads like read(2): bytes read, 0 at the end, or -1 with errno set.
long ReadDescriptor(int descriptor, void* buffer, std::size_t size);

// The descriptor's position in its file, or -1.
long DescriptorPosition(int descriptor);

// Makes the file at `path` `size` bytes long: cut there, or grown with the bytes of `pattern`
// from the old end on (`pattern` holds `size` bytes at least). False when that fails.
bool ChangeFileSize(const char* path, long size, const char* pattern);
