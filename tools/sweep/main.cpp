// caloria-sweep: runs a grid of caloria-batch runs through GNU parallel (or
// writes Slurm job arrays), and collects their statistics.
#include <string>
#include <vector>

#include "tools/sweep/sweep.h"

int main(int argc, char** argv) {
    using namespace caloria::sweep;
    caloria::ToolConsole console("caloria-sweep");
    Command command;
    std::string text;
    switch (parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), command, text)) {
        case Parsed::printed:
            console.print(text);
            return 0;
        case Parsed::usage:
            console.usageError(text, usage());
            return 2;
        case Parsed::go:
            break;
    }
    if (command.kind == Command::Kind::collect) return collect(command.collectFolder, console);
    return runSweep(command.options, argv[0], console);
}
