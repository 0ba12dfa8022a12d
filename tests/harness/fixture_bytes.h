#pragma once

#include <QByteArray>
#include <QtEndian>

// Integers as fixture bytes, in either byte order.
inline QByteArray le32(quint32 v)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(v, bytes.data());
    return bytes;
}

inline QByteArray be32(quint32 v)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(v, bytes.data());
    return bytes;
}

inline void setLe32(QByteArray &bytes, qsizetype at, quint32 v)
{
    qToLittleEndian(v, bytes.data() + at);
}

inline void setLe16(QByteArray &bytes, qsizetype at, quint16 v)
{
    qToLittleEndian(v, bytes.data() + at);
}

// The picture size in a TIM2 file's header: width at 36, height at 38.
inline void setTim2Size(QByteArray &file, quint16 width, quint16 height)
{
    setLe16(file, 36, width);
    setLe16(file, 38, height);
}

inline quint32 le32At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
