// Writes the resource script of the dialogs, the menu and the accelerators to
// the file named on the command line. Run by the build.
#include <cstdio>
#include <string>

#include "ui/win32/resource_script.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-resource-script OUTPUT\n");
        return 2;
    }
    const std::string script = caloria::win32::resourceScript();
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(script.data(), 1, script.size(), file) == script.size();
    if (std::fclose(file) != 0 || !ok) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
