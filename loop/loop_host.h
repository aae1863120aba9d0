#pragma once
// What the loop needs from the program around it, beyond drawing the balls:
// the repaint and the frame counter, the snapshot file, the start-up dialogs,
// the room on the disk, and where its messages go. The desktop programs and
// the batch runner each provide one; the loop itself never prints, so the
// batch runner's --quiet silences the loop's lines as it does its own.
#include <cstdint>
#include <string>

#include "io/io_result.h"
#include "sim/ball_painter.h"

namespace caloria {

enum class StartupDialog { Logging, PopulationChoice, FixedSize, MixedSize, RandomSize, Parameters };

// The free bytes and the size of a volume, when the system could tell them.
struct VolumeSpace {
    bool known = false;
    uint64_t freeBytes = 0;
    uint64_t volumeBytes = 0;
};

class LoopHost : public BallPainter {
public:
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
    // the step that did it; reasons holds one line for each kind. The lines
    // have gone to print already; the desktop program also tells the user
    // in a message box.
    virtual void outputsSwitchedOff(const std::string& reasons) { (void)reasons; }

    // The loop's messages. print takes console lines, each text with its own
    // line ends; reportProblem takes one line that says what failed, without
    // a line end. The shells and the batch runner hand them to their Console.
    virtual void print(const std::string& text) = 0;
    virtual void reportProblem(const std::string& message) = 0;
};

}  // namespace caloria
