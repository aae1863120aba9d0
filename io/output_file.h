#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "io/io_result.h"

namespace caloria {

// fopen that first creates the missing folders of path when the plain open
// fails for want of them. Returns null when the file still cannot be opened.
std::FILE* openOutputFile(const char* path, const char* mode);

// The failure of an output file of the given kind ("frame log") at path,
// with the reason errno gives.
IoResult outputFailure(const char* kind, const char* path, int error);

// The failure of an output file whose name, path, is longer than the longest
// name the writer composes (its buffer, made once, holds longest characters).
IoResult outputNameTooLong(const char* kind, const std::string& path, size_t longest);

// Closes a file opened by openOutputFile. When the writes did not all succeed
// (written false, with writeError the errno of the first that failed) or the
// close fails, the file is removed: a reader must never find half a file.
IoResult closeOutputFile(std::FILE* file, const char* kind, const char* path, bool written, int writeError);

// A whole text file (line ends as the platform writes text) through the
// functions above: written whole, or not left at all.
IoResult writeTextFile(const char* kind, const char* path, std::string_view text);

}  // namespace caloria
