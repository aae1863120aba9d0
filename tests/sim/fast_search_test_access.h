#pragma once
// The tests' way into the fast contact search: the knob that makes small
// populations reach the index, and the counters of how searches were served.
#include <cstdint>

#include "sim/contact_search.h"
#include "sim/search/session.h"

namespace caloria {

struct FastSearchTestAccess {
    // A sweep in which no search can walk more than length balls walks the
    // copies of the chains and makes no index; 0 makes every sweep with long
    // enough chains use the index. Applies from the next sweep.
    static void setWalkOnlyLength(FastContactSearch& search, int32_t length) {
        search.session_->walkOnlyLength = length;
    }
    static const fastsearch::SearchCounts& counts(const FastContactSearch& search) { return search.session_->counts; }
};

}  // namespace caloria
