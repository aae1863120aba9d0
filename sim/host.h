#pragma once
// What the simulation needs from the program around it: drawing, the snapshot
// and the start-up dialogs. The desktop program and the batch runner each
// provide one.
#include <cstdint>

namespace caloria {

struct Ball;
struct IoResult;  // io/io_result.h: only the hosts and the loop look inside

enum class StartupDialog { Logging, PopulationChoice, FixedSize, MixedSize, RandomSize, Parameters };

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
};

}  // namespace caloria
