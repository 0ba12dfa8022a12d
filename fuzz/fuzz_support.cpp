/*
 * Gives the fuzz targets a private scratch folder nested as base/up/work, cuts each input into
 * pieces, and runs the checks made after a tool runs. setUp must run once before anything else,
 * since every other call uses the shared base, up and work paths it fills in; resetWorkDir then
 * empties work before each input. listWorkDir fails on anything beside work or up and on any
 * symbolic link, and checkWriteBound compares the process's written-byte count from /proc/self/io
 * before and after a tool.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

// Empty until setUp runs, which uses an empty work to tell whether it already ran.
fs::path base; // private folder: base/up/work is the working directory
fs::path up;
fs::path work;

// No single file a tool writes for our small inputs comes near this; a runaway copy stops
// here instead of filling the disk (or the memory, on tmpfs), and the write bound reports it.
constexpr rlim_t kFileSizeLimit = rlim_t(256) << 20;

// Runs at exit with the process still inside base, so it first moves to base's parent; errors are
// ignored because nothing can report them then.
void removeBase()
{
    std::error_code ignored;
    fs::current_path(base.parent_path(), ignored);
    fs::remove_all(base, ignored);
}

// FUZZ_TMPDIR wins when set, then a writable /dev/shm, then the system temporary folder.
fs::path scratchRoot()
{
    if (const char *dir = std::getenv("FUZZ_TMPDIR"))
        return dir;
    // tmpfs keeps the per-input file work cheap.
    if (::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return fs::temp_directory_path();
}

} // namespace

// The result always holds at least one piece, so pieces[0] is always valid: empty input gives one
// empty piece, and "a--8<b--8<" gives "a", "b" and "".
std::vector<std::string> splitInput(const uint8_t *data, size_t size)
{
    const std::string all(reinterpret_cast<const char *>(data), size);
    const std::string separator(kSeparator);
    std::vector<std::string> pieces;
    size_t from = 0;
    for (;;) {
        const size_t at = all.find(separator, from);
        if (at == std::string::npos) {
            pieces.push_back(all.substr(from));
            return pieces;
        }
        pieces.push_back(all.substr(from, at - from));
        from = at + separator.size();
    }
}

// Reads up to `width` bytes, lowest first: for options "\x01\x02", at 0 and width 4, the result is
// 0x0201, the two missing bytes counting as zero.
uint32_t optionU32(const std::string &options, size_t at, size_t width)
{
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        if (at + i < options.size())
            value |= uint32_t(uint8_t(options[at + i])) << (8 * i);
    }
    return value;
}

void setUp()
{
    if (!work.empty())
        return;
    std::string pattern = (scratchRoot() / "corvale-fuzz-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so pattern then names the folder it made.
    check(::mkdtemp(pattern.data()) != nullptr, "cannot make the scratch folder " + pattern);
    base = pattern;
    up = base / "up";
    work = up / "work";
    fs::create_directories(work);
    fs::current_path(work);
    std::atexit(removeBase);

    struct rlimit limit;
    // The soft limit is lowered only when the hard limit allows 256 MiB; otherwise both limits
    // stay as they were.
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_max >= kFileSizeLimit) {
        limit.rlim_cur = kFileSizeLimit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Past the limit a write fails with EFBIG instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

void resetWorkDir()
{
    fs::current_path(work);
    // remove_all has no error_code here, so an entry that still cannot be removed throws.
    for (const fs::directory_entry &entry : fs::directory_iterator(work)) {
        std::error_code ignored;
        // A test may leave a folder without rights; give them back so it can go.
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(entry.path());
    }
}

void writeFile(const std::string &path, const std::string &bytes)
{
    const fs::path p(path);
    // Parent folders are made first, so a path such as "frames/.keep" needs no earlier call.
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    check(bool(out), "cannot write the fixture " + path);
}

std::string readFile(const std::string &path)
{
    // A missing or unreadable file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string &path)
{
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link still counts as existing.
    return fs::exists(fs::symlink_status(path, ignored));
}

int64_t bytesWrittenSoFar()
{
    std::FILE *io = std::fopen("/proc/self/io", "r");
    if (!io)
        return -1;
    char line[128];
    int64_t written = -1;
    // The last "wchar:" line read wins; without one the result stays -1.
    while (std::fgets(line, sizeof line, io)) {
        long long value;
        if (std::sscanf(line, "wchar: %lld", &value) == 1)
            written = value;
    }
    std::fclose(io);
    return written;
}

void fail(const std::string &what)
{
    std::fprintf(stderr, "\n==fuzz check failed== %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

std::vector<std::string> listWorkDir()
{
    // Nothing may appear beside the working directory or beside its parent.
    for (const fs::path &folder : {base, up}) {
        // base may hold only up, and up only work; any other entry fails the run.
        for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
            if (entry.path() != up && entry.path() != work)
                fail("written outside the working directory: " + entry.path().string());
        }
    }
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(work); it != fs::recursive_directory_iterator();
         ++it) {
        // Cut the prefix by hand: fs::relative resolves links, a system call per component.
        std::string name = it->path().generic_string().substr(work.generic_string().size() + 1);
        if (it->is_symlink())
            fail("a symbolic link appeared: " + name);
        if (it->is_directory())
            name += '/';
        names.push_back(name);
    }
    // Sorting makes the listing independent of the directory's own order.
    std::sort(names.begin(), names.end());
    return names;
}

void checkOnlyExpected(const std::function<bool(const std::string &)> &allowed, const char *target)
{
    for (const std::string &name : listWorkDir()) {
        if (!allowed(name))
            fail(std::string(target) + ": unexpected entry in the working directory: " + name);
    }
}

void checkWriteBound(const std::function<void()> &tool, int64_t bound, const char *target)
{
    const int64_t before = bytesWrittenSoFar();
    tool();
    const int64_t after = bytesWrittenSoFar();
    // When either count is -1 the check is skipped; otherwise, with before 1000, after 5000 and a
    // bound of 3000, the 4000 bytes written fail the run.
    if (before >= 0 && after >= 0 && after - before > bound) {
        fail(std::string(target) + ": wrote " + std::to_string(after - before) +
             " bytes, more than the bound of " + std::to_string(bound));
    }
}

bool isNumberedName(const std::string &name, const std::string &suffix)
{
    // The digits must be non-empty and carry no leading zero: with suffix ".wav", "12.wav" passes,
    // while "012.wav" and ".wav" fail.
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string digits = name.substr(0, name.size() - suffix.size());
    if (digits.size() > 1 && digits[0] == '0')
        return false;
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int64_t sscfEntryCount(const std::string &archive)
{
    // The table runs from start to end in 4-byte slots: with start 100 and end 112 it has three
    // slots, and only the non-zero ones count. Slots past the archive's end read as zero.
    const uint32_t start = optionU32(archive, 60, 4);
    const uint32_t end = optionU32(archive, 64, 4);
    if (end < start)
        return 0;
    int64_t count = 0;
    for (uint32_t i = 0; i < (end - start) / 4 && i < 256; ++i)
        count += optionU32(archive, size_t(start) + 4 * i, 4) != 0;
    return count;
}

} // namespace fuzz
