#pragma once
// The command line of caloria-batch.
#include <optional>

#include "tools/batch/batch.h"
#include "tools/console/tool_console.h"

namespace caloria {

// The groups of --help, by purpose; every option belongs to one of them.
namespace option_group {
inline constexpr const char* population = "Population";
inline constexpr const char* run = "Run";
inline constexpr const char* outputs = "Outputs";
inline constexpr const char* statistics = "Statistics";
inline constexpr const char* physics = "Physics";
inline constexpr const char* drawing = "Drawing/Comparison";
}  // namespace option_group

// Reads the command line into options. Returns nothing when the run should
// go ahead; otherwise the exit code to end with at once, having printed on
// console what was asked: the help or the version (0), or a usage error
// with the usage (2).
std::optional<int> parseBatchOptions(int argc, char** argv, BatchOptions& options, ToolConsole& console);

// The short usage that follows a usage error's message.
const char* batchUsage();

}  // namespace caloria
