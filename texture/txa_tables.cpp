#include "texture/txa_tables.h"

#include "common/bytes.h"

#include <cstring>

namespace {

// Reads fields one after another from a position kept here, so that a field past the
// archive's end reads as 0 and the fields behind it are still looked for where the layout
// puts them. Nothing is read, and no seek is made, beyond the archive's end.
class FieldReader
{
public:
    explicit FieldReader(std::FILE *archive) : f(archive), size(quint64(txaStreamSize(archive))) {}

    void seek(quint64 to) { pos = to; }
    void skip(quint64 count) { pos += count; }

    // The next `count` bytes, or `count` zero bytes when they are not all there.
    void bytes(void *out, size_t count)
    {
        std::memset(out, 0, count);
        if (pos > size || count > size - pos || !read(out, count))
            std::memset(out, 0, count);
        pos += count;
    }

    quint16 u16()
    {
        uchar b[2];
        bytes(b, sizeof b);
        return getLe16(b);
    }

    quint32 u32()
    {
        uchar b[4];
        bytes(b, sizeof b);
        return getLe32(b);
    }

private:
    bool read(void *out, size_t count)
    {
        // pos lies inside the archive, which is below 2 GiB.
        if (pos != streamPos && std::fseek(f, long(pos), SEEK_SET) != 0) {
            streamPos = kUnknown;
            return false;
        }
        const bool whole = std::fread(out, 1, count, f) == count;
        streamPos = whole ? pos + count : kUnknown;
        return whole;
    }

    static constexpr quint64 kUnknown = ~quint64(0);
    std::FILE *f;
    quint64 size;
    quint64 pos = 0;
    quint64 streamPos = kUnknown;
};

} // namespace

qint64 txaStreamSize(std::FILE *stream)
{
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return 0;
    const long size = std::ftell(stream);
    return size < 0 ? 0 : qint64(size);
}

QString txaAnimationName(const TxaAnimation &animation)
{
    return QString::fromLatin1(animation.name, qsizetype(qstrnlen(animation.name, txa::kNameSize)));
}

bool readTxaTables(std::FILE *archive, TxaTables &tables)
{
    std::memset(&tables, 0, sizeof tables);
    FieldReader in(archive);

    in.seek(txa::kTextureCountAt);
    tables.textureCount = in.u32();
    if (tables.textureCount > txa::kMaxTextures)
        return false;
    for (quint32 t = 0; t < tables.textureCount; ++t) {
        in.seek(txa::kTexturesAt + txa::kTextureSize * t);
        tables.textures[t].animationCount = in.u16();
    }

    // Only texture 0's animation records have a stored place; each later texture's records
    // follow where the reading of the texture before it ended.
    in.seek(txa::kAnimationTableOffsetAt);
    in.seek(in.u32());
    for (quint32 t = 0; t < tables.textureCount; ++t) {
        TxaTexture &texture = tables.textures[t];
        if (texture.animationCount > txa::kMaxAnimations)
            return false;
        for (quint32 a = 0; a < texture.animationCount; ++a) {
            TxaAnimation &animation = texture.animations[a];
            in.bytes(animation.name, txa::kNameSize);
            in.skip(2);
            animation.frameCount = in.u16();
            animation.frameListOffset = in.u32();
        }
        for (quint32 a = 0; a < texture.animationCount; ++a) {
            TxaAnimation &animation = texture.animations[a];
            if (animation.frameListOffset == 0)
                continue;
            if (animation.frameCount > txa::kMaxFrames)
                return false;
            in.seek(animation.frameListOffset);
            for (quint64 i = 0; i < animation.frameCount; ++i) {
                animation.pixelOffsets[i] = in.u32();
                in.skip(txa::kFrameSize - 4);
            }
            animation.framesRead = animation.frameCount;
        }
    }
    return true;
}
