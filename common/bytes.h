/*
 * Reads and writes fixed-width integers byte by byte, so neither the pointer's alignment nor the
 * host's byte order matters.
 */
#pragma once

#include <QtGlobal>

// Fixed-width integers in byte buffers, in either byte order.
inline quint16 getLe16(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}

inline quint32 getLe32(const uchar *p)
{
    // Each byte is widened to quint32 first, because a byte of 0x80 or more shifted 24 places as
    // an int would overflow.
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

inline quint32 getBe32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

inline void putLe32(uchar *p, quint32 v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
    p[2] = uchar(v >> 16);
    p[3] = uchar(v >> 24);
}

inline void putBe32(uchar *p, quint32 v)
{
    p[0] = uchar(v >> 24);
    p[1] = uchar(v >> 16);
    p[2] = uchar(v >> 8);
    p[3] = uchar(v);
}
