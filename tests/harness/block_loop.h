#pragma once

#include <QByteArray>

// The reference for block copies: 16-byte reads through one buffer from `start`, each read that
// delivers anything followed by a write of the whole buffer, at most `maxBlocks` of them; the
// copy stops after a read that delivers part of a block. `end` is where the input stands after.
inline QByteArray blockLoop(const QByteArray &in, qsizetype start, quint64 maxBlocks,
                            QByteArray &buffer, qsizetype &end)
{
    QByteArray out;
    qsizetype at = start;
    for (quint64 n = 0; n < maxBlocks; ++n) {
        const qsizetype got = qBound<qsizetype>(0, in.size() - at, qsizetype(16));
        if (got == 0)
            break;
        buffer.replace(0, got, in.mid(at, got));
        at += got;
        out += buffer;
        if (got < 16)
            break;
    }
    end = at;
    return out;
}
