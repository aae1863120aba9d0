#pragma once
// Hosts that draw nothing and ask nothing, for running steps in tests and
// benchmarks.
#include <cstdint>
#include <string>
#include <vector>

#include "io/io_result.h"
#include "loop/loop_host.h"
#include "host/surface_host.h"

namespace caloria::test {

// The loop's messages, kept for a test to look at instead of printed.
struct KeptMessages {
    std::string printed;
    std::vector<std::string> problems;
};

// No surfaces at all. Snapshots are only counted, and fail with a message
// when snapshotsFail is set, as on a full disk.
class QuietHost : public LoopHost, public KeptMessages {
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
    void outputsSwitchedOff(const std::string& reasons) override { switchedOffReasons.push_back(reasons); }
    void print(const std::string& text) override { printed += text; }
    void reportProblem(const std::string& message) override { problems.push_back(message); }

    bool snapshotsFail = false;
    int snapshots = 0;
    uint64_t snapshotBytes = 0;
    VolumeSpace volume;  // unknown unless a test sets it
    std::vector<std::string> volumeFolders;
    std::vector<std::string> switchedOffReasons;
};

// The real surfaces and their drawing, with start-up dialogs that do nothing.
class QuietSurfaceHost : public SurfaceHost, public KeptMessages {
public:
    using SurfaceHost::SurfaceHost;
    void runStartupDialog(StartupDialog) override {}
    void print(const std::string& text) override { printed += text; }
    void reportProblem(const std::string& message) override { problems.push_back(message); }
};

}  // namespace caloria::test
