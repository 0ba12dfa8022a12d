#include "common/cfile.h"
#include "work_dir.h"

#include <QFile>
#include <QtTest>
#include <cstdio>

class CFileTest : public QObject
{
    Q_OBJECT

private slots:
    void inputsOf2GiBAreRefused_data();
    void inputsOf2GiBAreRefused();
    void nameOutsideAscii();
    void closeReportsUnwrittenData();
    void movingHandsTheStreamOn();
};

void CFileTest::inputsOf2GiBAreRefused_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("opens");

    const qint64 limit = qint64(1) << 31;
    for (const char *mode : {"rb", "rb+"}) {
        QTest::addRow("%s, 2 GiB - 1", mode) << QByteArray(mode) << limit - 1 << true;
        QTest::addRow("%s, 2 GiB", mode) << QByteArray(mode) << limit << false;
    }
    // An output replaces what is there, whatever its size.
    QTest::newRow("wb over 2 GiB") << QByteArray("wb") << limit << true;
}

// Sparse files: nothing is read or written.
void CFileTest::inputsOf2GiBAreRefused()
{
    QFETCH(QByteArray, mode);
    QFETCH(qint64, size);
    QFETCH(bool, opens);
    WorkDir work;
    QVERIFY(writeFile(work.path("big.bin"), {}));
    QVERIFY(QFile::resize(work.path("big.bin"), size));
    {
        CFile file = openFile(work.path("big.bin"), mode.constData());
        QCOMPARE(bool(file), opens);
        QCOMPARE(file.get() != nullptr, opens);
    }
    QCOMPARE(QFileInfo(work.path("big.bin")).size(), mode.startsWith('w') ? 0 : size);
}

void CFileTest::nameOutsideAscii()
{
    WorkDir work;
    const QString name = work.path(QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.tm2"));
    QVERIFY(writeFile(name, "bytes"));
    CFile file = openFile(name, "rb");
    QVERIFY(file);
    char got[8] = {};
    QCOMPARE(std::fread(got, 1, sizeof got, file.get()), size_t(5));
    QCOMPARE(QByteArray(got), QByteArray("bytes"));
}

// The tools remove an output whose close failed: buffered bytes that cannot be written out
// must show there.
void CFileTest::closeReportsUnwrittenData()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    CFile file = openFile(QStringLiteral("/dev/full"), "wb");
    QVERIFY(file);
    QCOMPARE(std::fwrite("buffered", 1, 8, file.get()), size_t(8));
    QVERIFY(!file.close());
    QVERIFY(!file);
    QVERIFY(file.close());
}

// A stream has one owner at a time: the one it is moved to closes it, and an owner given
// another stream closes its own first.
void CFileTest::movingHandsTheStreamOn()
{
    WorkDir work;
    CFile first = openFile(work.path("first.bin"), "wb");
    QVERIFY(first);
    QCOMPARE(std::fwrite("one", 1, 3, first.get()), size_t(3));
    CFile owner(std::move(first));
    QVERIFY(!first);
    QVERIFY(owner);
    QCOMPARE(readFile(work.path("first.bin")), QByteArray()); // still buffered

    CFile second = openFile(work.path("second.bin"), "wb");
    QCOMPARE(std::fwrite("two", 1, 3, second.get()), size_t(3));
    owner = std::move(second);
    QVERIFY(!second);
    QCOMPARE(readFile(work.path("first.bin")), QByteArray("one"));
    QVERIFY(owner.close());
    QCOMPARE(readFile(work.path("second.bin")), QByteArray("two"));
}

QTEST_GUILESS_MAIN(CFileTest)
#include "tst_cfile.moc"
