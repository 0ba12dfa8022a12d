// The rebuild on a full disk where its copy cannot be put back in place: the archive lies on a
// copy-on-write disk (a small XFS, its archive sharing its blocks with a backup or, for the
// archive shrinker, its copy sharing them with the archive), so that writing over it needs
// room that the disk does not have, neither for the rebuild nor for the put-back. The archive
// must never be removed or left holding a part of a copy; "cache.tmp" must keep it as it was,
// and the result and the messages must say so.

#include "fixture_bytes.h"
#include "insert_failure_box.h"
#include "modal_script.h"
#include "small_disk.h"
#include "sound/sscf_insert.h"
#include "sscf_builder.h"
#include "txa_ui.h"
#include "work_dir.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Room left on the disk: far less than any rewrite below needs.
constexpr qint64 kLeave = 256 * 1024;
constexpr int kLarge = 2 << 20;
// An owner and group that are not this process's (the disk is only made as root).
constexpr uid_t kOtherUser = 4321;
constexpr gid_t kOtherGroup = 4322;

quint64 inodeOf(const QString &path)
{
    struct stat info;
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

QString cachePath()
{
    return QFileInfo(QStringLiteral("cache.tmp")).absoluteFilePath();
}

// Puts `archive` on the disk as "game.SSCF", a copy sharing its blocks with "backup.SSCF".
bool writeSharedArchive(SmallDisk &disk, const QByteArray &archive)
{
    return writeFile(disk.path("backup.SSCF"), archive) &&
           disk.shareCopy(disk.path("backup.SSCF"), disk.path("game.SSCF"));
}

// Clicks "insert" in the SSCF Inserter as it comes up, with the size left as it is.
void pressInsert(QWidget *dialog)
{
    clickLater(dialog->findChild<QPushButton *>(QStringLiteral("insert")));
}

} // namespace

class PutBackFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void rebuild_data();
    void rebuild();
    void insertButton();
    void shrinkSscfButton();
};

void PutBackFaultsTest::rebuild_data()
{
    QTest::addColumn<bool>("overflow");
    QTest::addColumn<bool>("sameDisk");
    // Other than 0: the archive belongs to another user and group, with these rights.
    QTest::addColumn<int>("foreignMode");
    // A write of the rebuild fails; or the entries fit but not in the target, and the whole
    // archive is put back.
    QTest::newRow("write fails, cache.tmp on another disk") << false << false << 0;
    QTest::newRow("overflow, cache.tmp on another disk") << true << false << 0;
    QTest::newRow("write fails, cache.tmp on the same disk") << false << true << 0;
    QTest::newRow("overflow, cache.tmp on the same disk") << true << true << 0;
    // The rename puts back a copy that this process made: it must take the archive's owner.
    QTest::newRow("write fails, same disk, another user's archive") << false << true << 0640;
    QTest::newRow("overflow, same disk, another user's archive") << true << true << 0640;
    // A change of owner clears the set-ID bits.
    QTest::newRow("write fails, same disk, another user's set-ID archive")
        << false << true << 06750;
}

// On another disk the put-back fails: the archive stays where it is, damaged, and "cache.tmp"
// holds it. On the archive's own disk "cache.tmp" takes its place whole, by a rename.
void PutBackFaultsTest::rebuild()
{
    QFETCH(bool, overflow);
    QFETCH(bool, sameDisk);
    QFETCH(int, foreignMode);
    WorkDir work;
    SmallDisk disk(work.path("disk"));
    REQUIRE_SMALL_DISK(disk);

    QByteArray archive;
    QByteArray sound;
    quint32 size = 0;
    if (overflow) {
        // Small entries, then a large rest that the rebuild never writes but the put-back does.
        archive = SscfBuilder().vag(pattern(4096, 1)).build() + pattern(kLarge, 9);
        setLe32(archive, 16, quint32(archive.size()));
        sound = SscfBuilder::vagEntry(pattern(4096, 2));
        size = 64; // below the first entry: nothing fits
    } else {
        archive = SscfBuilder().vag(pattern(kLarge, 1)).build();
        sound = SscfBuilder::vagEntry(pattern(kLarge, 2));
    }
    QVERIFY(writeSharedArchive(disk, archive));
    const QString game = disk.path("game.SSCF");
    if (foreignMode != 0) {
        QCOMPARE(chown(QFile::encodeName(game).constData(), kOtherUser, kOtherGroup), 0);
        QCOMPARE(chmod(QFile::encodeName(game).constData(), mode_t(foreignMode)), 0);
    }
    if (sameDisk) {
        QVERIFY(QDir().mkpath(disk.path("work")));
        QVERIFY(QDir::setCurrent(disk.path("work")));
    }
    QVERIFY(writeFile("SSCF - game.SSCF/@VAG/0.vag", sound));
    QVERIFY(disk.fill(kLeave));
    const quint64 inode = inodeOf(game);

    const qint32 result = sscfInsert(game, "SSCF - game.SSCF", size, true);

    if (sameDisk) {
        const qint32 expected = overflow
                                    ? qint32(SscfBuilder().vag(pattern(4096)).firstEntryOffset() +
                                             quint32(sound.size()) - size)
                                    : kInsertFailed;
        QCOMPARE(result, expected);
        QCOMPARE(readFile(game), archive);
        QVERIFY(inodeOf(game) != inode); // put back by the rename: in place, it had no room
        QVERIFY(!QFile::exists("cache.tmp"));
        if (foreignMode != 0) {
            struct stat info;
            QCOMPARE(stat(QFile::encodeName(game).constData(), &info), 0);
            QCOMPARE(info.st_uid, kOtherUser);
            QCOMPARE(info.st_gid, kOtherGroup);
            QCOMPARE(int(info.st_mode & 07777), foreignMode);
        }
        QVERIFY(QDir::setCurrent(work.path()));
    } else {
        QCOMPARE(result, kInsertNotPutBack);
        QCOMPARE(readFile("cache.tmp"), archive);
        QCOMPARE(inodeOf(game), inode); // never removed, never replaced
        QCOMPARE(QFileInfo(game).size(), qint64(archive.size()));
    }
    QCOMPARE(readFile(disk.path("backup.SSCF")), archive);
}

