#pragma once
// Room on the disk for the periodic output files. A run with snapshots on
// writes 2.5 MB every tenth frame, hundreds of megabytes a minute; left alone
// it fills the disk, and then the next save of the state file fails.
#include <cstdint>

namespace caloria {

// The free space a periodic output file must leave on its volume: 1 GiB, or
// 2 % of the volume when that is less (a small volume keeps a share of its
// own, and a large one need not keep gigabytes).
constexpr uint64_t freeSpaceFloorBytes = uint64_t{1} << 30;
constexpr uint64_t freeSpaceFloorPercent = 2;
uint64_t freeSpaceFloor(uint64_t volumeBytes);

// Whether a file of fileBytes leaves at least the floor free.
bool leavesFreeSpaceFloor(uint64_t freeBytes, uint64_t volumeBytes, uint64_t fileBytes);

// The bytes free to this program and the size of the volume that holds
// folder, or of the nearest folder above it that exists (the output folder is
// made at the first file); an empty folder is the current one. False when the
// system cannot tell.
bool queryVolumeSpace(const char* folder, uint64_t& freeBytes, uint64_t& volumeBytes);

}  // namespace caloria
