// TXA frame extraction with a template. Input: archive --8< template. Every texture is given
// the template; without a second piece every template question is cancelled.

#include "common/cfile.h"
#include "fuzz_support.h"
#include "texture/txa_extract.h"
#include "texture/txa_frames.h"
#include "texture/txa_tables.h"

#include <QString>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::resetWorkDir();
    const std::vector<std::string> pieces = fuzz::splitInput(data, size);
    const std::string &archiveBytes = pieces[0];
    const bool withTemplate = pieces.size() > 1;
    const std::string templateBytes = withTemplate ? pieces[1] : std::string();
    fuzz::writeFile("a.TXA", archiveBytes);
    if (withTemplate)
        fuzz::writeFile("t.tm2", templateBytes);

    CFile archive = openFile(QStringLiteral("a.TXA"), "rb");
    fuzz::check(bool(archive), "cannot open the archive");
    // Allocated once: the tables are large, and a fresh block per input costs page faults.
    static const auto tables = std::make_unique<TxaTables>();
    if (!readTxaTables(archive.get(), *tables))
        return 0;

    // Each frame file: the header, the pixels (which stop at the archive's end), the template's
    // tail; each a block more at most.
    int64_t frames = 0;
    for (quint32 t = 0; t < tables->textureCount; ++t)
        walkTxaFrames(tables->textures[t],
                      [&](const TxaAnimation &, quint64, quint64) { ++frames; });
    const int64_t perFrame = 64 + int64_t(archiveBytes.size()) + int64_t(templateBytes.size()) + 64;

    fuzz::checkWriteBound(
        [&] {
            extractTxaFrames(archive.get(), QStringLiteral("a.TXA"), *tables, [&](const QString &) {
                return withTemplate ? QStringLiteral("t.tm2") : QString();
            });
        },
        frames * perFrame, "extractTxaFrames");

    fuzz::check(fuzz::readFile("a.TXA") == archiveBytes, "extraction changed the archive");
    fuzz::check(!withTemplate || fuzz::readFile("t.tm2") == templateBytes,
                "extraction changed the template");
    const std::string folder = "TXA - a.TXA/";
    fuzz::checkOnlyExpected(
        [&](const std::string &name) {
            if (name == "a.TXA" || (withTemplate && name == "t.tm2") || name == folder)
                return true;
            // Frame files lie right in the folder, and are files.
            return name.compare(0, folder.size(), folder) == 0 && name.back() != '/' &&
                   name.find('/', folder.size()) == std::string::npos;
        },
        "extractTxaFrames");
    return 0;
}
