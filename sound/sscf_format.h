#pragma once

#include <QString>
#include <QtGlobal>

// The SSCF sound archive as the sound tools read and write it. Integers are little-endian u32;
// offsets are absolute.
namespace sscf {

constexpr long kArchiveSizeAt = 16;     // archiveSize: the archive's total size
constexpr long kEntryTableStartAt = 60; // entryTableStart: the first slot
constexpr long kEntryTableEndAt = 64;   // entryTableEnd: just past the last slot
constexpr quint32 kMaxSlots = 256;      // the tools hold the table in 256 slots

// Each slot holds the offset of a sound entry, or 0 for an empty slot.
inline quint32 slotCount(quint32 tableStart, quint32 tableEnd)
{
    return (tableEnd - tableStart) / 4;
}

// A sound entry: a 32-byte header, then bodySize bytes of body.
constexpr quint32 kEntryHeaderSize = 32;
constexpr long kBodySizeAt = 0;   // in the entry header
constexpr long kSampleRateAt = 8; // in the entry header
constexpr long kChannelsAt = 12;  // in the entry header; mirrored by the VAG header's field at 4
constexpr long kTypeWordAt = 32;  // the body's first four bytes decide the entry's kind

// An entry whose body starts with "RIFF" holds an ATRAC3 sound; any other is a VAG entry.
constexpr quint32 kRiffTag = 0x46464952; // "RIFF" read as a little-endian u32
inline bool isAtrac3(quint32 typeWord)
{
    return typeWord == kRiffTag;
}

// The header the tools write for a VAG entry: the entry header and the body's first 16 bytes.
constexpr quint32 kVagEntryHeaderSize = 48;
constexpr quint32 kVagEntryField4 = 1;
constexpr quint32 kVagEntryField12 = 3;

// Entries move in whole 16-byte blocks.
constexpr quint32 kBlock = 16;
inline quint64 roundUpToBlock(quint64 bytes)
{
    return (bytes + kBlock - 1) / kBlock * kBlock;
}

// Where extraction puts an archive's sounds and where rebuilding looks for them.
inline QString extractionFolder(const QString &archiveName)
{
    return QStringLiteral("./SSCF - ") + archiveName;
}
inline QString atrac3File(const QString &folder, quint32 number)
{
    return folder + QStringLiteral("/@ATRAC3/") + QString::number(number) + QStringLiteral(".at3");
}
inline QString vagFile(const QString &folder, quint32 number)
{
    return folder + QStringLiteral("/@VAG/") + QString::number(number) + QStringLiteral(".vag");
}

} // namespace sscf

// The VAG file that extraction hands to the user: an 80-byte big-endian header, then the data.
namespace vag {

constexpr quint32 kHeaderSize = 80;
constexpr long kChannelsAt = 4;
constexpr long kDataSizeAt = 12; // the bytes of data behind the header
constexpr long kSampleRateAt = 16;

} // namespace vag
