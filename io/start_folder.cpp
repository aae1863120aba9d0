/*
 * Reads the current folder from the system and anchors the output paths to it. The folder is taken
 * at the moment of the call, so anchorToStartFolder has to run before anything changes the current
 * folder. If it cannot be read, the empty string leaves relative paths as they are.
 */
#include "io/start_folder.h"

#include "io/output_state.h"

#include <vector>

#include "sim/state.h"

#ifdef _WIN32
#include <windows.h>

#include "io/system_path.h"
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace caloria {

std::string currentFolder() {
    std::string folder;
#ifdef _WIN32
    // In UTF-8, as every path of the program.
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return {};
    std::vector<wchar_t> buffer(needed + 1, L'\0');
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    // On success the length excludes the closing zero; a value at or above the buffer's size means
    // the folder's name grew between the two calls.
    if (length == 0 || length >= buffer.size()) return {};
    folder = utf8Text(std::wstring_view(buffer.data(), length));
    // A drive's root such as "C:\" already ends in a separator.
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
#else
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means the buffer is too small, so it doubles from 256; the last try is made with
        // 2 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    folder = buffer.data();
    if (folder.empty()) return {};
    if (folder.back() != '/') folder += '/';
#endif
    return folder;
}

void anchorToStartFolder(OutputState& output) { anchorToFolder(output, currentFolder()); }

}  // namespace caloria
