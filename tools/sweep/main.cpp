// caloria-sweep: runs a grid of caloria-batch runs through GNU parallel (or
// writes Slurm job arrays), and collects their statistics.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/sweep/sweep.h"

int main(int argc, char** argv) {
    using namespace caloria::sweep;
    Command command;
    std::string text;
    switch (parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), command, text)) {
        case Parsed::printed:
            std::fputs(text.c_str(), stdout);
            return 0;
        case Parsed::usage:
            std::fprintf(stderr, "caloria-sweep: %s\n%s", text.c_str(), usage());
            return 2;
        case Parsed::go:
            break;
    }
    if (command.kind == Command::Kind::collect) return collect(command.collectFolder);
    return runSweep(command.options, argv[0]);
}
