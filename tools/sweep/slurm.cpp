// The Slurm job arrays of a sweep: one script per array, each task one line
// of the command file.
#include <filesystem>

#include "tools/sweep/sweep.h"

namespace caloria::sweep {

namespace fs = std::filesystem;

std::string sbatchPath(const std::string& folder, const std::string& pattern) {
    // sbatch reads a directive's value as a word in single or double quotes,
    // where a backslash takes the next character as it is. The value is
    // then a file name pattern, where %% is a percent sign.
    std::string out = "\"";
    for (const char c : (fs::path(folder) / "x").string()) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
        if (c == '%') out += '%';
    }
    out.pop_back();  // the x, there for the separator
    for (const char c : pattern) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::vector<SlurmArray> slurmArrays(const SweepOptions& options, size_t runs) {
    const size_t limit = static_cast<size_t>(options.arrayLimit);
    if (runs <= limit) return {SlurmArray{"sweep.slurm", 0, runs}};
    std::vector<SlurmArray> arrays;
    for (size_t first = 0; first < runs; first += limit) {
        arrays.push_back(SlurmArray{"sweep-" + std::to_string(arrays.size() + 1) + ".slurm", first,
                                    std::min(limit, runs - first)});
    }
    return arrays;
}

std::string slurmScript(const SweepOptions& options, const std::string& commandsFile, const std::string& folder,
                        const SlurmArray& array, size_t runs) {
    std::string s = "#!/bin/bash\n";
    s += "# Task i of this job array runs line " + std::to_string(array.first) + " + i of the sweep's command file (" +
         std::to_string(runs) + " runs in all).\n";
    s += "# Submit with sbatch from any folder; then: caloria-sweep collect " + shellQuote(folder) + "\n";
    s += "#SBATCH --job-name=caloria-sweep\n";
    s += "#SBATCH --array=1-" + std::to_string(array.size);
    if (options.throttle) s += "%" + std::to_string(*options.throttle);
    s += "\n#SBATCH --ntasks=1\n";
    s += "#SBATCH --cpus-per-task=" + std::to_string(options.cpusPerTask()) + "\n";
    // Both are checked when read (letters, digits and a few signs only).
    if (!options.timeLimit.empty()) s += "#SBATCH --time=" + options.timeLimit + "\n";
    if (!options.partition.empty()) s += "#SBATCH --partition=" + options.partition + "\n";
    s += "#SBATCH --output=" + sbatchPath(folder, "slurm-%A_%a.log") + "\n";
    s += "set -eu\n";
    s += "first=" + std::to_string(array.first) + "\n";
    s += "size=" + std::to_string(array.size) + "\n";
    s += "task=${SLURM_ARRAY_TASK_ID:-}\n";
    s += "case $task in\n"
         "  '' | *[!0-9]*) echo \"caloria-sweep: not a task of a job array (SLURM_ARRAY_TASK_ID='$task')\" >&2; exit 1 ;;\n"
         "esac\n";
    s += "if [ \"$task\" -lt 1 ] || [ \"$task\" -gt \"$size\" ]; then\n"
         "  echo \"caloria-sweep: task $task is outside this array of $size runs\" >&2\n"
         "  exit 1\n"
         "fi\n";
    s += "line=$(sed -n \"$((first + task))p\" " + shellQuote(commandsFile) + ")\n";
    s += "if [ -z \"$line\" ]; then\n"
         "  echo \"caloria-sweep: the command file has no line $((first + task))\" >&2\n"
         "  exit 1\n"
         "fi\n";
    s += "echo \"caloria-sweep: run $((first + task)) of " + std::to_string(runs) + "\"\n";
    s += "exec /bin/sh -c \"$line\"\n";
    return s;
}

}  // namespace caloria::sweep
