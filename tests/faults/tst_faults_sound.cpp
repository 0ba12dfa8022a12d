// The sound tools under faults: a disk that fills up part way through a write, a read-only
// archive, an output folder that cannot be made, a working directory without write access.
// Each tool runs in a child process (fault_child.h); the test checks what it left.

#include "fault_child.h"
#include "sound/sound_shrink.h"
#include "sound/sscf_extract.h"
#include "sound/sscf_insert.h"
#include "sound/vag_convert.h"
#include "sscf_builder.h"
#include "work_dir.h"

#include <QtTest>

namespace {

QStringList extractionFolders()
{
    return {"SSCF - a.SSCF/", "SSCF - a.SSCF/@ATRAC3/", "SSCF - a.SSCF/@VAG/"};
}

// An archive "a.SSCF" to rebuild and its folder holding one VAG sound of `data`.
bool writeRebuildInputs(const QByteArray &archive, const QByteArray &data)
{
    return writeFile("a.SSCF", archive) &&
           writeFile("SSCF - a.SSCF/@VAG/0.vag", SscfBuilder::vagFile(data)) &&
           QDir().mkpath("SSCF - a.SSCF/@ATRAC3");
}

// What writeRebuildInputs made, as entriesBelow lists it.
QStringList rebuildInputs()
{
    QStringList names = extractionFolders() << "SSCF - a.SSCF/@VAG/0.vag"
                                            << "a.SSCF";
    names.sort();
    return names;
}

} // namespace

class SoundFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void vagConvertFullDisk_data();
    void vagConvertFullDisk();
    void vagConvertUnwritableFolder_data();
    void vagConvertUnwritableFolder();
    void vagConvertReadOnlyFile();

    void extractFullDisk_data();
    void extractFullDisk();
    void extractReadOnlyArchive();
    void extractFolderCannotBeMade();
    void extractUnwritableWorkDir();

    void rebuildCacheCannotBeMade_data();
    void rebuildCacheCannotBeMade();
    void rebuildReadOnlyArchive();
    void rebuildUnwritableWorkDir();

    void shrinkFullDisk_data();
    void shrinkFullDisk();
    void shrinkFolderCannotBeMade();
    void shrinkUnwritableWorkDir();
};

void SoundFaultsTest::vagConvertFullDisk_data()
{
    QTest::addColumn<bool>("toVag");
    QTest::newRow("to VAG") << true;
    QTest::newRow("to entry") << false;
}

// The converted file fills up half way: false, the sound as it was, no ".tmp" left.
void SoundFaultsTest::vagConvertFullDisk()
{
    QFETCH(bool, toVag);
    WorkDir work;
    const QByteArray data = pattern(4000, 1);
    const QByteArray before = toVag ? SscfBuilder::vagEntry(data) : SscfBuilder::vagFile(data);
    QVERIFY(writeFile("0.vag", before));

    const int code = runUnderFault({2000, false, {}}, [&] { return vagConvert("0.vag", toVag); });

    QCOMPARE(code, 0);
    QCOMPARE(readFile("0.vag"), before);
    QCOMPARE(entriesBelow(work.path()), QStringList{"0.vag"});
}

void SoundFaultsTest::vagConvertUnwritableFolder_data()
{
    vagConvertFullDisk_data();
}

// The converted file cannot be made beside the sound: false, nothing changes.
void SoundFaultsTest::vagConvertUnwritableFolder()
{
    QFETCH(bool, toVag);
    WorkDir work;
    const QByteArray before =
        toVag ? SscfBuilder::vagEntry(pattern(64)) : SscfBuilder::vagFile(pattern(64));
    QVERIFY(writeFile("locked/0.vag", before));
    QVERIFY(openToAll(work.path()));
    REQUIRE_UNPRIVILEGED_WRITE(work.path());
    QVERIFY(makeReadOnlyFolder("locked"));

    const int code =
        runUnderFault({-1, true, {}}, [&] { return vagConvert(work.path("locked/0.vag"), toVag); });

    QCOMPARE(code, 0);
    QCOMPARE(readFile("locked/0.vag"), before);
    QCOMPARE(entriesBelow("locked"), QStringList{"0.vag"});
}

