/*
 * Converts a sound file between the VAG entry layout and a VAG file with an 80-byte big-endian
 * header, always writing into convertedFileOf(file) first. The header fields are read from the
 * input and a fresh header is built for the other layout. The data is then copied in 16-byte
 * blocks from the input's own data start. With toVag the converted file then takes the input's
 * name; otherwise it stays beside it for the caller to read and remove.
 */
#include "sound/vag_convert.h"

#include "common/block_copy.h"
#include "common/bytes.h"
#include "common/cfile.h"
#include "sound/sscf_format.h"

#include <QFile>
#include <cstring>

namespace {

// A header integer; one that the file is too short to hold counts as 0.
quint32 readField(std::FILE *in, long at, quint32 (*decode)(const uchar *))
{
    uchar raw[4];
    // Each field seeks on its own, so fields can be read in any order.
    if (std::fseek(in, at, SEEK_SET) != 0 || std::fread(raw, 1, 4, in) != 4)
        return 0;
    return decode(raw);
}

} // namespace

void putVagHeader(uchar *header, quint32 bodySize, quint32 sampleRate, quint32 entryField12)
{
    std::memset(header, 0, vag::kHeaderSize);
    std::memcpy(header, "VAGp", 4);
    putBe32(header + vag::kChannelsAt, entryField12);
    // The entry's bodySize counts 16 body bytes that stay in the 48-byte entry header, e.g.
    // bodySize 4112 gives dataSize 4096.
    putBe32(header + vag::kDataSizeAt, bodySize - 16);
    putBe32(header + vag::kSampleRateAt, sampleRate);
}

bool vagConvert(QString file, bool toVag)
{
    CFile in = openFile(file, "rb");
    if (!in)
        return false;
    const QString converted = convertedFileOf(file);
    // Through a link, the converted file may be `file` itself: never written over or removed.
    if (createWouldTake(converted, file))
        return false;
    CFile out = createFile(converted);
    if (!out)
        return false;

    uchar header[vag::kHeaderSize] = {};
    size_t headerSize;
    long dataStart;
    if (toVag) {
        const quint32 bodySize = readField(in.get(), sscf::kBodySizeAt, getLe32);
        const quint32 sampleRate = readField(in.get(), sscf::kSampleRateAt, getLe32);
        const quint32 channels = readField(in.get(), sscf::kChannelsAt, getLe32);
        putVagHeader(header, bodySize, sampleRate, channels);
        headerSize = vag::kHeaderSize;
        // The entry's data starts after the 32-byte header and those first 16 body bytes.
        dataStart = sscf::kVagEntryHeaderSize;
    } else {
        const quint32 dataSize = readField(in.get(), vag::kDataSizeAt, getBe32);
        const quint32 sampleRate = readField(in.get(), vag::kSampleRateAt, getBe32);
        // Adding the 16 back turns dataSize 4096 into bodySize 4112.
        putLe32(header + sscf::kBodySizeAt, dataSize + 16);
        putLe32(header + 4, sscf::kVagEntryField4);
        putLe32(header + sscf::kSampleRateAt, sampleRate);
        putLe32(header + sscf::kChannelsAt, sscf::kVagEntryField12);
        headerSize = sscf::kVagEntryHeaderSize;
        dataStart = vag::kHeaderSize;
    }

    Block16 buffer;
    bool ok = std::fwrite(header, 1, headerSize, out.get()) == headerSize &&
              std::fseek(in.get(), dataStart, SEEK_SET) == 0 &&
              copyBlocks(in.get(), out.get(), buffer) >= 0;
    // Close is counted even after a failure, so a failed final flush also fails the conversion.
    ok = out.close() && ok;
    in.close();
    if (!ok) {
        // A converted file cut short (a full disk) must not take the sound's place.
        QFile::remove(converted);
        return false;
    }
    if (toVag) {
        QFile::remove(file);
        QFile::rename(converted, file);
    }
    return true;
}
