#pragma once

// Small TXA archives and TIM2 files for the TXA tests.

#include "fixture_bytes.h"

#include <QByteArray>
#include <QList>

struct TxaAnim
{
    QByteArray name;           // stored in 16 bytes, zero-filled
    QList<quint32> frames;     // the pixel offsets of its frame list
    bool hasFrameList = true;  // false: frameListOffset 0, frames not written
    int storedFrameCount = -1; // the frameCount field; -1: frames.size()
    quint32 frameListAt = 0;   // non-zero: stored as frameListOffset, list not written here
};

// Lays an archive out as: the 64-byte header and the texture records, filled up to
// kPixelAreaAt; the pixel area (pixels()); then the tables, texture by texture: its animation
// records, then its frame lists in animation order. So each later texture's records lie right
// behind the last frame list of the texture before it. Unused bytes are filled with 0xA5 or
// 0xEE, so that reading them by mistake shows.
class TxaBuilder
{
public:
    static constexpr quint32 kPixelAreaAt = 0x400;

    // Appends bytes to the pixel area and returns where they lie.
    quint32 pixels(const QByteArray &data)
    {
        const quint32 at = kPixelAreaAt + quint32(pixelArea.size());
        pixelArea += data;
        return at;
    }

    TxaBuilder &texture(const QList<TxaAnim> &animations = {})
    {
        textures.append(animations);
        return *this;
    }

    // Stores another textureCount than the number of textures added.
    TxaBuilder &storedTextureCount(quint32 count)
    {
        textureCount = qint64(count);
        return *this;
    }

    quint32 tablesAt() const { return kPixelAreaAt + quint32(pixelArea.size()); }

    // Where build() puts the animation records of texture t.
    quint32 animationsAt(int t) const { return layout().animations.value(t); }
    // Where build() puts the frame list of animation a of texture t.
    quint32 frameListAt(int t, int a) const { return layout().frameLists.value(t).value(a); }

    QByteArray build() const
    {
        const Layout l = layout();
        QByteArray out(kPixelAreaAt, '\xA5');
        setLe32(out, 6, textureCount >= 0 ? quint32(textureCount) : quint32(textures.size()));
        for (int t = 0; t < textures.size(); ++t)
            setLe16(out, 64 + 56 * t, quint16(textures[t].size()));
        setLe32(out, 68, textures.isEmpty() ? tablesAt() : l.animations[0]);
        out += pixelArea;
        for (int t = 0; t < textures.size(); ++t) {
            for (int a = 0; a < textures[t].size(); ++a) {
                const TxaAnim &anim = textures[t][a];
                const int count =
                    anim.storedFrameCount >= 0 ? anim.storedFrameCount : int(anim.frames.size());
                out += animationRecord(anim.name, quint16(count), l.frameLists[t][a]);
            }
            for (const TxaAnim &anim : textures[t]) {
                if (anim.hasFrameList && anim.frameListAt == 0) {
                    for (quint32 offset : anim.frames)
                        out += frameRecord(offset);
                }
            }
        }
        return out;
    }

    static QByteArray animationRecord(const QByteArray &name, quint16 frameCount,
                                      quint32 frameListOffset)
    {
        QByteArray record = name.left(16);
        record.append(QByteArray(16 - record.size(), '\0'));
        record += QByteArray(2, '\xEE');
        record += QByteArray(6, '\0');
        setLe16(record, 18, frameCount);
        setLe32(record, 20, frameListOffset);
        return record;
    }

    static QByteArray frameRecord(quint32 pixelOffset)
    {
        QByteArray record(12, '\xEE');
        setLe32(record, 0, pixelOffset);
        return record;
    }

private:
    struct Layout
    {
        QList<quint32> animations;
        QList<QList<quint32>> frameLists; // 0 for an animation without a frame list
    };

    Layout layout() const
    {
        Layout l;
        quint32 at = tablesAt();
        for (const QList<TxaAnim> &anims : textures) {
            l.animations.append(at);
            at += 24 * quint32(anims.size());
            QList<quint32> lists;
            for (const TxaAnim &anim : anims) {
                if (!anim.hasFrameList) {
                    lists.append(0);
                } else if (anim.frameListAt != 0) {
                    lists.append(anim.frameListAt);
                } else {
                    lists.append(at);
                    at += 12 * quint32(anim.frames.size());
                }
            }
            l.frameLists.append(lists);
        }
        return l;
    }

    QList<QList<TxaAnim>> textures;
    QByteArray pixelArea;
    qint64 textureCount = -1;
};

// An archive of one texture with one animation whose only frame's pixels lie at `at`. Its length
// does not depend on `at`, so a test can place the frame relative to the archive's end.
inline QByteArray oneFrameArchive(const QByteArray &name, quint32 at)
{
    return TxaBuilder().texture({{name, {at}}}).build();
}

// An 8-bit TIM2 file: a 64-byte header (width at 36, height at 38, other bytes a pattern),
// the pixels, then `tail` (the palette and anything behind it).
inline QByteArray tim2File(quint16 width, quint16 height, const QByteArray &pixels,
                           const QByteArray &tail)
{
    QByteArray header(64, '\0');
    for (int i = 0; i < 64; ++i)
        header[i] = char(0x40 + i);
    setTim2Size(header, width, height);
    return header + pixels + tail;
}
