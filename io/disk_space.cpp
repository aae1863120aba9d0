/*
 * Finds how much room a volume has and decides whether one more file may go on it. The query asks
 * about the given folder and, as long as the system gives no answer, climbs one level at a time.
 * Its two figures are what leavesFreeSpaceFloor needs to compare the space left after the file
 * with a floor taken from the volume's size.
 */
#include "io/disk_space.h"

#include <string>

#ifdef _WIN32
#include <windows.h>

#include "io/system_path.h"
#else
#include <sys/statvfs.h>
#endif

namespace caloria {

uint64_t freeSpaceFloor(uint64_t volumeBytes) {
    // Dividing first keeps the product within 64 bits for every volume size, and the second term
    // restores what the division dropped: 250 bytes give 2 * 2 + 50 * 2 / 100 = 5.
    const uint64_t share = volumeBytes / 100 * freeSpaceFloorPercent + volumeBytes % 100 * freeSpaceFloorPercent / 100;
    return share < freeSpaceFloorBytes ? share : freeSpaceFloorBytes;
}

bool leavesFreeSpaceFloor(uint64_t freeBytes, uint64_t volumeBytes, uint64_t fileBytes) {
    // The first test protects the unsigned subtraction, which would wrap to a huge number and pass
    // for a file larger than the free space.
    return freeBytes >= fileBytes && freeBytes - fileBytes >= freeSpaceFloor(volumeBytes);
}

namespace {

bool isSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// The folder above dir, empty when there is none.
std::string parentFolder(std::string dir) {
    while (dir.size() > 1 && isSeparator(dir.back())) dir.pop_back();
    size_t at = dir.size();
    while (at > 0 && !isSeparator(dir[at - 1])) --at;
    if (at == 0) return dir == "." ? std::string() : std::string(".");
#ifdef _WIN32
    // "C:\out" goes to "C:\", and "C:\" has nothing above it.
    if (at == 3 && dir[1] == ':') return dir.size() > 3 ? dir.substr(0, 3) : std::string();
#endif
    // The only separator left is the leading one: "/out" goes to "/", and "/" gives the empty
    // string that ends the climb.
    if (at == 1) return dir.size() > 1 ? dir.substr(0, 1) : std::string();
    // "out/run/" loses its last separator, at stops at 4, and "out" is returned; the next call
    // gives ".", then nothing.
    return dir.substr(0, at - 1);
}

bool querySystem(const std::string& dir, uint64_t& freeBytes, uint64_t& volumeBytes) {
#ifdef _WIN32
    ULARGE_INTEGER available, total, totalFree;
    if (!GetDiskFreeSpaceExW(systemPath(dir).c_str(), &available, &total, &totalFree)) return false;
    freeBytes = available.QuadPart;
    volumeBytes = total.QuadPart;
    return true;
#else
    struct statvfs figures {};
    if (statvfs(dir.c_str(), &figures) != 0) return false;
    const uint64_t unit = figures.f_frsize != 0 ? figures.f_frsize : figures.f_bsize;
    freeBytes = static_cast<uint64_t>(figures.f_bavail) * unit;
    volumeBytes = static_cast<uint64_t>(figures.f_blocks) * unit;
    return true;
#endif
}

}  // namespace

bool queryVolumeSpace(const char* folder, uint64_t& freeBytes, uint64_t& volumeBytes) {
    std::string dir = folder != nullptr && *folder != '\0' ? folder : ".";
    // A path has few levels; the bound only guards against a loop.
    for (int level = 0; level < 256 && !dir.empty(); ++level) {
        if (querySystem(dir, freeBytes, volumeBytes)) return true;
        dir = parentFolder(dir);
    }
    // Both figures still hold the caller's values here, since querySystem writes them only when it
    // succeeds.
    return false;
}

}  // namespace caloria
