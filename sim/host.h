#pragma once
// What the simulation needs from the program around it: drawing, the snapshot
// and the start-up dialogs. The desktop program and the batch runner each
// provide one.
#include <cstdint>
#include <cstdio>
#include <string>

namespace caloria {

struct Ball;
struct IoResult;  // io/io_result.h: only the hosts and the loop look inside

enum class StartupDialog { Logging, PopulationChoice, FixedSize, MixedSize, RandomSize, Parameters };

// The free bytes and the size of a volume, when the system could tell them.
struct VolumeSpace {
    bool known = false;
    uint64_t freeBytes = 0;
    uint64_t volumeBytes = 0;
};

class SimulationHost {
public:
    virtual ~SimulationHost() = default;
    // Disc of the ball at its current place, in the given 0x00BBGGRR colour, on
    // the window surface and the back buffer. Colour 0 erases it.
    virtual void drawBall(const Ball& ball, uint32_t color) = 0;
    // Every ball of the step has moved: a host that holds its surfaces across
    // draws lets go of them here.
    virtual void sweepFinished() {}
    // Clears the window surface and draws every ball again.
    virtual void repaintAll() = 0;
    // The frame counter overlay in the window surface's bottom-right corner.
    virtual void drawFrameCounter(int32_t number) = 0;
    // Writes a bitmap of the window surface to path, and says whether it
    // could be written whole.
    virtual IoResult writeSnapshot(const char* path) = 0;
    // Runs one start-up dialog and returns when it is closed; its choices are
    // left in the simulation state.
    virtual void runStartupDialog(StartupDialog dialog) = 0;

    // The size of the file writeSnapshot writes.
    virtual uint64_t snapshotFileBytes() const { return 0; }
    // The room on the volume of folder, where periodic outputs go. A host
    // that writes files asks the system (queryVolumeSpace); unknown room
    // stops no output.
    virtual VolumeSpace outputVolumeSpace(const char*) { return {}; }
    // Periodic outputs were switched off for want of disk space, once for
    // the step that did it. consoleLines holds, for each kind, the console
    // line of its key and the line that says why; reasons the lines that say
    // why alone. The desktop program also tells the user in a message box.
    virtual void outputsSwitchedOff(const std::string& consoleLines, const std::string& reasons) {
        (void)reasons;
        std::fputs(consoleLines.c_str(), stdout);
        std::fflush(stdout);
    }
};

}  // namespace caloria
