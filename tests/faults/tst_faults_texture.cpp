// The texture tools under faults: a disk that fills up part way through a write, a read-only
// archive, an output folder that cannot be made, a working directory without write access.
// Each tool runs in a child process (fault_child.h); the test checks what it left.

#include "../texture/txa_builder.h"
#include "../texture/txa_run.h"
#include "fault_child.h"
#include "sscf_builder.h"
#include "texture/tim2_interlace.h"
#include "tree_state.h"
#include "work_dir.h"

#include <QtTest>

namespace {

// 32 x 16 pixels and a palette: 1600 bytes, and as many for each conversion.
QByteArray texture()
{
    return tim2File(32, 16, pattern(512, 1), pattern(1024, 2));
}

// One texture with three frames of 16 x 4 pixels, the template for it (1152 bytes, and as many
// for each frame file), and the frame files' names.
struct TxaFixture
{
    TxaFixture()
    {
        TxaBuilder b;
        pixels = {pattern(64, 1), pattern(64, 2), pattern(64, 3)};
        for (const QByteArray &p : pixels)
            offsets << b.pixels(p);
        archive = b.texture({{"walk", {offsets[0], offsets[1]}}, {"idle", {offsets[2]}}}).build();
    }

    QByteArray frame(int i) const { return tim2File(16, 4, pixels[i], tail); }

    QList<QByteArray> pixels;
    QList<quint32> offsets;
    QByteArray archive;
    const QByteArray tail = pattern(1024, 9);
    const QByteArray templateFile = tim2File(16, 4, pattern(64, 8), pattern(1024, 9));
    const QStringList names{"idle.tm2", "walk (2).tm2", "walk.tm2"};
};

QStringList prefixed(const QString &prefix, const QStringList &names)
{
    QStringList out;
    for (const QString &name : names)
        out << prefix + name;
    return out;
}

} // namespace

class TextureFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void interlaceFullDisk_data();
    void interlaceFullDisk();
    void interlaceReadOnlyInput();
    void interlaceUnwritableWorkDir();

    void extractFullDisk_data();
    void extractFullDisk();
    void extractTemplateCopyFails();
    void extractTemplateFrameTooLarge_data();
    void extractTemplateFrameTooLarge();
    void extractReadOnlyArchive();
    void extractFolderCannotBeMade();
    void extractUnwritableWorkDir();

    void insertFullDisk();
    void insertReadOnlyArchive();
    void insertUnwritableWorkDir();
};

void TextureFaultsTest::interlaceFullDisk_data()
{
    QTest::addColumn<bool>("interlace");
    QTest::addColumn<qint64>("limit");
    for (bool interlace : {true, false}) {
        const char *way = interlace ? "enc" : "dec";
        QTest::addRow("among the pixels, %s", way) << interlace << qint64(300);
        QTest::addRow("in the palette, %s", way) << interlace << qint64(1500);
    }
}

// An output that fills up is not left cut short to pass for the converted texture; the input
// stays as it was, and the result is true as ever.
void TextureFaultsTest::interlaceFullDisk()
{
    QFETCH(bool, interlace);
    QFETCH(qint64, limit);
    WorkDir work;
    QVERIFY(writeFile("in.tm2", texture()));

    const int code = runUnderFault(
        {limit, false, {}}, [&] { return tim2Interlace("in.tm2", "in_ENC.tm2", interlace); });

    QCOMPARE(code, 1);
    QCOMPARE(readFile("in.tm2"), texture());
    QCOMPARE(entriesBelow(work.path()), QStringList{"in.tm2"});
}

// The interlacer only reads its input: a read-only one converts as any other.
void TextureFaultsTest::interlaceReadOnlyInput()
{
    WorkDir work;
    QVERIFY(writeFile("in.tm2", texture()));
    QVERIFY(tim2Interlace("in.tm2", "expected.tm2", true));
    QVERIFY(makeReadOnlyFile("in.tm2"));
    QVERIFY(openToAll(work.path()));
    REQUIRE_UNPRIVILEGED_WRITE(work.path());

    QCOMPARE(runUnderFault({-1, true, {}}, [] { return tim2Interlace("in.tm2", "out.tm2", true); }),
             1);

    QCOMPARE(readFile("out.tm2"), readFile("expected.tm2"));
}

