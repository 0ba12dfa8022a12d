/*
 * Assembles SSCF archive bytes in memory for tests. Each entry method appends one entry (a 32-byte
 * header, then its body, zero-padded to whole 16-byte blocks) to `entries`. build() lays out the
 * tableStart header bytes, one little-endian offset per slot, zero padding up to
 * firstEntryOffset(), then the entries in order, and finally fills in three header fields.
 * offsets() and firstEntryOffset() share build()'s layout arithmetic, so a test can predict where
 * each entry lands.
 */
#include "sscf_builder.h"
#include "fixture_bytes.h"

#include <QtEndian>

namespace {

quint32 padded(qsizetype size)
{
    // Rounds up to a multiple of 16: 0 stays 0, 32 stays 32, and 33 becomes 48.
    return quint32((size + 15) / 16 * 16);
}

} // namespace

SscfBuilder &SscfBuilder::vag(const QByteArray &data, quint32 sampleRate)
{
    const QByteArray header = vagEntryHeader(quint32(data.size()) + 16, sampleRate);
    // The first 32 of the 48 header bytes become the entry header, and the last 16 zero bytes open
    // the body, which is why bodySize counts data + 16. For example, 100 data bytes give bodySize
    // 116, and 32 + 116 = 148 is padded to 160.
    return raw(header.left(32), header.mid(32) + data);
}

SscfBuilder &SscfBuilder::atrac3(const QByteArray &riff)
{
    const QByteArray header =
        le32(quint32(riff.size())) + le32(7) + le32(44100) + le32(2) + QByteArray(16, '\x11');
    return raw(header, riff);
}

SscfBuilder &SscfBuilder::absentVag()
{
    return raw(le32(0) + le32(1) + le32(22050) + le32(3) + QByteArray(16, '\0'), QByteArray());
}

SscfBuilder &SscfBuilder::emptySlot()
{
    entries.append(QByteArray());
    return *this;
}

SscfBuilder &SscfBuilder::raw(const QByteArray &header32, const QByteArray &body)
{
    QByteArray entry = header32 + body;
    entry.append(QByteArray(padded(entry.size()) - entry.size(), '\0'));
    entries.append(entry);
    return *this;
}

quint32 SscfBuilder::firstEntryOffset() const
{
    return padded(tableStart + 4 * entries.size());
}

QList<quint32> SscfBuilder::offsets() const
{
    QList<quint32> result;
    quint32 at = firstEntryOffset();
    for (const QByteArray &entry : entries) {
        // An empty slot reads 0 and does not move `at`, because build() writes no bytes for it.
        result.append(entry.isEmpty() ? 0 : at);
        at += quint32(entry.size());
    }
    return result;
}

QByteArray SscfBuilder::build() const
{
    QByteArray out(tableStart, '\xA5');
    const QList<quint32> slotValues = offsets();
    for (quint32 slot : slotValues)
        out += le32(slot);
    out.append(QByteArray(firstEntryOffset() - out.size(), '\0'));
    for (const QByteArray &entry : entries)
        out += entry;
    // With the default tableStart of 80, these three fields (at 16, 60 and 64) lie inside the 0xA5
    // header: the total length, the table's start, and the table's end.
    qToLittleEndian(quint32(out.size()), out.data() + 16);
    qToLittleEndian(tableStart, out.data() + 60);
    qToLittleEndian(tableStart + 4 * quint32(entries.size()), out.data() + 64);
    return out;
}

QByteArray SscfBuilder::vagFile(const QByteArray &data, quint32 sampleRate)
{
    return vagHeader(quint32(data.size()), sampleRate) + data;
}

QByteArray SscfBuilder::vagEntry(const QByteArray &data, quint32 sampleRate)
{
    const SscfBuilder one = SscfBuilder().vag(data, sampleRate);
    // Drops the header and table, which leaves the padded entry exactly as build() lays it out.
    return one.build().mid(one.firstEntryOffset());
}

QByteArray vagHeader(quint32 dataSize, quint32 rate, quint32 field4, const QByteArray &magic)
{
    return magic + be32(field4) + be32(0) + be32(dataSize) + be32(rate) + QByteArray(60, '\0');
}

QByteArray vagEntryHeader(quint32 bodySize, quint32 rate)
{
    return le32(bodySize) + le32(1) + le32(rate) + le32(3) + QByteArray(32, '\0');
}

QByteArray riffBody(int size, char seed)
{
    QByteArray body = "RIFF" + pattern(qMax(size - 4, 0), seed);
    return body.left(size);
}

QByteArray pattern(int size, char seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed * 31 + (i >> 8)) & 0xFF);
    return bytes;
}
