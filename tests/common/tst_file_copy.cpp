#include "common/block_copy.h"
#include "common/file_copy.h"
#include "sscf_builder.h"
#include "work_dir.h"

#include <QFile>
#include <QtTest>

class FileCopyTest : public QObject
{
    Q_OBJECT

private slots:
    void copiesBytesAndRights_data();
    void copiesBytesAndRights();
    void neverReplacesAFile();
    void missingSourceMakesNothing();
    void fileThatTheKernelCannotCopy();
};

void FileCopyTest::copiesBytesAndRights_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("rights");

    // Rights other than a new file's usual ones (rw-r--r--), so that the copy shows it took them.
    const int ownerOnly = int(QFile::ReadOwner | QFile::WriteOwner);
    const int withGroup = ownerOnly | int(QFile::ReadGroup | QFile::WriteGroup);
    QTest::newRow("empty") << 0 << ownerOnly;
    QTest::newRow("one byte") << 1 << withGroup;
    QTest::newRow("not whole blocks") << 17 << ownerOnly;
    QTest::newRow("more than a chunk") << int(kCopyChunk) * 2 + 5 << withGroup;
}

void FileCopyTest::copiesBytesAndRights()
{
    QFETCH(int, size);
    QFETCH(int, rights);
    WorkDir work;
    const QByteArray bytes = pattern(size, 3);
    QVERIFY(writeFile(work.path("in.bin"), bytes));
    QVERIFY(QFile::setPermissions(work.path("in.bin"), QFile::Permissions(rights)));

    QVERIFY(copyToNewFile(work.path("in.bin"), work.path("out.bin")));
    const QByteArray out = readFile(work.path("out.bin"));
    QCOMPARE(out.size(), bytes.size());
    QVERIFY(out == bytes);
    // The owner, group and other rights; the "user" ones say what this process may do.
    const QFile::Permissions kept = QFile::Permissions(0x7777) & ~QFile::Permissions(0x0700);
    QCOMPARE(QFile::permissions(work.path("out.bin")) & kept, QFile::Permissions(rights));
}

void FileCopyTest::neverReplacesAFile()
{
    WorkDir work;
    QVERIFY(writeFile(work.path("in.bin"), pattern(100, 1)));
    QVERIFY(writeFile(work.path("out.bin"), "earlier"));
    QVERIFY(!copyToNewFile(work.path("in.bin"), work.path("out.bin")));
    QCOMPARE(readFile(work.path("out.bin")), QByteArray("earlier"));
}

void FileCopyTest::missingSourceMakesNothing()
{
    WorkDir work;
    QVERIFY(!copyToNewFile(work.path("missing.bin"), work.path("out.bin")));
    QVERIFY(!QFile::exists(work.path("out.bin")));
}

// A file of the process file system: the kernel refuses to copy it to another file system, so
// the copy goes through this process.
void FileCopyTest::fileThatTheKernelCannotCopy()
{
#ifdef Q_OS_LINUX
    WorkDir work;
    const QString source = QStringLiteral("/proc/self/cmdline");
    QVERIFY(copyToNewFile(source, work.path("out.bin")));
    QFile in(source);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray expected = in.readAll();
    QVERIFY(!expected.isEmpty());
    QCOMPARE(readFile(work.path("out.bin")), expected);
#else
    QSKIP("needs /proc");
#endif
}

QTEST_MAIN(FileCopyTest)
#include "tst_file_copy.moc"