// Through the window: the Inserter says the archive could not be put back and where its copy is.
void PutBackFaultsTest::insertButton()
{
    WorkDir work;
    SmallDisk disk(work.path("disk"));
    REQUIRE_SMALL_DISK(disk);
    const QByteArray archive = SscfBuilder().vag(pattern(kLarge, 1)).build();
    QVERIFY(writeSharedArchive(disk, archive));
    QVERIFY(writeFile("SSCF - game.SSCF/@VAG/0.vag", SscfBuilder::vagFile(pattern(kLarge, 2))));
    QVERIFY(QDir().mkpath("SSCF - game.SSCF/@ATRAC3"));
    QVERIFY(disk.fill(kLeave));
    const QString game = disk.path("game.SSCF");
    const quint64 inode = inodeOf(game);

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFolder(work.path("SSCF - game.SSCF")).chooseFile(game).then(pressInsert).pressOk();
    QVERIFY(clickButton(&window, "sscf_insert_b"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 4);
    QCOMPARE(script.seen[3].title, QStringLiteral("Failure"));
    QCOMPARE(script.seen[3].text, insertFailureText("The archive could not be put back: " +
                                                    cachePath() + " holds it as it was"));
    QCOMPARE(readFile("cache.tmp"), archive);
    QCOMPARE(inodeOf(game), inode);
    QVERIFY(!QFile::exists("SSCF - game.SSCF/@VAG/0.vag.tmp"));
}

// The archive shrinker rebuilds its copy in "REDUCED" (here the disk's folder mounted there,
// where the copy shares the archive's blocks): the box says the copy could not be put back and
// where it is kept; the picked archive itself is untouched.
void PutBackFaultsTest::shrinkSscfButton()
{
    WorkDir work;
    SmallDisk disk(work.path("disk"));
    REQUIRE_SMALL_DISK(disk);
    const QByteArray archive =
        SscfBuilder().vag(pattern(kLarge / 2, 1)).vag(pattern(kLarge / 2, 2)).build();
    const QString game = disk.path("games/a.SSCF");
    QVERIFY(writeFile(game, archive));
    QVERIFY(QDir().mkpath(disk.path("REDUCED")));
    // A real folder of the working directory, its files on the disk.
    const BindMount reduced(disk.path("REDUCED"), "REDUCED");
    QVERIFY2(reduced.isMounted(), qPrintable(reduced.why()));
    QFile reference("ref.SSCF");
    QVERIFY(reference.open(QIODevice::WriteOnly) && reference.resize(archive.size() - 4096));
    reference.close();
    QVERIFY(disk.fill(kLeave));

    txa_ui window;
    window.show();
    ModalScript script;
    script.chooseFiles({game}).chooseFile(work.path("ref.SSCF")).pressOk();
    QVERIFY(clickButton(&window, "shrinkSSCF"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QCOMPARE(script.seen.size(), 3);
    QCOMPARE(script.seen[2].title, QStringLiteral("Aborted"));
    QCOMPARE(script.seen[2].text, "An error occured while reducing a.SSCF: its copy could not be "
                                  "put back, " +
                                      cachePath() + " holds it as it was");
    QCOMPARE(readFile(game), archive);
    QCOMPARE(readFile("cache.tmp"), archive);
    QVERIFY(!QFile::exists("SSCF - a.SSCF"));
}

QTEST_MAIN(PutBackFaultsTest)
#include "tst_faults_put_back.moc"
