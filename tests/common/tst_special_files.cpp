// A folder or a named pipe where a tool expects one of its files. An input of that kind is a
// file that does not open: the tool does exactly what it does when the file is missing. An
// output of that kind is never written: a pipe is refused as a folder always was. No tool waits
// on a pipe: each run is a child under a time limit.

#include "../faults/fault_child.h"
#include "../texture/txa_builder.h"
#include "../texture/txa_run.h"
#include "common/file_copy.h"
#include "sound/sound_shrink.h"
#include "sound/sscf_extract.h"
#include "sound/sscf_insert.h"
#include "sound/vag_convert.h"
#include "sscf_builder.h"
#include "texture/tim2_interlace.h"
#include "work_dir.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QtTest>
#include <functional>
#include <sys/stat.h>

namespace {

enum class Role { Input, Output };
enum class Kind { Missing, Folder, Pipe };

struct ToolCase
{
    const char *name;
    Role role;
    QString special;             // the path that becomes a folder or a pipe
    std::function<void()> setup; // the other files of the run
    std::function<int()> run;    // the tool's result as a code from 0 to 200
};

const QString kArchive = QStringLiteral("game.SSCF");
const QString kFolder = QStringLiteral("SSCF - game.SSCF");

QByteArray tim2Texture()
{
    return tim2File(32, 16, pattern(512, 1), pattern(1024, 2));
}

// The sound archive and, beside it, sound files that differ from its entries, so that a
// rebuild shows which entries came from a file.
void writeSoundFolder()
{
    writeFile(
        kArchive,
        SscfBuilder().atrac3(riffBody(64, 1)).vag(pattern(48, 2)).vag(pattern(32, 3)).build());
    writeFile(kFolder + "/@ATRAC3/0.at3", riffBody(96, 4));
    writeFile(kFolder + "/@VAG/0.vag", SscfBuilder::vagFile(pattern(64, 5)));
    writeFile(kFolder + "/@VAG/1.vag", SscfBuilder::vagFile(pattern(16, 6)));
}

// A TXA archive of one animation "walk" with two frames, 16 x 2 pixels each.
void writeTxaArchive()
{
    TxaBuilder builder;
    const quint32 first = builder.pixels(pattern(32, 1));
    const quint32 second = builder.pixels(pattern(32, 2));
    writeFile("a.TXA", builder.texture({{"walk", {first, second}}}).build());
}

void writeFrameFiles()
{
    writeFile("frames/walk.tm2", tim2File(16, 2, pattern(32, 3), pattern(1024, 4)));
    writeFile("frames/walk (2).tm2", tim2File(16, 2, pattern(32, 5), pattern(1024, 6)));
}

int code(bool result)
{
    return result ? 1 : 0;
}

// The rebuild's -1, 0 or overflow in bytes.
int code(qint32 result)
{
    return int(qBound(qint32(0), result + 1, qint32(200)));
}

// How many templates the extraction asked for; 200 when the archive did not open.
int code(const QStringList &captions)
{
    return captions == QStringList{QStringLiteral("not run")} ? 200 : int(captions.size());
}

QList<ToolCase> toolCases()
{
    const auto none = [] {};
    return {
        {"interlace, input", Role::Input, "in.tm2", none,
         [] { return code(tim2Interlace("in.tm2", "out.tm2", true)); }},
        {"interlace, output", Role::Output, "out.tm2", [] { writeFile("in.tm2", tim2Texture()); },
         [] { return code(tim2Interlace("in.tm2", "out.tm2", true)); }},
        {"vagConvert to VAG, input", Role::Input, "0.vag", none,
         [] { return code(vagConvert("0.vag", true)); }},
        {"vagConvert to entry, input", Role::Input, "0.vag", none,
         [] { return code(vagConvert("0.vag", false)); }},
        {"vagConvert to entry, output", Role::Output, "0.vag.tmp",
         [] { writeFile("0.vag", SscfBuilder::vagFile(pattern(64, 1))); },
         [] { return code(vagConvert("0.vag", false)); }},
        {"soundShrink, input", Role::Input, "a.vag", none,
         [] { return code(soundShrink("a.vag", 1, false)); }},
        {"soundShrink, output", Role::Output, "SHRINKED/a.vag",
         [] { writeFile("in/a.vag", SscfBuilder::vagFile(pattern(160, 1))); },
         [] { return code(soundShrink("in/a.vag", 1, false)); }},
        {"sscfExtract, archive", Role::Input, kArchive, none,
         [] { return code(sscfExtract(kArchive, false)); }},
        {"sscfExtract, sound file", Role::Output, kFolder + "/@VAG/0.vag",
         [] { writeFile(kArchive, SscfBuilder().vag(pattern(48, 1)).vag(pattern(32, 2)).build()); },
         [] { return code(sscfExtract(kArchive, false)); }},
        {"sscfInsert, archive", Role::Input, kArchive,
         [] { writeFile(kFolder + "/@VAG/0.vag", SscfBuilder::vagFile(pattern(64, 1))); },
         [] { return code(sscfInsert(kArchive, kFolder, 0, false)); }},
        {"sscfInsert, ATRAC3 file", Role::Input, kFolder + "/@ATRAC3/0.at3", writeSoundFolder,
         [] { return code(sscfInsert(kArchive, kFolder, 0, false)); }},
        {"sscfInsert, VAG file", Role::Input, kFolder + "/@VAG/0.vag", writeSoundFolder,
         [] { return code(sscfInsert(kArchive, kFolder, 0, false)); }},
        {"sscfInsert, raw VAG file", Role::Input, kFolder + "/@VAG/0.vag", writeSoundFolder,
         [] { return code(sscfInsert(kArchive, kFolder, 0, true)); }},
        {"copyToNewFile, source", Role::Input, "from.bin", none,
         [] { return code(copyToNewFile("from.bin", "to.bin")); }},
        {"TXA extraction, archive", Role::Input, "a.TXA",
         [] { writeFile("t.tm2", tim2File(16, 2, pattern(32, 3), pattern(1024, 4))); },
         [] { return code(extractArchive("a.TXA", {"t.tm2"})); }},
        {"TXA extraction, template", Role::Input, "walk.tm2", writeTxaArchive,
         [] { return code(extractArchive("a.TXA", {"walk.tm2"})); }},
        {"TXA extraction, frame file", Role::Output, "TXA - a.TXA/walk.tm2",
         [] {
             writeTxaArchive();
             writeFile("t.tm2", tim2File(16, 2, pattern(32, 3), pattern(1024, 4)));
         },
         [] { return code(extractArchive("a.TXA", {"t.tm2"})); }},
        {"TXA insertion, archive", Role::Input, "a.TXA", writeFrameFiles,
         [] { return code(insertArchive("a.TXA", "frames")); }},
        // The texture's frame size comes from the first frame file that opens: the second.
        {"TXA insertion, frame file", Role::Input, "frames/walk.tm2",
         [] {
             writeTxaArchive();
             writeFrameFiles();
         },
         [] { return code(insertArchive("a.TXA", "frames")); }},
    };
}

bool makeSpecial(Kind kind, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    switch (kind) {
    case Kind::Missing:
        return !QFileInfo::exists(path);
    case Kind::Folder:
        return QDir().mkdir(path);
    case Kind::Pipe:
        return mkfifo(QFile::encodeName(path).constData(), 0666) == 0;
    }
    return false;
}

bool isStill(Kind kind, const QString &path)
{
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return kind == Kind::Missing;
    if (kind == Kind::Folder)
        return S_ISDIR(info.st_mode) && QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
    return kind == Kind::Pipe && S_ISFIFO(info.st_mode);
}

// Every entry below the working directory but `skipped`, with what it holds: a file's length
// and digest, or its kind.
QStringList treeWithout(const QString &skipped)
{
    QStringList tree;
    QDirIterator it(QStringLiteral("."),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next().mid(2);
        if (path == skipped)
            continue;
        const QFileInfo info = it.fileInfo();
        QString what;
        if (info.isSymLink())
            what = QStringLiteral("link");
        else if (info.isDir())
            what = QStringLiteral("folder");
        else if (!info.isFile())
            what = QStringLiteral("special");
        else
            what = QString::number(info.size()) + u' ' +
                   QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1).toHex();
        tree << path + QStringLiteral(": ") + what;
    }
    tree.sort();
    return tree;
}

