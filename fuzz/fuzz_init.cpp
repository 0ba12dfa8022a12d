#include "fuzz_support.h"

#include <QCoreApplication>

// One Qt application object for the whole process, for the QFile and QDir calls of the tools,
// and the working directory every input runs in.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    fuzz::setUp();
    return 0;
}

// A small quarantine keeps freed memory warm: with the default of 256 MiB every allocation
// touches fresh pages, and the file work of an input costs ten times as much. Heap blocks are
// not filled on allocation, for the same reason.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16:max_malloc_fill_size=0";
}
