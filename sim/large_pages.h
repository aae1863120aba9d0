#pragma once
// Large blocks of memory in pages of 2 MB. A sweep of many balls reads its
// balls and its search's buffers all over at random, and with pages of 4 KB
// nearly every such read would also miss the processor's cache of page
// addresses. So a large block is aligned to 2 MB and asked of the kernel in
// such pages where it offers them (Linux); elsewhere it is simply aligned.
#include <cstddef>

namespace caloria {

constexpr size_t largePage = size_t{2} << 20;

// Uninitialised; throws std::bad_alloc when there is no room.
void* allocateLarge(size_t bytes);
void freeLarge(void* p, size_t bytes);

}  // namespace caloria
