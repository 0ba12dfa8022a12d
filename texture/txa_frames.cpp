#include "texture/txa_frames.h"

#include <QLatin1String>

namespace {

// True when the frame at (animation g, index i) shows pixels already met at (g2, i2) with
// g2 <= g and i2 <= i. A frame above index i in an earlier animation does not count.
bool repeatsEarlierFrame(const TxaTexture &texture, quint32 g, quint64 i)
{
    const quint64 offset = texture.animations[g].pixelOffsets[i];
    for (quint32 g2 = 0; g2 <= g; ++g2) {
        const TxaAnimation &earlier = texture.animations[g2];
        const quint64 end = g2 == g ? i : qMin(i + 1, earlier.framesRead);
        for (quint64 i2 = 0; i2 < end; ++i2) {
            if (earlier.pixelOffsets[i2] == offset)
                return true;
        }
    }
    return false;
}

} // namespace

void walkTxaFrames(const TxaTexture &texture, const TxaFrameVisitor &visit)
{
    const quint32 animations = qMin(texture.animationCount, txa::kMaxAnimations);
    for (quint32 g = 0; g < animations; ++g) {
        const TxaAnimation &animation = texture.animations[g];
        const quint64 frames = qMin(animation.framesRead, quint64(txa::kMaxFrames));
        for (quint64 i = 0; i < frames; ++i) {
            const quint64 offset = animation.pixelOffsets[i];
            if (offset != 0 && !repeatsEarlierFrame(texture, g, i))
                visit(animation, i, offset);
        }
    }
}

QString txaFramePath(const QString &folder, const QString &name, quint64 index)
{
    QString safeName = name;
    for (QChar &c : safeName) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    QString path = folder + u'/' + safeName;
    if (index > 0)
        path += QLatin1String(" (") + QString::number(index + 1) + u')';
    return path + QLatin1String(".tm2");
}
