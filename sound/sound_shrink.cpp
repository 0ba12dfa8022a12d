#include "sound/sound_shrink.h"

#include "common/block_copy.h"
#include "common/bytes.h"
#include "common/cfile.h"
#include "common/file_name.h"
#include "common/links.h"
#include "common/same_file.h"
#include "sound/sscf_format.h"

#include <QFile>

namespace {

constexpr qint64 kBlock = sscf::kBlock;

} // namespace

bool soundShrink(QString file, int blocks, bool raw)
{
    if (blocks < 0)
        return false;
    // Only ever read, so that a read-only sound shrinks like any other.
    CFile in = openFile(file, "rb");
    if (!in)
        return false;
    uchar tag[4] = {};
    // A file too short for its tag fails the size test below.
    std::fread(tag, 1, sizeof tag, in.get());
    const bool riff = sscf::isAtrac3(getLe32(tag));
    if (std::fseek(in.get(), 0, SEEK_END) != 0)
        return false;
    const qint64 length = std::ftell(in.get());

    // In 64 bits: (blocks + 1) x 16 passes 32 bits for the dialog's larger counts.
    const qint64 cut = qint64(blocks) * kBlock;
    if (length <= cut + kBlock)
        return false;
    const qint64 newLength = length - cut;
    // A cut into the header would leave a negative size field: too short, like any other.
    const qint64 header = riff  ? 0
                          : raw ? qint64(sscf::kEntryHeaderSize)
                                : qint64(vag::kHeaderSize);
    if (newLength < header)
        return false;

    Block16 tail;
    if (std::fseek(in.get(), -kBlock, SEEK_END) != 0 ||
        std::fread(tail.bytes, 1, sizeof tail.bytes, in.get()) != sizeof tail.bytes ||
        std::fseek(in.get(), 0, SEEK_SET) != 0)
        return false;

    if (makeOwnFolder(QStringLiteral("SHRINKED")) == OwnFolder::Refused)
        return false;
    const QString output = QStringLiteral("./SHRINKED/") + fileNameOf(file);
    // Opening the output would empty the input before it is read.
    if (sameFile(output, file))
        return false;
    CFile out = createFile(output);
    if (!out)
        return false;
    // The head goes out in large chunks: straight to the file, not split by a small buffer.
    std::setvbuf(out.get(), nullptr, _IONBF, 0);

    // Every whole block that starts before the tail's new place; they all lie inside the input.
    const qint64 tailAt = newLength - kBlock;
    const quint64 headBlocks = quint64((tailAt + kBlock - 1) / kBlock);
    Block16 buffer;
    bool ok = copyBlocks(in.get(), out.get(), buffer, headBlocks) == qint64(headBlocks) &&
              std::fwrite(tail.bytes, 1, sizeof tail.bytes, out.get()) == sizeof tail.bytes;
    if (ok && !riff) {
        // The size field counts what follows the header in a file of the new length.
        uchar field[4];
        long at;
        if (raw) {
            putLe32(field, quint32(newLength - sscf::kEntryHeaderSize));
            at = sscf::kBodySizeAt;
        } else {
            putBe32(field, quint32(newLength - vag::kHeaderSize));
            at = vag::kDataSizeAt;
        }
        ok = std::fseek(out.get(), at, SEEK_SET) == 0 &&
             std::fwrite(field, 1, sizeof field, out.get()) == sizeof field;
    }
    ok = out.close() && ok;
    if (!ok) {
        // A copy cut short (a full disk) must not pass for the shrunk sound.
        QFile::remove(output);
        return false;
    }
    return true;
}
