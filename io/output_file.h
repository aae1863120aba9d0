#pragma once
#include <cstdio>

namespace caloria {

// fopen that first creates the missing folders of path when the plain open
// fails for want of them. Returns null when the file still cannot be opened.
std::FILE* openOutputFile(const char* path, const char* mode);

}  // namespace caloria
