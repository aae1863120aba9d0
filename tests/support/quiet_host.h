#pragma once
// Hosts that draw nothing and ask nothing, for running steps in tests and
// benchmarks.
#include <cstdint>
#include <string>
#include <vector>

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
    uint64_t snapshotFileBytes() const override { return snapshotBytes; }
    // The figure a test gives, in place of the system's.
    VolumeSpace outputVolumeSpace(const char* folder) override {
        volumeFolders.push_back(folder);
        return volume;
    }
    void outputsSwitchedOff(const std::string& consoleLines, const std::string& reasons) override {
        switchedOffLines.push_back(consoleLines);
        switchedOffReasons.push_back(reasons);
    }

    bool snapshotsFail = false;
    int snapshots = 0;
    uint64_t snapshotBytes = 0;
    VolumeSpace volume;  // unknown unless a test sets it
    std::vector<std::string> volumeFolders;
    std::vector<std::string> switchedOffLines;
    std::vector<std::string> switchedOffReasons;
};

// The real surfaces and their drawing, with start-up dialogs that do nothing.
class QuietSurfaceHost : public SurfaceHost {
public:
    using SurfaceHost::SurfaceHost;
    void runStartupDialog(StartupDialog) override {}
};

}  // namespace caloria::test
