#include <string>
#include <vector>

#include "tools/batch/batch.h"
#include "tools/batch/options.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include "io/system_path.h"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // The arguments in UTF-8, as every path of the program: the runtime's
    // argv spells them in the ANSI code page, which loses other scripts.
    std::vector<std::string> arguments;
    std::vector<char*> pointers;
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) arguments.push_back(caloria::utf8Text(wide[i]));
        LocalFree(wide);
        for (std::string& argument : arguments) pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        argc = count;
        argv = pointers.data();
    }
#endif
    caloria::ToolConsole console("caloria-batch");
    caloria::BatchOptions options;
    if (const std::optional<int> exitCode = caloria::parseBatchOptions(argc, argv, options, console)) return *exitCode;
    return caloria::runBatch(options, console);
}
