// caloria-sweep: runs a grid of caloria-batch runs through GNU parallel (or
// writes a Slurm job array), and collects their statistics.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/sweep/sweep.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments[0] == "collect") {
        if (arguments.size() != 2) {
            std::fprintf(stderr, "%s", caloria::sweep::usage());
            return 2;
        }
        return caloria::sweep::collect(arguments[1]);
    }
    if (!arguments.empty() && arguments[0] == "run") arguments.erase(arguments.begin());
    caloria::sweep::SweepOptions options;
    std::string error;
    if (!caloria::sweep::parseSweepOptions(arguments, options, error)) {
        std::fprintf(stderr, "caloria-sweep: %s\n%s", error.c_str(), caloria::sweep::usage());
        return 2;
    }
    return caloria::sweep::runSweep(options, argv[0]);
}
