// SSCF rebuilding. Input: options --8< archive --8< sound file --8< ... Options: bit 0 of
// byte 0, raw; bit 1, a target size, the little-endian u16 at 1 (else 0: the stored size).
// Each sound piece goes, without its first byte, into "SSCF - a.SSCF": as the next
// "@VAG/<n>.vag" when that byte is even, the next "@ATRAC3/<n>.at3" when odd; an empty piece
// makes no file.

#include "fuzz_support.h"
#include "sound/sscf_insert.h"

#include <QString>
#include <algorithm>
#include <map>

namespace {

const std::string kFolder = "SSCF - a.SSCF";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::resetWorkDir();
    const std::vector<std::string> pieces = fuzz::splitInput(data, size);
    const std::string &options = pieces[0];
    const bool raw = fuzz::optionU32(options, 0, 1) & 1;
    const uint32_t target =
        (fuzz::optionU32(options, 0, 1) & 2) ? fuzz::optionU32(options, 1, 2) : 0;
    const std::string archive = pieces.size() > 1 ? pieces[1] : std::string();
    fuzz::writeFile("a.SSCF", archive);
    fuzz::writeFile(kFolder + "/@VAG/.keep", std::string());
    fuzz::writeFile(kFolder + "/@ATRAC3/.keep", std::string());
    std::map<std::string, std::string> sounds;
    int vag = 0, atrac3 = 0;
    int64_t soundBytes = 0;
    for (size_t i = 2; i < pieces.size(); ++i) {
        if (pieces[i].empty())
            continue;
        const bool isVag = (uint8_t(pieces[i][0]) & 1) == 0;
        const std::string path =
            kFolder + (isVag ? "/@VAG/" + std::to_string(vag++) + ".vag"
                             : "/@ATRAC3/" + std::to_string(atrac3++) + ".at3");
        sounds[path] = pieces[i].substr(1);
        soundBytes += int64_t(pieces[i].size());
        fuzz::writeFile(path, sounds[path]);
    }

    // The copy of the archive and its restore; each entry from its file (converted first) or
    // carried over from the copy, at most its rest; zeros up to the target. The stored size is
    // kept as the target only up to twice the archive's length and 64 KiB.
    const int64_t n = int64_t(archive.size());
    const int64_t padTo = target != 0
                              ? int64_t(target)
                              : std::min<int64_t>(fuzz::optionU32(archive, 16, 4), 2 * n + 65536);
    const int64_t bound =
        3 * n + fuzz::sscfEntryCount(archive) * (n + 64) + 3 * soundBytes + 2 * padTo + 4096;
    qint32 result = 0;
    fuzz::checkWriteBound(
        [&] {
            result =
                sscfInsert(QStringLiteral("a.SSCF"), QString::fromStdString(kFolder), target, raw);
        },
        bound, "sscfInsert");

    const std::string after = fuzz::readFile("a.SSCF");
    if (result != 0) {
        fuzz::check(after == archive,
                    "sscfInsert returned " + std::to_string(result) + " but changed the archive");
    } else {
        // Rebuilt: the size field holds the target, and a smaller target cut the file to it.
        const uint32_t stored = fuzz::optionU32(archive, 16, 4);
        const uint32_t wanted = target != 0 ? target : stored;
        fuzz::check(fuzz::optionU32(after, 16, 4) == wanted, "rebuilt without the target size");
        fuzz::check(wanted >= stored ? after.size() >= wanted : after.size() == wanted,
                    "rebuilt to the wrong length");
    }
    for (const auto &[path, bytes] : sounds)
        fuzz::check(fuzz::readFile(path) == bytes, "sscfInsert changed a sound file: " + path);
    fuzz::checkOnlyExpected(
        [&](const std::string &name) {
            return name == "a.SSCF" || name == kFolder + "/" || name == kFolder + "/@VAG/" ||
                   name == kFolder + "/@ATRAC3/" || name == kFolder + "/@VAG/.keep" ||
                   name == kFolder + "/@ATRAC3/.keep" || sounds.count(name) > 0;
        },
        "sscfInsert");
    return 0;
}
