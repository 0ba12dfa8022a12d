// The sound-file shrinker. Input: options --8< sound file. Options: a little-endian int32 at 0,
// the count of blocks; bit 0 of byte 4, raw (entry layout) rather than a VAG file.

#include "fuzz_support.h"
#include "sound/sound_shrink.h"

#include <QString>

namespace {

void putLe32(std::string &bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(v >> (8 * i));
}

void putBe32(std::string &bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(v >> (8 * (3 - i)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::resetWorkDir();
    const std::vector<std::string> pieces = fuzz::splitInput(data, size);
    const std::string &options = pieces[0];
    const std::string input = pieces.size() > 1 ? pieces[1] : std::string();
    const int blocks = int(int32_t(fuzz::optionU32(options, 0, 4)));
    const bool raw = fuzz::optionU32(options, 4, 1) & 1;
    fuzz::writeFile("in/s.vag", input);

    bool ok = false;
    fuzz::checkWriteBound([&] { ok = soundShrink(QStringLiteral("in/s.vag"), blocks, raw); },
                          int64_t(input.size()) + 64, "soundShrink");

    fuzz::check(fuzz::readFile("in/s.vag") == input, "soundShrink changed its input");
    fuzz::checkOnlyExpected(
        [](const std::string &name) {
            return name == "in/" || name == "in/s.vag" || name == "SHRINKED/" ||
                   name == "SHRINKED/s.vag";
        },
        "soundShrink");

    // Nothing can fail here but the input's own size: the result follows from it exactly.
    const int64_t length = int64_t(input.size());
    const int64_t newLength = length - 16 * int64_t(blocks);
    const bool riff = input.compare(0, 4, "RIFF") == 0 && input.size() >= 4;
    const int64_t header = riff ? 0 : raw ? 32 : 80;
    const bool fits = blocks >= 0 && length > 16 * (int64_t(blocks) + 1) && newLength >= header;
    fuzz::check(ok == fits, ok ? "soundShrink took a cut it should refuse"
                               : "soundShrink refused a cut that fits");
    if (!ok) {
        fuzz::check(!fuzz::exists("SHRINKED/s.vag"), "soundShrink failed but left its output");
        return 0;
    }
    // The head in whole blocks before the tail's new place, then the final 16 bytes.
    const size_t headBytes = size_t((newLength - 16 + 15) / 16 * 16);
    std::string expected = input.substr(0, headBytes) + input.substr(input.size() - 16);
    if (!riff) {
        if (raw)
            putLe32(expected, 0, uint32_t(newLength - 32));
        else
            putBe32(expected, 12, uint32_t(newLength - 80));
    }
    fuzz::check(fuzz::readFile("SHRINKED/s.vag") == expected, "soundShrink wrote other bytes");
    return 0;
}
