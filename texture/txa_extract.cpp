#include "texture/txa_extract.h"

#include "common/block_copy.h"
#include "common/bytes.h"
#include "common/cfile.h"
#include "common/file_copy.h"
#include "common/file_name.h"
#include "common/links.h"
#include "common/same_file.h"
#include "texture/tim2_format.h"
#include "texture/txa_frames.h"
#include "texture/txa_pixels.h"

#include <QDir>
#include <QFile>
#include <QLatin1String>
#include <QTemporaryFile>
#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

QString templateCaption(const TxaTexture &texture)
{
    const QString name =
        texture.animationCount > 0 ? txaAnimationName(texture.animations[0]) : QString();
    return QLatin1String("Select the \"") + name + QLatin1String("\" TIM2 texture to animate");
}

// The frame files of `texture` that are `file`, by any of their paths.
QStringList framesThatAre(const TxaTexture &texture, const QString &folder,
                          const FileIdentity &file)
{
    QStringList frames;
    walkTxaFrames(texture, [&](const TxaAnimation &animation, quint64 index, quint64) {
        const QString path = txaFramePath(folder, txaAnimationName(animation), index);
        if (FileIdentity(path) == file)
            frames << path;
    });
    return frames;
}

// Puts the file `from` in the place of `to`, whatever stands there, in one step.
bool renameOver(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

// Copies the template at `path` into `copy`, a new file of its own, and opens the copy for
// reading; an empty stream when that fails.
CFile openCopy(const QString &path, QTemporaryFile &copy)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly) || !copy.open() || !copyRestOfFile(source, copy) ||
        !copy.flush())
        return CFile();
    return openFile(copy.fileName(), "rb");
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
        // Declared first, so that it is removed only once the stream reading it is closed.
        QTemporaryFile templateCopy(folder + QLatin1String("/template-XXXXXX.tmp"));
        CFile templateFile = openFile(templatePath, "rb");
        if (!templateFile)
            continue;
        // Told before the folder is made: a link that stood there is gone after.
        const FileIdentity templateIdentity(templatePath);
        uchar header[tim2::kHeaderSize] = {}; // a short template leaves zero bytes
        std::fread(header, 1, sizeof header, templateFile.get());
        // A template that cannot be read is treated as one that cannot be opened.
        if (std::ferror(templateFile.get()))
            continue;
        // No frame goes where a link that cannot be replaced leads. In a folder made now, no
        // frame file is the template yet.
        const OwnFolder outputFolder = makeOwnFolder(folder);
        if (outputFolder == OwnFolder::Refused)
            continue;
        const QStringList templateFrames = outputFolder == OwnFolder::Made
                                               ? QStringList()
                                               : framesThatAre(texture, folder, templateIdentity);
        // A template that is one of the frame files would be replaced while it is still read:
        // the frames are made from a copy of it instead, or not at all.
        if (!templateFrames.isEmpty()) {
            templateFile = openCopy(templatePath, templateCopy);
            if (!templateFile)
                continue;
        }
        const quint64 pixelCount =
            quint64(getLe16(header + tim2::kWidthAt)) * getLe16(header + tim2::kHeightAt);
        const quint64 pixelBlocks = (pixelCount + 15) / 16;
        const quint64 tailAt = quint64(tim2::kPixelsAt) + pixelCount;
        const quint64 templateSize = quint64(txaStreamSize(templateFile.get()));

        walkTxaFrames(texture, [&](const TxaAnimation &animation, quint64 index,
                                   quint64 pixelOffset) {
            const QString framePath = txaFramePath(folder, txaAnimationName(animation), index);
            // The template's own file takes its frame only once the frame is whole: until then
            // it is all there is of the template.
            const bool isTemplate = templateFrames.contains(framePath);
            const QString writtenPath = isTemplate ? framePath + QLatin1String(".tmp") : framePath;
            CFile frame = createFile(writtenPath);
            if (!frame)
                return;
            std::fwrite(header, 1, sizeof header, frame.get());
            bool copied = true;
            // The copy ends with the block that reaches the archive's end.
            if (pixelOffset < archiveSize && std::fseek(archive, long(pixelOffset), SEEK_SET) == 0)
                copied = pixels.copy(archive, frame.get(), pixelBlocks);
            if (copied && tailAt < templateSize &&
                std::fseek(templateFile.get(), long(tailAt), SEEK_SET) == 0)
                copied = copyBlocks(templateFile.get(), frame.get(), pixels.buffer) >= 0;
            // A frame file cut short (a read error, a full disk) must not stay to be inserted as
            // the frame. Closed before it is removed, which Windows requires.
            copied = copied && !std::ferror(frame.get());
            if (!frame.close() || !copied || (isTemplate && !renameOver(writtenPath, framePath)))
                QFile::remove(writtenPath);
        });
    }
}
