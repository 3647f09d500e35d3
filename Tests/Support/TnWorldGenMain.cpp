// The build-time generator of the stand-ins' world (Tests/Support/TnWorldData.h): writes its
// files into the folder given, for the stand-in file server to serve.
//   TnWorldGen <folder>

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Tests/Support/TnWorldData.h"

#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    IoInit();
    std::vector<TnWorldFile> files;
    std::string error;
    if (!TnWorldBuild(&files, &error) || !TnWorldFilesWrite(argv[1], files, &error)) {
        fprintf(stderr, "TnWorldGen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
