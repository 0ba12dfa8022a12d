// TXA frame insertion from a folder of frame files. Input: archive --8< frame file --8< ...
// The k-th frame file piece is written under the name of the k-th distinct frame file that the
// archive's frame walk looks for, in the folder "frames".

#include "common/cfile.h"
#include "fuzz_support.h"
#include "texture/txa_frames.h"
#include "texture/txa_insert.h"
#include "texture/txa_tables.h"

#include <QString>
#include <map>
#include <memory>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::resetWorkDir();
    const std::vector<std::string> pieces = fuzz::splitInput(data, size);
    const std::string &archiveBytes = pieces[0];
    fuzz::writeFile("a.TXA", archiveBytes);
    fuzz::writeFile("frames/.keep", std::string());

    // Allocated once: the tables are large, and a fresh block per input costs page faults.
    static const auto tables = std::make_unique<TxaTables>();
    {
        CFile archive = openFile(QStringLiteral("a.TXA"), "rb");
        fuzz::check(bool(archive), "cannot open the archive");
        if (!readTxaTables(archive.get(), *tables))
            return 0;
    }
    std::map<std::string, std::string> frameFiles;
    int64_t frames = 0;
    size_t next = 1;
    for (quint32 t = 0; t < tables->textureCount; ++t) {
        walkTxaFrames(
            tables->textures[t], [&](const TxaAnimation &animation, quint64 index, quint64) {
                ++frames;
                const std::string path =
                    txaFramePath(QStringLiteral("frames"), txaAnimationName(animation), index)
                        .toStdString();
                if (next < pieces.size() && frameFiles.emplace(path, pieces[next]).second)
                    ++next;
            });
    }
    for (const auto &[path, bytes] : frameFiles)
        fuzz::writeFile(path, bytes);

    CFile archive = openFile(QStringLiteral("a.TXA"), "rb+");
    fuzz::check(bool(archive), "cannot open the archive for writing");
    // In place: each frame rewrites at most the whole archive.
    fuzz::checkWriteBound(
        [&] {
            insertTxaFrames(archive.get(), QStringLiteral("frames"), *tables);
            archive.close();
        },
        frames * int64_t(archiveBytes.size()), "insertTxaFrames");

    fuzz::check(fuzz::readFile("a.TXA").size() == archiveBytes.size(),
                "insertion changed the archive's length");
    for (const auto &[path, bytes] : frameFiles)
        fuzz::check(fuzz::readFile(path) == bytes, "insertion changed a frame file: " + path);
    fuzz::checkOnlyExpected(
        [&](const std::string &name) {
            return name == "a.TXA" || name == "frames/" || name == "frames/.keep" ||
                   frameFiles.count(name) > 0;
        },
        "insertTxaFrames");
    return 0;
}
