#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Builds small SSCF archives for tests: a header, the entry table right behind it, then the
// entries back to back, each padded to whole 16-byte blocks. archiveSize holds the length.
class SscfBuilder
{
public:
    // tableStart: where the entry table begins (the header before it is filled with 0xA5).
    explicit SscfBuilder(quint32 tableStart = 80) : tableStart(tableStart) {}

    // A VAG entry as the tools write it: bodySize = data + 16, 1, the rate, 3, 32 zero bytes,
    // then the data.
    SscfBuilder &vag(const QByteArray &data, quint32 sampleRate = 22050);
    // An ATRAC3 entry: its body is `riff` (which should start with "RIFF").
    SscfBuilder &atrac3(const QByteArray &riff);
    // A VAG entry whose bodySize is 0 (absent), and an empty slot (0).
    SscfBuilder &absentVag();
    SscfBuilder &emptySlot();
    // Any entry: 32 header bytes, then the body.
    SscfBuilder &raw(const QByteArray &header32, const QByteArray &body);

    QByteArray build() const;
    // The files that extraction writes for a vag(data, sampleRate) entry: the VAG file with its
    // 80-byte header, and the entry itself (as raw extraction writes it, in whole blocks).
    static QByteArray vagFile(const QByteArray &data, quint32 sampleRate = 22050);
    static QByteArray vagEntry(const QByteArray &data, quint32 sampleRate = 22050);
    // The offset each slot gets in build() (0 for an empty slot).
    QList<quint32> offsets() const;
    quint32 firstEntryOffset() const;

private:
    quint32 tableStart;
    QList<QByteArray> entries; // empty for an empty slot
};

// The 80-byte header of a VAG file: `magic`, the field at 4, 0, dataSize and the sample rate
// (big-endian), then 60 zero bytes.
QByteArray vagHeader(quint32 dataSize, quint32 rate, quint32 field4 = 3,
                     const QByteArray &magic = "VAGp");
// The 48 bytes that begin a VAG entry as the tools write it: bodySize, 1, the sample rate, 3
// (little-endian), then 32 zero bytes.
QByteArray vagEntryHeader(quint32 bodySize, quint32 rate);

// "RIFF" followed by `size` - 4 bytes of a recognisable pattern.
QByteArray riffBody(int size, char seed = 1);
// `size` bytes of a pattern that differs from one seed to another.
QByteArray pattern(int size, char seed = 0);
