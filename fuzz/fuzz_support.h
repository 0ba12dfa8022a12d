#pragma once

// What every fuzz target shares: its input cut into files, a fresh working directory per input,
// and the checks made after each run beyond the sanitizers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fuzz {

// The fuzzer's bytes are cut at every occurrence of this marker; the pieces, in order, are the
// files (or the options) a target needs. A missing piece counts as empty.
constexpr char kSeparator[] = "--8<";

std::vector<std::string> splitInput(const uint8_t *data, size_t size);

// Little-endian integers from the start of an options piece; missing bytes count as 0.
uint32_t optionU32(const std::string &options, size_t at, size_t width);

// Makes the process's working directory a fresh folder, once per process, nested two levels
// below a private base folder so that a name climbing out of it ("../x", "../../x") lands
// where the checks look. Needs no Qt.
void setUp();

// Empties the working directory; called before each input.
void resetWorkDir();

// Writes a file below the working directory, making its folders.
void writeFile(const std::string &path, const std::string &bytes);
std::string readFile(const std::string &path);
bool exists(const std::string &path);

// The bytes this process has handed to write() so far (from /proc/self/io), or -1 when the
// system does not tell. Deltas bound what a tool wrote, files removed afterwards included.
int64_t bytesWrittenSoFar();

// Fails the run (abort, so that libFuzzer keeps the input) with a message.
[[noreturn]] void fail(const std::string &what);
inline void check(bool ok, const std::string &what)
{
    if (!ok)
        fail(what);
}

// Every file and folder below the working directory, as relative paths with '/', folders
// ending in '/'. Also fails when anything appeared beside the working directory or its parent.
std::vector<std::string> listWorkDir();

// Fails unless every entry of listWorkDir() is accepted by `allowed`.
void checkOnlyExpected(const std::function<bool(const std::string &)> &allowed, const char *target);

// Runs `tool` and fails when it handed more than `bound` bytes to write().
void checkWriteBound(const std::function<void()> &tool, int64_t bound, const char *target);

// A decimal number followed by `suffix`, as the sound tools number their files.
bool isNumberedName(const std::string &name, const std::string &suffix);

// The non-empty slots of an SSCF archive's table (start and end at 60 and 64), at most 256:
// each gives one entry, one file at most.
int64_t sscfEntryCount(const std::string &archive);

} // namespace fuzz