struct Outcome
{
    int result = -1;
    QStringList tree;
};

} // namespace

Q_DECLARE_METATYPE(Kind)

class SpecialFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void treatedAsFilesThatDoNotOpen_data();
    void treatedAsFilesThatDoNotOpen();

private:
    // Runs the case in a fresh working directory with its special path of the given kind.
    Outcome runCase(const ToolCase &tool, Kind kind);
};

Outcome SpecialFilesTest::runCase(const ToolCase &tool, Kind kind)
{
    WorkDir work;
    tool.setup();
    Outcome outcome;
    if (!makeSpecial(kind, tool.special))
        return outcome;
    outcome.result = runWithin(10, tool.run);
    outcome.tree = treeWithout(tool.special);
    if (!isStill(kind, tool.special))
        outcome.tree << QStringLiteral("the special file changed");
    return outcome;
}

void SpecialFilesTest::treatedAsFilesThatDoNotOpen_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<Kind>("kind");
    const QList<ToolCase> cases = toolCases();
    for (int i = 0; i < cases.size(); ++i) {
        if (cases[i].role == Role::Input)
            QTest::addRow("%s, folder", cases[i].name) << i << Kind::Folder;
        QTest::addRow("%s, pipe", cases[i].name) << i << Kind::Pipe;
    }
}

void SpecialFilesTest::treatedAsFilesThatDoNotOpen()
{
    QFETCH(int, index);
    QFETCH(Kind, kind);
    const ToolCase tool = toolCases().at(index);

    // An input that is missing; an output that is a folder, which the C library never opens
    // for writing.
    const Outcome expected = runCase(tool, tool.role == Role::Input ? Kind::Missing : Kind::Folder);
    QVERIFY(expected.result >= 0 && expected.result <= 200);
    const Outcome got = runCase(tool, kind);
    QVERIFY2(got.result != kChildKilled + SIGALRM, "the tool waited on the pipe");
    QCOMPARE(got.result, expected.result);
    QCOMPARE(got.tree, expected.tree);
}

QTEST_MAIN(SpecialFilesTest)
#include "tst_special_files.moc"
