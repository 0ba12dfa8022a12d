// VAG conversion, both ways. Input: the whole of it is the sound file, converted once to a VAG
// file (as an entry layout) and once to an entry layout (as a VAG file).

#include "fuzz_support.h"
#include "sound/vag_convert.h"

#include <QString>

namespace {

// The header written, then the input's bytes from `dataStart` on, in whole 16-byte blocks.
size_t expectedSize(size_t inputSize, size_t header, size_t dataStart)
{
    const size_t data = inputSize > dataStart ? inputSize - dataStart : 0;
    return header + (data + 15) / 16 * 16;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const int64_t bound = int64_t(size) + 128;

    fuzz::resetWorkDir();
    fuzz::writeFile("s.vag", input);
    bool ok = false;
    fuzz::checkWriteBound([&] { ok = vagConvert(QStringLiteral("s.vag"), true); }, bound,
                          "vagConvert to VAG");
    fuzz::check(ok, "vagConvert to VAG failed");
    const std::string vag = fuzz::readFile("s.vag");
    fuzz::check(vag.size() == expectedSize(size, 80, 48), "VAG file of the wrong size");
    fuzz::check(vag.compare(0, 4, "VAGp") == 0, "VAG file without its magic");
    fuzz::checkOnlyExpected([](const std::string &name) { return name == "s.vag"; },
                            "vagConvert to VAG");

    fuzz::resetWorkDir();
    fuzz::writeFile("s.vag", input);
    fuzz::checkWriteBound([&] { ok = vagConvert(QStringLiteral("s.vag"), false); }, bound,
                          "vagConvert to entry");
    fuzz::check(ok, "vagConvert to entry failed");
    fuzz::check(fuzz::readFile("s.vag") == input, "vagConvert to entry changed its input");
    fuzz::check(fuzz::readFile("s.vag.tmp").size() == expectedSize(size, 48, 80),
                "entry layout of the wrong size");
    fuzz::checkOnlyExpected(
        [](const std::string &name) { return name == "s.vag" || name == "s.vag.tmp"; },
        "vagConvert to entry");
    return 0;
}
