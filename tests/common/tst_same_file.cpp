/*
 * Checks that sameFile is true only for paths naming one file on disk: the same path, another
 * spelling, a symbolic link or a hard link. It is false for a copy with equal bytes and whenever a
 * path is missing. Each row is checked in both argument orders.
 */
#include "common/same_file.h"
#include "work_dir.h"

#include <QtTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

class SameFileTest : public QObject
{
    Q_OBJECT

private slots:
    void sameFile_data();
    void sameFile();
};

void SameFileTest::sameFile_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    QTest::newRow("one path") << "a.bin"
                              << "a.bin" << true;
    QTest::newRow("another spelling") << "a.bin"
                                      << "./sub/../a.bin" << true;
    QTest::newRow("symbolic link") << "a.bin"
                                   << "sub/link.bin" << true;
    QTest::newRow("hard link") << "a.bin"
                               << "sub/hard.bin" << true;
    QTest::newRow("same bytes, other file") << "a.bin"
                                            << "sub/copy.bin" << false;
    QTest::newRow("missing second") << "a.bin"
                                    << "none.bin" << false;
    // Two missing paths spelled alike still do not count as one file.
    QTest::newRow("both missing") << "none.bin"
                                  << "none.bin" << false;
}

void SameFileTest::sameFile()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    WorkDir work;
    QVERIFY(writeFile("a.bin", "bytes") && writeFile("sub/copy.bin", "bytes"));
    QVERIFY(QFile::link(work.path("a.bin"), "sub/link.bin"));
#ifndef Q_OS_WIN
    // POSIX link makes a hard link, so both names share one file.
    QVERIFY(::link("a.bin", "sub/hard.bin") == 0);
#else
    // On Windows only the hard-link row is skipped.
    if (b == QLatin1String("sub/hard.bin"))
        QSKIP("hard links are made with another call on Windows");
#endif
    QCOMPARE(::sameFile(a, b), same);
    // Swapping the arguments must not change the answer.
    QCOMPARE(::sameFile(b, a), same);
}

QTEST_GUILESS_MAIN(SameFileTest)
#include "tst_same_file.moc"
