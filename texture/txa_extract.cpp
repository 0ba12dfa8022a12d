#include "texture/txa_extract.h"

#include "common/block_copy.h"
#include "common/bytes.h"
#include "common/cfile.h"
#include "common/file_name.h"
#include "texture/tim2_format.h"
#include "texture/txa_frames.h"
#include "texture/txa_pixels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLatin1String>

namespace {

QString templateCaption(const TxaTexture &texture)
{
    const QString name =
        texture.animationCount > 0 ? txaAnimationName(texture.animations[0]) : QString();
    return QLatin1String("Select the \"") + name + QLatin1String("\" TIM2 texture to animate");
}

} // namespace

void extractTxaFrames(std::FILE *archive, const QString &archivePath, const TxaTables &tables,
                      const TxaTemplateChooser &templateFor)
{
    const QString folder = QLatin1String("./TXA - ") + fileNameOf(archivePath);
    const quint64 archiveSize = quint64(txaStreamSize(archive));
    // One block buffer for the pixels and the tails, as a frame file's last blocks show.
    TxaPixelCopy pixels;

    const quint32 textures = qMin(tables.textureCount, txa::kMaxTextures);
    for (quint32 t = 0; t < textures; ++t) {
        const TxaTexture &texture = tables.textures[t];
        const QString templatePath = templateFor(templateCaption(texture));
        if (templatePath.isEmpty())
            continue;
        CFile templateFile = openFile(templatePath, "rb");
        if (!templateFile)
            continue;
        uchar header[tim2::kHeaderSize] = {}; // a short template leaves zero bytes
        std::fread(header, 1, sizeof header, templateFile.get());
        const quint64 pixelCount =
            quint64(getLe16(header + tim2::kWidthAt)) * getLe16(header + tim2::kHeightAt);
        const quint64 pixelBlocks = (pixelCount + 15) / 16;
        const quint64 tailAt = quint64(tim2::kPixelsAt) + pixelCount;
        const quint64 templateSize = quint64(txaStreamSize(templateFile.get()));
        const QFileInfo templateInfo(templatePath);
        const QString templateName = templateInfo.fileName();

        QDir().mkdir(folder);
        walkTxaFrames(texture, [&](const TxaAnimation &animation, quint64 index,
                                   quint64 pixelOffset) {
            const QString framePath = txaFramePath(folder, txaAnimationName(animation), index);
            // A template picked among earlier frame files must not be emptied while in use.
            if (fileNameOf(framePath).compare(templateName, Qt::CaseInsensitive) == 0 &&
                QFileInfo(framePath) == templateInfo)
                return;
            CFile frame = openFile(framePath, "wb");
            if (!frame)
                return;
            std::fwrite(header, 1, sizeof header, frame.get());
            // The copy ends with the block that reaches the archive's end.
            if (pixelOffset < archiveSize && std::fseek(archive, long(pixelOffset), SEEK_SET) == 0)
                pixels.copy(archive, frame.get(), pixelBlocks);
            if (tailAt < templateSize &&
                std::fseek(templateFile.get(), long(tailAt), SEEK_SET) == 0)
                copyBlocks(templateFile.get(), frame.get(), pixels.buffer);
            // A frame file cut short (a full disk) must not stay to be inserted as the frame.
            if (std::ferror(frame.get()) || !frame.close())
                QFile::remove(framePath);
        });
    }
}