// The output cannot be made in the working directory: nothing is written, true as ever.
void TextureFaultsTest::interlaceUnwritableWorkDir()
{
    WorkDir work;
    QVERIFY(writeFile("in.tm2", texture()));
    QVERIFY(openToAll(work.path()));
    REQUIRE_UNPRIVILEGED_WRITE(work.path());
    QVERIFY(makeReadOnlyFolder("locked"));

    const int code = runUnderFault({-1, true, work.path("locked")}, [&] {
        return tim2Interlace(work.path("in.tm2"), "in_ENC.tm2", true);
    });

    QCOMPARE(code, 1);
    QCOMPARE(readFile("in.tm2"), texture());
    QCOMPARE(entriesBelow(work.path()), QStringList({"in.tm2", "locked/"}));
}

void TextureFaultsTest::extractFullDisk_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("written");
    QTest::newRow("no room for a frame file") << qint64(600) << false;
    QTest::newRow("room for each") << qint64(1152) << true;
}

// Frame files that fill up are not left cut short, where an insertion would take them for the
// frames; the archive and the template stay as they were.
void TextureFaultsTest::extractFullDisk()
{
    QFETCH(qint64, limit);
    QFETCH(bool, written);
    WorkDir work;
    const TxaFixture f;
    QVERIFY(writeFile("in/a.TXA", f.archive));
    QVERIFY(writeFile("in/t.tm2", f.templateFile));

    const int code = runUnderFault({limit, false, {}}, [&] {
        return extractArchive(work.path("in/a.TXA"), {work.path("in/t.tm2")}).size();
    });

    QCOMPARE(code, 1); // one texture asked for
    QCOMPARE(readFile("in/a.TXA"), f.archive);
    QCOMPARE(readFile("in/t.tm2"), f.templateFile);
    QStringList expected{"TXA - a.TXA/", "in/", "in/a.TXA", "in/t.tm2"};
    if (written) {
        expected += prefixed("TXA - a.TXA/", f.names);
        QCOMPARE(readFile("TXA - a.TXA/walk.tm2"), f.frame(0));
        QCOMPARE(readFile("TXA - a.TXA/idle.tm2"), f.frame(2));
    }
    expected.sort();
    QCOMPARE(entriesBelow(work.path()), expected);
}

// The template is a frame file of an earlier run, and no copy of it can be made to read from
// while the frames are replaced: the texture is skipped, so every earlier frame file stays as
// it was, and no part of the copy is left.
void TextureFaultsTest::extractTemplateCopyFails()
{
    WorkDir work;
    const TxaFixture f;
    QVERIFY(writeFile("a.TXA", f.archive));
    QVERIFY(writeFile("t.tm2", f.templateFile));
    QCOMPARE(extractArchive("a.TXA", {"t.tm2"}).size(), 1);
    QByteArray changed = f.archive;
    for (quint32 offset : f.offsets)
        changed.replace(int(offset), 64, pattern(64, 40));
    QVERIFY(writeFile("a.TXA", changed));

    // Less than the template's 1152 bytes.
    const int code = runUnderFault(
        {600, false, {}}, [] { return extractArchive("a.TXA", {"TXA - a.TXA/walk.tm2"}).size(); });

    QCOMPARE(code, 1);
    QCOMPARE(entriesBelow("TXA - a.TXA"), f.names);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(readFile("TXA - a.TXA/" + f.names[2 - i]), f.frame(i));
}

void TextureFaultsTest::extractTemplateFrameTooLarge_data()
{
    QTest::addColumn<QString>("picked");   // the frame file picked as the template
    QTest::addColumn<bool>("throughLink"); // picked through a symbolic link from outside
    QTest::newRow("the first frame") << "walk.tm2" << false;
    QTest::newRow("a later frame") << "walk (2).tm2" << false;
    QTest::newRow("the first frame, through a link") << "walk.tm2" << true;
    QTest::newRow("a later frame, through a link") << "walk (2).tm2" << true;
}

