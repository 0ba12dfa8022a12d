// TIM2 interlacing, both directions. Input: the whole of it is the TIM2 file.

#include "fuzz_support.h"
#include "texture/tim2_interlace.h"

#include <QString>

namespace {

// A picture may claim more pixels than its file holds (an input cut short): up to twice the
// file and 64 KiB. The blocks written then exceed the input, but by a bounded amount.
constexpr int64_t kSlack = int64_t(1) << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::resetWorkDir();
    const std::string input(reinterpret_cast<const char *>(data), size);
    fuzz::writeFile("in.tm2", input);
    for (bool interlace : {true, false}) {
        const QString output =
            interlace ? QStringLiteral("in_ENC.tm2") : QStringLiteral("in_DEC.tm2");
        fuzz::checkWriteBound([&] { tim2Interlace(QStringLiteral("in.tm2"), output, interlace); },
                              4 * int64_t(size) + kSlack, "tim2Interlace");
    }
    fuzz::check(fuzz::readFile("in.tm2") == input, "tim2Interlace changed its input");
    fuzz::checkOnlyExpected(
        [](const std::string &name) {
            return name == "in.tm2" || name == "in_ENC.tm2" || name == "in_DEC.tm2";
        },
        "tim2Interlace");
    return 0;
}
