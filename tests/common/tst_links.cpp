/*
 * Tests two helpers for paths that may hold symbolic links. makeOwnFolder must either leave a real
 * folder at a path or refuse. throughRealFolder resolves the folder part of a picked path but
 * keeps the picked name. Each `_data` row says what lies in the way or which path is picked. The
 * test builds that layout, calls the helper and checks both the result and what is left on disk.
 * Both tests are skipped off Unix.
 */
#include "common/links.h"
#include "work_dir.h"

#include <QtTest>
#include <optional>

#ifdef Q_OS_UNIX
#include "immutable_folder.h"
#include "tree_state.h"
#endif

// Lets OwnFolder serve as a QTest data column and as a QFETCH type.
Q_DECLARE_METATYPE(OwnFolder)

class LinksTest : public QObject
{
    Q_OBJECT

private slots:
    void makeOwnFolder_data();
    void makeOwnFolder();
    void throughRealFolder_data();
    void throughRealFolder();
};

void LinksTest::makeOwnFolder_data()
{
    // One of "nothing", "folder", "link", "dangling link" or "file": the entry placed at the path
    // before the call.
    QTest::addColumn<QString>("inTheWay");
    QTest::addColumn<bool>("namesCanChange");
    QTest::addColumn<OwnFolder>("result");

    QTest::newRow("nothing") << "nothing" << true << OwnFolder::Made;
    QTest::newRow("a folder") << "folder" << true << OwnFolder::Existing;
    // The link is replaced by a new empty folder, while the user's folder it pointed to stays as
    // it was.
    QTest::newRow("a link to a user's folder") << "link" << true << OwnFolder::Made;
    QTest::newRow("a dangling link") << "dangling link" << true << OwnFolder::Made;
    QTest::newRow("a file") << "file" << true << OwnFolder::Refused;
    // The working folder is not ours to change: a link there stays, and must not be used.
    QTest::newRow("names cannot change: nothing") << "nothing" << false << OwnFolder::Refused;
    // A real folder is accepted even when names cannot change, as nothing at that name has to go.
    QTest::newRow("names cannot change: a folder") << "folder" << false << OwnFolder::Existing;
    QTest::newRow("names cannot change: a link to a user's folder")
        << "link" << false << OwnFolder::Refused;
    QTest::newRow("names cannot change: a dangling link")
        << "dangling link" << false << OwnFolder::Refused;
}

void LinksTest::makeOwnFolder()
{
#ifndef Q_OS_UNIX
    QSKIP("links and immutable folders are made the POSIX way here");
#else
    QFETCH(QString, inTheWay);
    QFETCH(bool, namesCanChange);
    QFETCH(OwnFolder, result);
    QTemporaryDir user;
    // The user's folder gets one file and a snapshot, so a call that wrote through a link would
    // show up.
    QVERIFY(writeFile(user.filePath("A.tm2"), "the user's frame"));
    const QStringList userBefore = treeState(user.path());
    WorkDir work;
    QVERIFY(QDir().mkdir("cwd"));
    const QString path = work.path("cwd/TXA - x.TXA");
    if (inTheWay == "folder")
        QVERIFY(writeFile(path + "/old.tm2", "an earlier frame"));
    else if (inTheWay == "link")
        QVERIFY(makeLink(user.path(), path));
    else if (inTheWay == "dangling link")
        QVERIFY(makeLink(work.path("gone"), path));
    else if (inTheWay == "file")
        QVERIFY(writeFile(path, "a file of the user's"));
    // Taken after the entry in the way is set up, so a refusal can be checked to leave the folder
    // exactly as it was.
    const QStringList before = treeState(work.path("cwd"));

    // Held in an optional so only the rows without name changes freeze the folder, and the freeze
    // ends with the scope.
    std::optional<ImmutableFolder> frozen;
    if (!namesCanChange) {
        frozen.emplace(work.path("cwd"));
        REQUIRE_IMMUTABLE(*frozen);
    }
    // The `::` picks the free function rather than this slot of the same name.
    QCOMPARE(::makeOwnFolder(path), result);
    if (result == OwnFolder::Refused)
        QCOMPARE(treeState(work.path("cwd")), before);
    else
        QCOMPARE(entryKind(path), QStringLiteral("folder"));
    if (result == OwnFolder::Made)
        QVERIFY(QDir(path).isEmpty());
    if (result == OwnFolder::Existing)
        QCOMPARE(readFile(path + "/old.tm2"), QByteArray("an earlier frame"));
    QCOMPARE(treeState(user.path()), userBefore);
    // The dangling link's target must still not exist: the helper made nothing through the link.
    QCOMPARE(entryKind(work.path("gone")), QStringLiteral("none"));
#endif
}

void LinksTest::throughRealFolder_data()
{
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("expected");

    // Paths from the user's folder ("user") and the working folder ("work"), which holds
    // "SHRINKED" as a link to the user's folder and "s.vag" as a link to the user's sound.
    QTest::newRow("through a linked folder") << "work/SHRINKED/s.vag"
                                             << "user/s.vag";
    // The ".." is taken from the real folder behind the link: work/SHRINKED/../work/x.vag becomes
    // user/../work/x.vag, then work/x.vag.
    QTest::newRow("through a linked folder and back up") << "work/SHRINKED/../work/x.vag"
                                                         << "work/x.vag";
    QTest::newRow("a real folder") << "user/s.vag"
                                   << "user/s.vag";
    // The name picked is kept, a link or not: outputs are named after it.
    QTest::newRow("a link to a file") << "work/s.vag"
                                      << "work/s.vag";
    // A missing file is still resolved through its folder's link.
    QTest::newRow("a missing file in a linked folder") << "work/SHRINKED/none.vag"
                                                       << "user/none.vag";
    // A folder that does not exist leaves the path as picked, which is why this row is compared
    // without the real form of the top folder.
    QTest::newRow("a missing folder") << "work/none/s.vag"
                                      << "work/none/s.vag";
}

void LinksTest::throughRealFolder()
{
#ifndef Q_OS_UNIX
    QSKIP("links are made the POSIX way here");
#else
    QFETCH(QString, picked);
    QFETCH(QString, expected);
    WorkDir top;
    // The canonical form of the top folder, against which the resolved paths are checked.
    const QString real = QFileInfo(top.path()).canonicalFilePath();
    QVERIFY(writeFile("user/s.vag", "sound") && QDir().mkdir("work"));
    QVERIFY(makeLink(real + "/user", "work/SHRINKED") &&
            makeLink(real + "/user/s.vag", "work/s.vag"));
    // The top folder itself may lie behind a link (/tmp on some systems): the expected paths
    // are in its real form, and the picked ones are not.
    QCOMPARE(::throughRealFolder(top.path(picked)),
             expected.contains("none/") ? top.path(expected) : real + u'/' + expected);
    // The list form maps each entry as the single call does, and an empty entry stays empty.
    QCOMPARE(::throughRealFolders({QString(), top.path(picked)}),
             QStringList({QString(), ::throughRealFolder(top.path(picked))}));
#endif
}

QTEST_GUILESS_MAIN(LinksTest)
#include "tst_links.moc"
