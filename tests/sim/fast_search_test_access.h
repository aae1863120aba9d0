#pragma once
// The tests' way into the fast contact search: the knob that makes small
// populations reach the index, and the counters of how searches were served.
#include <cstdint>

#include "sim/contact_search.h"
#include "sim/search/session.h"

namespace caloria {

struct FastSearchTestAccess {
    // Every sweep with long enough chains uses the index, however few
    // searches it serves. Applies from the next sweep.
    static void indexEverySweep(FastContactSearch& search) {
        search.session_->walkOnlyLength = 0;
        search.session_->walkExcessPerBall = -1;
    }
    // Walks over the chain copies test two positions at a time, as on a
    // machine without AVX2.
    static void pairedTests(FastContactSearch& search) { search.session_->wideTests = false; }
    // Searches ask ahead for what later searches read, as they do with a few
    // hundred thousand balls.
    static void askAheadAtAnySize(FastContactSearch& search) { search.session_->askAheadFrom = 0; }
    static const fastsearch::SearchCounts& counts(const FastContactSearch& search) { return search.session_->counts; }
    // The neighbour lists keep the narrowest skin, and pause when they last
    // too few steps.
    static void keepSkinNarrow(FastContactSearch& search) { search.session_->lists.widestSkinScale = 1.0; }
    static int64_t skinWidenings(const FastContactSearch& search) { return search.session_->lists.widenings; }
};

}  // namespace caloria
