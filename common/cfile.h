#pragma once

#include <QString>
#include <cstdio>

// Positions in the files we handle are signed 32-bit: inputs must stay below this size.
constexpr qint64 kMaxInputSize = qint64(1) << 31;

// One C stdio stream, closed when the owner goes away.
class CFile
{
public:
    CFile() = default;
    explicit CFile(std::FILE *stream) : f(stream) {}
    CFile(CFile &&other) noexcept : f(other.f) { other.f = nullptr; }
    CFile &operator=(CFile &&other) noexcept;
    CFile(const CFile &) = delete;
    CFile &operator=(const CFile &) = delete;
    ~CFile() { close(); }

    std::FILE *get() const { return f; }
    explicit operator bool() const { return f != nullptr; }
    // Closes the stream; false when buffered data could not be written out.
    bool close();

private:
    std::FILE *f = nullptr;
};

// Opens a path with the C library, through the platform's file-name encoding, in a mode such as
// "rb", "rb+" or "wb". Only a regular file opens: a folder, a named pipe, a device or a socket
// counts as a file that cannot be opened, except that an output ("w...") may be a character
// device such as the null device. Opening never waits, not even on a named pipe that nobody
// holds open. When the mode reads ("r..."), a file of kMaxInputSize bytes or more is refused as
// if it could not be opened.
CFile openFile(const QString &path, const char *mode);

// Creates `path` as a new file of its own and opens it for writing, as "wb" would. Whatever
// stands at the path is replaced, never written through: a link (it goes, not what it leads
// to), a file with other names (this name goes, the others keep it), a device, an earlier
// output. Where the name cannot be removed (its folder is read-only, or not ours), an earlier
// output that is a regular file of the user's own with that one name is emptied and written
// over instead; anything else there is a failure. A folder or a named pipe in the way is a
// failure, as with openFile.
CFile createFile(const QString &path);

// True when createFile(output) would write over or remove the file at `input`: the file that
// stands at `output` itself (a link there would be replaced, not followed) is `input`'s file,
// by its path or by another of its names.
bool createWouldTake(const QString &output, const QString &input);

// openFile without the size limit, for a copy that moves a file whole and never seeks in it.
CFile openFileOfAnySize(const QString &path, const char *mode);
