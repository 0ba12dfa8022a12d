#include "common/cfile.h"

#include <QFile>
#include <QFileInfo>

CFile &CFile::operator=(CFile &&other) noexcept
{
    if (this != &other) {
        close();
        f = other.f;
        other.f = nullptr;
    }
    return *this;
}

bool CFile::close()
{
    if (!f)
        return true;
    const bool ok = std::fclose(f) == 0;
    f = nullptr;
    return ok;
}

CFile openFile(const QString &path, const char *mode)
{
    const QByteArray name = QFile::encodeName(path);
    CFile file(std::fopen(name.constData(), mode));
    if (file && mode[0] == 'r' && QFileInfo(path).size() >= kMaxInputSize)
        return CFile();
    return file;
}
