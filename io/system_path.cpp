/*
 * Opens, removes and classifies files and creates folders, with one set of functions for Windows
 * and another for other systems. On Windows every path goes through systemPath just before the
 * system call, which widens it with wideText and adds the long-name prefix where needed. There
 * createFolders relies on pathKind to tell a folder already in place from a real failure, and on
 * errnoOfSystemError to report the latter. No state is kept between calls.
 */
#include "io/system_path.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#else
#include <filesystem>
#include <system_error>
#endif

namespace caloria {

#ifdef _WIN32

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// CreateDirectoryW takes at most MAX_PATH - 12 characters without the
// prefix (room for an 8.3 name inside); the other functions MAX_PATH. From
// the smaller on, every name goes with the prefix.
constexpr size_t longestPlainName = MAX_PATH - 12;

}  // namespace

std::wstring wideText(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // The first call only measures, the second fills. With the size given explicitly no terminator
    // is counted, so six Cyrillic letters, 12 bytes of UTF-8, give a length of 6.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string utf8Text(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

std::wstring systemPath(const std::string& path) {
    std::wstring wide = wideText(path);
    // A name of 247 units goes out as it is, one of 248 gets the prefix. A name that already
    // carries the prefix must not get it twice.
    if (wide.size() < longestPlainName || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    // The prefix turns off the system's own clean-up of the name, so the
    // full form is made first: absolute, backslashes only, no "." or "..".
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return wide;
    // needed counts the terminating null, while the second call returns the length without it; the
    // resize below drops the spare character. A length of needed or more means the text did not
    // fit.
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return wide;
    full.resize(length);
    // A share loses its two leading backslashes to the UNC form; a drive path such as C:\data just
    // gets the prefix in front.
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
    return L"\\\\?\\" + full;
}

int errnoOfSystemError(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            return EINVAL;
        default:
            return EIO;
    }
}

std::FILE* openFile(const char* path, const char* mode) {
    const std::wstring name = systemPath(path);
    const std::wstring wideMode = wideText(mode);
    return _wfopen(name.c_str(), wideMode.c_str());
}

bool removeFile(const std::string& path) { return DeleteFileW(systemPath(path).c_str()) != 0; }

PathKind pathKind(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    // Tested before the device bit, so a name with both attributes counts as a folder.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::Folder;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return PathKind::Other;
    return PathKind::RegularFile;
}

int createFolders(const std::string& folder) {
    std::string name = folder;
    while (name.size() > 1 && isSeparator(name.back())) name.pop_back();
    if (name.empty() || (name.size() == 2 && name[1] == ':')) return 0;  // the current folder, a drive
    auto made = [&]() -> int {
        if (CreateDirectoryW(systemPath(name).c_str(), nullptr)) return 0;
        // Read before pathKind, whose own system call could overwrite the last error.
        const DWORD error = GetLastError();
        if (pathKind(name) == PathKind::Folder) return 0;  // there already, or a drive's root
        return error == ERROR_ALREADY_EXISTS ? EEXIST : errnoOfSystemError(error);
    };
    const int first = made();
    if (first != ENOENT) return first;
    // Its parent is missing: made first, then this one again.
    const size_t at = name.find_last_of("\\/");
    if (at == std::string::npos || at == 0) return first;
    // Each level drops the last name, so the recursion ends: for a\b\c with only a present, a\b is
    // made first, then a\b\c. A failure above is returned without a second try.
    const int above = createFolders(name.substr(0, at));
    return above != 0 ? above : made();
}

#else

std::FILE* openFile(const char* path, const char* mode) { return std::fopen(path, mode); }

bool removeFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::remove(path, error);
}

PathKind pathKind(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // A link whose target is gone ends here too, since status follows links.
    if (error || !std::filesystem::exists(status)) return PathKind::Missing;
    if (std::filesystem::is_directory(status)) return PathKind::Folder;
    if (std::filesystem::is_regular_file(status)) return PathKind::RegularFile;
    return PathKind::Other;
}

int createFolders(const std::string& folder) {
    if (folder.empty()) return 0;
    std::error_code error;
    // The returned bool is false for a folder that already exists, so only error decides the
    // outcome.
    std::filesystem::create_directories(folder, error);
    return error ? error.value() : 0;
}

#endif

}  // namespace caloria