// A read-only sound in a folder that may be written: the conversion takes its place.
void SoundFaultsTest::vagConvertReadOnlyFile()
{
    WorkDir work;
    const QByteArray data = pattern(64);
    QVERIFY(writeFile("0.vag", SscfBuilder::vagEntry(data)));
    QVERIFY(makeReadOnlyFile("0.vag"));
    QVERIFY(openToAll(work.path()));
    REQUIRE_UNPRIVILEGED_WRITE(work.path());

    QCOMPARE(runUnderFault({-1, true, {}}, [] { return vagConvert("0.vag", true); }), 1);

    QCOMPARE(readFile("0.vag"), SscfBuilder::vagFile(data));
    QCOMPARE(entriesBelow(work.path()), QStringList{"0.vag"});
}

void SoundFaultsTest::extractFullDisk_data()
{
    QTest::addColumn<bool>("raw");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QStringList>("written");
    // The entries: 64 data bytes (a 144-byte VAG file, 112 bytes raw), an ATRAC3 of 3000 bytes
    // and 3000 data bytes.
    for (bool raw : {false, true}) {
        const char *kind = raw ? "raw" : "converted";
        QTest::addRow("no room, %s", kind) << raw << qint64(100) << QStringList();
        QTest::addRow("room for the small one, %s", kind)
            << raw << qint64(1000) << QStringList{"SSCF - a.SSCF/@VAG/0.vag"};
    }
}

// Files that fill up are not left behind cut short: a rebuild would take them for the sounds.
// The extraction goes on with the next entry and ends true; the archive stays as it was.
void SoundFaultsTest::extractFullDisk()
{
    QFETCH(bool, raw);
    QFETCH(qint64, limit);
    QFETCH(QStringList, written);
    WorkDir work;
    const QByteArray small = pattern(64, 1);
    const QByteArray archive =
        SscfBuilder().vag(small).atrac3(riffBody(3000, 2)).vag(pattern(3000, 3)).build();
    QVERIFY(writeFile(work.path("in/a.SSCF"), archive));

    const int code =
        runUnderFault({limit, false, {}}, [&] { return sscfExtract(work.path("in/a.SSCF"), raw); });

    QCOMPARE(code, 1);
    QCOMPARE(readFile(work.path("in/a.SSCF")), archive);
    QStringList expected = QStringList{"in/", "in/a.SSCF"} + extractionFolders() + written;
    expected.sort();
    QCOMPARE(entriesBelow(work.path()), expected);
    if (!written.isEmpty()) {
        QCOMPARE(readFile(written[0]),
                 raw ? SscfBuilder::vagEntry(small) : SscfBuilder::vagFile(small));
    }
}

// Extraction only reads: a read-only archive extracts in full.
void SoundFaultsTest::extractReadOnlyArchive()
{
    WorkDir work;
    const QByteArray data = pattern(64, 1);
    const QByteArray riff = riffBody(96, 2);
    QVERIFY(writeFile("a.SSCF", SscfBuilder().vag(data).atrac3(riff).build()));
    QVERIFY(makeReadOnlyFile("a.SSCF"));
    QVERIFY(openToAll(work.path()));
    REQUIRE_UNPRIVILEGED_WRITE(work.path());

    QCOMPARE(runUnderFault({-1, true, {}}, [] { return sscfExtract("a.SSCF", false); }), 1);

    QCOMPARE(readFile("SSCF - a.SSCF/@VAG/0.vag"), SscfBuilder::vagFile(data));
    QCOMPARE(readFile("SSCF - a.SSCF/@ATRAC3/0.at3"), riff);
}

