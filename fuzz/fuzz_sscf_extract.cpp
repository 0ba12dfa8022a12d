// SSCF extraction, raw and converted. Input: the whole of it is the archive, extracted once raw
// and once converted; the converted files must be the raw ones run through vagConvert.

#include "fuzz_support.h"
#include "sound/sscf_extract.h"
#include "sound/vag_convert.h"

#include <QString>
#include <map>

namespace {

// The folder sscfExtract makes for a.SSCF. A folder is named here with a trailing slash, and
// extractedFiles skips such names.
const std::string kFolder = "SSCF - a.SSCF/";

// Accepts only the archive, the folder and its two subfolders, and numbered files whose suffix
// matches their subfolder, so an .at3 under @VAG fails.
bool expectedName(const std::string &name)
{
    if (name == "a.SSCF" || name == kFolder || name == kFolder + "@ATRAC3/" ||
        name == kFolder + "@VAG/")
        return true;
    for (const auto &[sub, suffix] :
         {std::pair<std::string, std::string>{"@ATRAC3/", ".at3"}, {"@VAG/", ".vag"}}) {
        const std::string prefix = kFolder + sub;
        if (name.compare(0, prefix.size(), prefix) == 0 &&
            fuzz::isNumberedName(name.substr(prefix.size()), suffix))
            return true;
    }
    return false;
}

std::map<std::string, std::string> extractedFiles()
{
    std::map<std::string, std::string> files;
    for (const std::string &name : fuzz::listWorkDir()) {
        // Folders and the archive are left out, so only the extracted files are compared between
        // the two runs.
        if (name.back() != '/' && name != "a.SSCF")
            files[name] = fuzz::readFile(name);
    }
    return files;
}

std::map<std::string, std::string> extract(const std::string &archive, bool raw)
{
    // Each run starts from an empty work directory, so the converted run never sees the raw run's
    // files.
    fuzz::resetWorkDir();
    fuzz::writeFile("a.SSCF", archive);
    // Each file: at most the archive's rest, a partial block and a VAG header.
    const int64_t bound = fuzz::sscfEntryCount(archive) * (int64_t(archive.size()) + 16 + 80);
    fuzz::checkWriteBound([&] { sscfExtract(QStringLiteral("a.SSCF"), raw); }, bound,
                          raw ? "sscfExtract raw" : "sscfExtract");
    fuzz::check(fuzz::readFile("a.SSCF") == archive, "extraction changed the archive");
    fuzz::checkOnlyExpected(expectedName, raw ? "sscfExtract raw" : "sscfExtract");
    return extractedFiles();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string archive(reinterpret_cast<const char *>(data), size);
    const std::map<std::string, std::string> raw = extract(archive, true);
    const std::map<std::string, std::string> converted = extract(archive, false);

    // With equal counts, finding every raw name among the converted ones proves both runs made the
    // same set of names.
    fuzz::check(raw.size() == converted.size(), "raw and converted runs made other files");
    // The comparison works on the maps, so the disk is emptied for check.vag alone.
    fuzz::resetWorkDir();
    for (const auto &[name, bytes] : raw) {
        const auto other = converted.find(name);
        fuzz::check(other != converted.end(), "only the raw run made " + name);
        // Only .vag files may differ between the runs; any other file, an .at3 included, must be
        // byte for byte the same.
        if (name.compare(name.size() - 4, 4, ".vag") != 0) {
            fuzz::check(other->second == bytes, "raw and converted differ in " + name);
            continue;
        }
        // Converted in place, since vagConvert rewrites check.vag itself; the result must match
        // the converted run's file of that name.
        fuzz::writeFile("check.vag", bytes);
        vagConvert(QStringLiteral("check.vag"), true);
        fuzz::check(fuzz::readFile("check.vag") == other->second,
                    "a converted file is not its raw file converted: " + name);
    }
    return 0;
}
