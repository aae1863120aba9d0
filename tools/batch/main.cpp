#include <cstdio>
#include <string>

#include "tools/batch/batch.h"

int main(int argc, char** argv) {
    caloria::BatchOptions options;
    std::string error;
    if (!caloria::parseBatchOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "caloria-batch: %s\n%s", error.c_str(), caloria::batchUsage());
        return 2;
    }
    return caloria::runBatch(options);
}
