#include "sim/large_pages.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace caloria {

void* allocateLarge(size_t bytes) {
    void* p = ::operator new(bytes, std::align_val_t{largePage});
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: where the kernel keeps no large pages for those who ask,
    // the block stays in small ones.
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
}

// The unsized form: compilers that do not declare sized deallocation (Clang
// without -fsized-deallocation) still build this.
void freeLarge(void* p, size_t) { ::operator delete(p, std::align_val_t{largePage}); }

}  // namespace caloria
