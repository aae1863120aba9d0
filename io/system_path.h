#pragma once
// Paths are UTF-8 text everywhere in the program. On Windows the files are
// opened through the system's wide (UTF-16) functions, so that a folder named
// in any script ("Данные") works, and a path longer than the old MAX_PATH is
// handed over in the form the system accepts at any length. Elsewhere these
// are the plain C and POSIX functions.
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <string_view>
#endif

namespace caloria {

// fopen of a UTF-8 path; errno says why when it returns null.
std::FILE* openFile(const char* path, const char* mode);

// Removes the file at path; false when there was none or it could not be.
bool removeFile(const std::string& path);

// Creates folder and every missing folder above it. Returns 0, or the errno
// of the first that could not be made.
int createFolders(const std::string& folder);

enum class PathKind { Missing, RegularFile, Folder, Other };
// What is at path (a link is followed); Missing also when it cannot be told.
PathKind pathKind(const std::string& path);

#ifdef _WIN32
// The UTF-16 text of UTF-8 text (invalid bytes become U+FFFD), and back.
std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);
// The name the wide file functions are given for a UTF-8 path: the path
// itself, or, once it is as long as MAX_PATH, its full form with the "\\?\"
// prefix (and backslashes only), which the system takes at any length.
std::wstring systemPath(const std::string& path);
// The errno nearest to a Windows error code.
int errnoOfSystemError(unsigned long error);
#endif

}  // namespace caloria
