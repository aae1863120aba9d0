#pragma once
// Hosts that draw nothing and ask nothing, for running steps in tests and
// benchmarks.
#include <cstdint>
#include <string>

#include "io/io_result.h"
#include "sim/host.h"
#include "render/surface_host.h"

namespace caloria::test {

// No surfaces at all. Snapshots are only counted, and fail with a message
// when snapshotsFail is set, as on a full disk.
class QuietHost : public SimulationHost {
public:
    void drawBall(const Ball&, uint32_t) override {}
    void repaintAll() override {}
    void drawFrameCounter(int32_t) override {}
    IoResult writeSnapshot(const char* path) override {
        ++snapshots;
        return snapshotsFail ? IoResult::failure(std::string("cannot write snapshot ") + path + ": disk full")
                             : IoResult::success();
    }
    void runStartupDialog(StartupDialog) override {}

    bool snapshotsFail = false;
    int snapshots = 0;
};

// The real surfaces and their drawing, with start-up dialogs that do nothing.
class QuietSurfaceHost : public SurfaceHost {
public:
    using SurfaceHost::SurfaceHost;
    void runStartupDialog(StartupDialog) override {}
};

}  // namespace caloria::test