// A frame file of an earlier run is picked as the template. Its 51 pixels are written in 4 whole
// blocks, so its tail starts 13 bytes earlier and each new frame is 16 bytes longer than it: a
// file size limit of the template's own size lets its copy be made and fails every frame. The
// picked frame file keeps the template's bytes, the others are removed, no work file is left.
void TextureFaultsTest::extractTemplateFrameTooLarge()
{
    QFETCH(QString, picked);
    QFETCH(bool, throughLink);
    WorkDir work;
    const auto archive = [](char seed) {
        TxaBuilder b;
        QList<quint32> at;
        for (char i = 0; i < 3; ++i)
            at << b.pixels(pattern(64, char(seed + i)));
        return b.texture({{"walk", {at[0], at[1]}}, {"idle", {at[2]}}}).build();
    };
    QVERIFY(writeFile("in/a.TXA", archive(1)));
    QVERIFY(writeFile("in/t.tm2", tim2File(17, 3, pattern(51, 9), pattern(1024, 7))));
    QCOMPARE(extractArchive("in/a.TXA", {"in/t.tm2"}).size(), 1);
    QString templatePath = "TXA - a.TXA/" + picked;
    if (throughLink) {
        QVERIFY(QFile::link(work.path(templatePath), "in/link.tm2"));
        templatePath = "in/link.tm2";
    }
    const QByteArray before = readFile(templatePath);
    QCOMPARE(before.size(), 1152);
    QVERIFY(writeFile("in/a.TXA", archive(40)));
    const QStringList in = treeState("in");

    const int code = runUnderFault({before.size(), false, {}}, [&] {
        return extractArchive("in/a.TXA", {templatePath}).size();
    });

    QCOMPARE(code, 1);
    QVERIFY2(QFileInfo::exists("TXA - a.TXA/" + picked), "the template's frame file is gone");
    QCOMPARE(readFile("TXA - a.TXA/" + picked), before);
    QVERIFY(isOwnRegularFile("TXA - a.TXA/" + picked));
    QCOMPARE(entriesBelow("TXA - a.TXA").join(u'|'), picked);
    QCOMPARE(treeState("in"), in);
}

// Extraction only reads the archive: a read-only one extracts in full.
void TextureFaultsTest::extractReadOnlyArchive()
{
    WorkDir work;
    const TxaFixture f;
    QVERIFY(writeFile("a.TXA", f.archive));
    QVERIFY(writeFile("t.tm2", f.templateFile));
    QVERIFY(makeReadOnlyFile("a.TXA"));
    QVERIFY(openToAll(work.path()));
    REQUIRE_UNPRIVILEGED_WRITE(work.path());

    QCOMPARE(
        runUnderFault({-1, true, {}}, [] { return extractArchive("a.TXA", {"t.tm2"}).size(); }), 1);

    QCOMPARE(entriesBelow("TXA - a.TXA"), f.names);
    QCOMPARE(readFile("TXA - a.TXA/walk (2).tm2"), f.frame(1));
}

// A file holds the output folder's name: no frame file can be written, that file untouched.
void TextureFaultsTest::extractFolderCannotBeMade()
{
    WorkDir work;
    const TxaFixture f;
    QVERIFY(writeFile("a.TXA", f.archive));
    QVERIFY(writeFile("t.tm2", f.templateFile));
    QVERIFY(writeFile("TXA - a.TXA", "mine"));

    QCOMPARE(runUnderFault({}, [] { return extractArchive("a.TXA", {"t.tm2"}).size(); }), 1);

    QCOMPARE(readFile("TXA - a.TXA"), QByteArray("mine"));
    QCOMPARE(readFile("a.TXA"), f.archive);
    QCOMPARE(entriesBelow(work.path()), QStringList({"TXA - a.TXA", "a.TXA", "t.tm2"}));
}

// The output folder cannot be made where the extraction runs: nothing is written.
void TextureFaultsTest::extractUnwritableWorkDir()
{
    WorkDir work;
    const TxaFixture f;
    QVERIFY(writeFile("a.TXA", f.archive));
    QVERIFY(writeFile("t.tm2", f.templateFile));
    QVERIFY(openToAll(work.path()));
    REQUIRE_UNPRIVILEGED_WRITE(work.path());
    QVERIFY(makeReadOnlyFolder("locked"));

    const int code = runUnderFault({-1, true, work.path("locked")}, [&] {
        return extractArchive(work.path("a.TXA"), {work.path("t.tm2")}).size();
    });

    QCOMPARE(code, 1);
    QCOMPARE(entriesBelow(work.path()), QStringList({"a.TXA", "locked/", "t.tm2"}));
}

