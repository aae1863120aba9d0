#pragma once
// A surface host whose loop messages go to a console: the desktop's window
// console, the batch runner's (quiet or not), the web page's.
#include <string>

#include "app/console.h"
#include "host/surface_host.h"

namespace caloria {

class ConsoleHost : public SurfaceHost {
public:
    ConsoleHost(const SimulationState& state, Console& console, DrawMode mode = DrawMode::Automatic,
                SurfaceDrawing drawing = SurfaceDrawing::Once)
        : SurfaceHost(state, mode, drawing), console_(console) {}

    void print(const std::string& text) override { console_.print(text); }
    void reportProblem(const std::string& message) override { console_.reportProblem(message); }

protected:
    Console& console_;
};

}  // namespace caloria
