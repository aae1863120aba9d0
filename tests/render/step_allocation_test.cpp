// A step allocates nothing once the run is under way: every allocation of this
// test program is counted, and steps with drawing, a repaint and the bins must
// leave the count where it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "loop/run_state.h"
#include "sim/contact_search.h"
#include "loop/loop.h"
#include "sim/population.h"
#include "sim/bins.h"
#include "sim/random.h"
#include "sim/state.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/quiet_host.h"
#include "host/surface_host.h"

namespace caloria {
namespace {

TEST(StepAllocation, StepsWithDrawingAllocateNothing) {
    for (PopulationType type : {PopulationType::Mixed, PopulationType::Random}) {
        auto state = std::make_unique<RunState>();
        applyPopulationDefaults(*state, type);
        state->smallCount = 1500;
        state->mediumCount = 300;
        state->ballCount = 1500;
        binSizeForRadius(*state, type == PopulationType::Mixed ? state->largeRadius : state->ballRadius);
        seedRandom(*state, 11);
        buildPopulation(*state);
        test::QuietSurfaceHost host(*state);
        FastContactSearch search;
        // Disc shapes are worked out once per size and kept: see every size a
        // ball of these radii can take before counting.
        Surface scratch(64, 64);
        for (int w = 1; w <= 40; ++w)
            for (int h = 1; h <= 40; ++h) Surface::Lock(scratch).drawDisc(0, 0, w, h, 0x123456);
        for (int i = 0; i < 5; ++i) runStep(*state, host, search);

        const long long before = test::allocationCount();
        for (int i = 0; i < 30; ++i) {
            if (i == 7) state->repaintRequest = 0;
            // Drawing on both surfaces after the repaint, on one again after
            // the paint.
            if (i == 15) host.paintWindow();
            runStep(*state, host, search);
        }
        EXPECT_EQ(test::allocationCount() - before, 0) << "population type " << static_cast<int>(type);
    }
}

}  // namespace
}  // namespace caloria