// Insertion writes in place and never grows the archive. A file size limit inside the
// archive (a disk that refuses the blocks past it) leaves the frames below it inserted and
// every byte past it as it was; nothing else is written.
void TextureFaultsTest::insertFullDisk()
{
    WorkDir work;
    const TxaFixture f;
    const QList<QByteArray> edited{pattern(64, 21), pattern(64, 22), pattern(64, 23)};
    QVERIFY(writeFile("frames/walk.tm2", tim2File(16, 4, edited[0], f.tail)));
    QVERIFY(writeFile("frames/walk (2).tm2", tim2File(16, 4, edited[1], f.tail)));
    QVERIFY(writeFile("frames/idle.tm2", tim2File(16, 4, edited[2], f.tail)));
    QVERIFY(writeFile("whole.TXA", f.archive));
    QVERIFY(insertArchive("whole.TXA", "frames"));
    const QByteArray whole = readFile("whole.TXA");
    QVERIFY(QFile::remove("whole.TXA"));
    // Inside the second frame's pixels.
    const qint64 limit = f.offsets[1] + 24;
    QVERIFY(writeFile("a.TXA", f.archive));

    runUnderFault({limit, false, {}}, [] { return insertArchive("a.TXA", "frames") ? 1 : 0; });

    QCOMPARE(readFile("a.TXA"), whole.left(int(limit)) + f.archive.mid(int(limit)));
    QCOMPARE(entriesBelow(work.path()), QStringList({"a.TXA", "frames/", "frames/idle.tm2",
                                                     "frames/walk (2).tm2", "frames/walk.tm2"}));
}

// An archive that cannot be written: the insertion does nothing.
void TextureFaultsTest::insertReadOnlyArchive()
{
    WorkDir work;
    const TxaFixture f;
    QVERIFY(writeFile("a.TXA", f.archive));
    QVERIFY(writeFile("frames/walk.tm2", tim2File(16, 4, pattern(64, 30), f.tail)));
    QVERIFY(makeReadOnlyFile("a.TXA"));
    QVERIFY(openToAll(work.path()));
    REQUIRE_UNPRIVILEGED_WRITE(work.path());

    QCOMPARE(runUnderFault({-1, true, {}}, [] { return insertArchive("a.TXA", "frames") ? 1 : 0; }),
             0);

    QCOMPARE(readFile("a.TXA"), f.archive);
    QCOMPARE(entriesBelow(work.path()), QStringList({"a.TXA", "frames/", "frames/walk.tm2"}));
}

// Insertion writes nothing but the archive: a working directory without write access is no
// hindrance.
void TextureFaultsTest::insertUnwritableWorkDir()
{
    WorkDir work;
    const TxaFixture f;
    const QByteArray edited = pattern(64, 31);
    QVERIFY(writeFile("a.TXA", f.archive));
    QVERIFY(writeFile("frames/walk.tm2", tim2File(16, 4, edited, f.tail)));
    QVERIFY(openToAll(work.path()));
    REQUIRE_UNPRIVILEGED_WRITE(work.path());
    QVERIFY(QFile::setPermissions("a.TXA", QFile::permissions("a.TXA") | QFile::WriteOther));
    QVERIFY(makeReadOnlyFolder("locked"));

    const int code = runUnderFault({-1, true, work.path("locked")}, [&] {
        return insertArchive(work.path("a.TXA"), work.path("frames")) ? 1 : 0;
    });

    QCOMPARE(code, 1);
    QCOMPARE(readFile("a.TXA"), QByteArray(f.archive).replace(int(f.offsets[0]), 64, edited));
    QCOMPARE(entriesBelow("locked"), QStringList());
}

QTEST_GUILESS_MAIN(TextureFaultsTest)
#include "tst_faults_texture.moc"