// A file holds the extraction folder's name: no sound can be written, nothing else is touched.
void SoundFaultsTest::extractFolderCannotBeMade()
{
    WorkDir work;
    const QByteArray archive = SscfBuilder().vag(pattern(64)).atrac3(riffBody(96)).build();
    QVERIFY(writeFile("a.SSCF", archive));
    QVERIFY(writeFile("SSCF - a.SSCF", "mine"));

    QCOMPARE(runUnderFault({}, [] { return sscfExtract("a.SSCF", false); }), 1);

    QCOMPARE(readFile("SSCF - a.SSCF"), QByteArray("mine"));
    QCOMPARE(readFile("a.SSCF"), archive);
    QCOMPARE(entriesBelow(work.path()), QStringList({"SSCF - a.SSCF", "a.SSCF"}));
}

// The folders cannot be made where the extraction runs: the archive opens, nothing is written.
void SoundFaultsTest::extractUnwritableWorkDir()
{
    WorkDir work;
    const QByteArray archive = SscfBuilder().vag(pattern(64)).build();
    QVERIFY(writeFile("a.SSCF", archive));
    QVERIFY(openToAll(work.path()));
    REQUIRE_UNPRIVILEGED_WRITE(work.path());
    QVERIFY(makeReadOnlyFolder("locked"));

    const int code = runUnderFault({-1, true, work.path("locked")},
                                   [&] { return sscfExtract(work.path("a.SSCF"), false); });

    QCOMPARE(code, 1);
    QCOMPARE(entriesBelow(work.path()), QStringList({"a.SSCF", "locked/"}));
}

void SoundFaultsTest::rebuildCacheCannotBeMade_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("cacheIsFolder");
    QTest::newRow("no room for the copy") << qint64(1000) << false;
    QTest::newRow("a folder named cache.tmp") << qint64(-1) << true;
}

// Without its copy the rebuild writes nothing: -1, the archive as it was, no work file left.
void SoundFaultsTest::rebuildCacheCannotBeMade()
{
    QFETCH(qint64, limit);
    QFETCH(bool, cacheIsFolder);
    WorkDir work;
    const QByteArray archive = SscfBuilder().vag(pattern(3000)).build();
    QVERIFY(writeRebuildInputs(archive, pattern(16)));
    if (cacheIsFolder)
        QVERIFY(QDir().mkpath("cache.tmp"));

    const int code = runUnderFault({limit, false, {}}, [] {
        return sscfInsert("a.SSCF", "SSCF - a.SSCF", 0, false) == -1 ? 1 : 0;
    });

    QCOMPARE(code, 1);
    QCOMPARE(readFile("a.SSCF"), archive);
    QStringList expected = rebuildInputs();
    if (cacheIsFolder)
        expected << "cache.tmp/";
    expected.sort();
    QCOMPARE(entriesBelow(work.path()), expected);
}

// An archive that cannot be written: -1, unchanged, its copy removed.
void SoundFaultsTest::rebuildReadOnlyArchive()
{
    WorkDir work;
    const QByteArray archive = SscfBuilder().vag(pattern(64)).build();
    QVERIFY(writeRebuildInputs(archive, pattern(32)));
    QVERIFY(makeReadOnlyFile("a.SSCF"));
    QVERIFY(openToAll(work.path()));
    REQUIRE_UNPRIVILEGED_WRITE(work.path());

    const int code = runUnderFault({-1, true, {}}, [] {
        return sscfInsert("a.SSCF", "SSCF - a.SSCF", 0, false) == -1 ? 1 : 0;
    });

    QCOMPARE(code, 1);
    QCOMPARE(readFile("a.SSCF"), archive);
    QCOMPARE(entriesBelow(work.path()), rebuildInputs());
}

