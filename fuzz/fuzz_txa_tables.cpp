// TXA tables and frame file names. Input: the whole of it is the archive.

#include "common/cfile.h"
#include "fuzz_support.h"
#include "texture/txa_frames.h"
#include "texture/txa_tables.h"

#include <QString>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::resetWorkDir();
    fuzz::writeFile("a.TXA", std::string(reinterpret_cast<const char *>(data), size));
    CFile archive = openFile(QStringLiteral("a.TXA"), "rb");
    fuzz::check(bool(archive), "cannot open the archive");
    // Allocated once: the tables are large, and a fresh block per input costs page faults.
    static const auto tables = std::make_unique<TxaTables>();
    bool read = false;
    fuzz::checkWriteBound([&] { read = readTxaTables(archive.get(), *tables); }, 0,
                          "readTxaTables");
    if (!read)
        return 0;

    // What the frame tools rely on: the tables within their capacity, and every frame name
    // inside its folder.
    const QString folder = QStringLiteral("./TXA - a.TXA");
    fuzz::check(tables->textureCount <= txa::kMaxTextures, "too many textures accepted");
    for (quint32 t = 0; t < tables->textureCount; ++t) {
        const TxaTexture &texture = tables->textures[t];
        fuzz::check(texture.animationCount <= txa::kMaxAnimations, "too many animations accepted");
        for (quint32 a = 0; a < texture.animationCount; ++a) {
            const TxaAnimation &animation = texture.animations[a];
            fuzz::check(animation.name[txa::kNameSize] == 0, "a name without its end");
            fuzz::check(animation.framesRead <= txa::kMaxFrames, "too many frames read");
            fuzz::check(animation.frameListOffset != 0 || animation.framesRead == 0,
                        "frames read without a frame list");
        }
        walkTxaFrames(
            texture, [&](const TxaAnimation &animation, quint64 index, quint64 pixelOffset) {
                fuzz::check(pixelOffset != 0, "the walk visited a frame without pixels");
                fuzz::check(index < animation.framesRead, "the walk went past a frame list");
                const QString path = txaFramePath(folder, txaAnimationName(animation), index);
                const QString inside = path.mid(folder.size() + 1);
                fuzz::check(path.startsWith(folder + u'/') && !inside.contains(u'/') &&
                                inside != QStringLiteral("..") && inside != QStringLiteral("."),
                            "a frame file name escapes its folder: " + path.toStdString());
            });
    }
    return 0;
}
