#pragma once
// Data and probes shared by the hashing tests.

#include <cstddef>
#include <string>
#include <string_view>

// `size` bytes of a fixed pseudo-random pattern: every byte value occurs, nothing repeats soon.
std::string Pattern(std::size_t size);

// The digest text of `data`, computed in one call of the engine.
std::string DigestOf(std::string_view data);

// How many file descriptors (on Windows: handles) the process has open now.
std::size_t OpenDescriptorCount();

// Whether this process still has the file at `path` open. Unlike a count of all descriptors, it
// is not moved by what the widget set opens for itself meanwhile (fonts, event queues).
bool FileIsOpenHere(const std::string& path);
