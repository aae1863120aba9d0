#pragma once
// Where the model's moves are drawn. It is all the model asks of the program
// around it: a ball is erased and drawn again as it moves, and a host that
// holds its surfaces across draws is told when the balls of a step are done.
// Files, dialogs and the console belong to the loop's host (loop/loop_host.h),
// so the model knows nothing of them.
#include <cstdint>

namespace caloria {

struct Ball;

class BallPainter {
public:
    virtual ~BallPainter() = default;
    // Disc of the ball at its current place, in the given 0x00BBGGRR colour, on
    // the window surface and the back buffer. Colour 0 erases it.
    virtual void drawBall(const Ball& ball, uint32_t color) = 0;
    // Every ball of the step has moved: a painter that holds its surfaces
    // across draws lets go of them here.
    virtual void sweepFinished() {}
};

}  // namespace caloria
