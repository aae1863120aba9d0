#include "tools/batch/batch.h"
#include "tools/batch/options.h"

int main(int argc, char** argv) {
    caloria::BatchOptions options;
    if (const std::optional<int> exitCode = caloria::parseBatchOptions(argc, argv, options)) return *exitCode;
    return caloria::runBatch(options);
}