// "cache.tmp" cannot be made in the working directory: -1, the archive as it was.
void SoundFaultsTest::rebuildUnwritableWorkDir()
{
    WorkDir work;
    const QByteArray archive = SscfBuilder().vag(pattern(64)).build();
    QVERIFY(writeRebuildInputs(archive, pattern(32)));
    QVERIFY(openToAll(work.path()));
    REQUIRE_UNPRIVILEGED_WRITE(work.path());
    QVERIFY(openToAll(work.path("SSCF - a.SSCF/@VAG")));
    QVERIFY(QFile::setPermissions("a.SSCF", QFile::permissions("a.SSCF") | QFile::WriteOther));
    QVERIFY(makeReadOnlyFolder("locked"));

    const int code = runUnderFault({-1, true, work.path("locked")}, [&] {
        return sscfInsert(work.path("a.SSCF"), work.path("SSCF - a.SSCF"), 0, false) == -1 ? 1 : 0;
    });

    QCOMPARE(code, 1);
    QCOMPARE(readFile("a.SSCF"), archive);
    QCOMPARE(entriesBelow("locked"), QStringList());
    QCOMPARE(entriesBelow("SSCF - a.SSCF/@VAG"), QStringList{"0.vag"});
}

void SoundFaultsTest::shrinkFullDisk_data()
{
    QTest::addColumn<bool>("raw");
    QTest::addColumn<qint64>("limit");
    QTest::newRow("VAG, head cut short") << false << qint64(2000);
    QTest::newRow("entry layout, tail cut short") << true << qint64(3880);
}

// The shortened copy fills up: false, and no copy cut short is left to pass for the sound.
void SoundFaultsTest::shrinkFullDisk()
{
    QFETCH(bool, raw);
    QFETCH(qint64, limit);
    WorkDir work;
    const QByteArray input =
        raw ? SscfBuilder::vagEntry(pattern(4000)) : SscfBuilder::vagFile(pattern(4000));
    QVERIFY(writeFile("in/a.vag", input));

    const int code = runUnderFault({limit, false, {}},
                                   [&] { return soundShrink(work.path("in/a.vag"), 10, raw); });

    QCOMPARE(code, 0);
    QCOMPARE(readFile("in/a.vag"), input);
    QCOMPARE(entriesBelow(work.path()), QStringList({"SHRINKED/", "in/", "in/a.vag"}));
}

// A file holds the name "SHRINKED": false, that file untouched.
void SoundFaultsTest::shrinkFolderCannotBeMade()
{
    WorkDir work;
    const QByteArray input = SscfBuilder::vagFile(pattern(400));
    QVERIFY(writeFile("in/a.vag", input));
    QVERIFY(writeFile("SHRINKED", "mine"));

    QCOMPARE(runUnderFault({}, [&] { return soundShrink(work.path("in/a.vag"), 2, false); }), 0);

    QCOMPARE(readFile("SHRINKED"), QByteArray("mine"));
    QCOMPARE(entriesBelow(work.path()), QStringList({"SHRINKED", "in/", "in/a.vag"}));
}

// "SHRINKED" cannot be made where the shrinker runs: false, nothing written.
void SoundFaultsTest::shrinkUnwritableWorkDir()
{
    WorkDir work;
    const QByteArray input = SscfBuilder::vagFile(pattern(400));
    QVERIFY(writeFile("in/a.vag", input));
    QVERIFY(openToAll(work.path()));
    REQUIRE_UNPRIVILEGED_WRITE(work.path());
    QVERIFY(makeReadOnlyFolder("locked"));

    const int code = runUnderFault({-1, true, work.path("locked")},
                                   [&] { return soundShrink(work.path("in/a.vag"), 2, false); });

    QCOMPARE(code, 0);
    QCOMPARE(readFile("in/a.vag"), input);
    QCOMPARE(entriesBelow("locked"), QStringList());
}

QTEST_GUILESS_MAIN(SoundFaultsTest)
#include "tst_faults_sound.moc"
