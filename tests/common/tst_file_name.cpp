/*
 * Checks fileNameOf against a table of paths: it gives what follows the last separator, an empty
 * string when the path ends in a separator or is empty, and the whole path when there is no
 * separator.
 */
#include "common/file_name.h"

#include <QtTest>

class FileNameTest : public QObject
{
    Q_OBJECT

private slots:
    void fileName_data();
    void fileName();
};

void FileNameTest::fileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    const auto row = [](const char *tag, const char *path, const char *name) {
        QTest::newRow(tag) << QString::fromUtf8(path) << QString::fromUtf8(name);
    };

    row("folders", "/home/u/data/a.TXA", "a.TXA");
    row("relative", "./TXA - a.TXA/walk.tm2", "walk.tm2");
    row("no separator", "a.TXA", "a.TXA");
    row("dot first", "dir/.wall.tm2", ".wall.tm2");
    row("folder only", "dir/", "");
    row("empty", "", "");
#ifdef Q_OS_WIN
    // On Windows both kinds of slash separate folders, so the last one of either kind decides, as
    // in C:/data/sub\a.TXA giving a.TXA.
    row("backslashes", "C:\\data\\a.TXA", "a.TXA");
    row("both separators", "C:/data\\sub/a.TXA", "a.TXA");
    row("backslash last", "C:/data/sub\\a.TXA", "a.TXA");
#else
    // A backslash is an ordinary character of a file name here.
    row("backslashes", "C:\\data\\a.TXA", "C:\\data\\a.TXA");
    // Only the forward slash splits: /data\sub/a\b.TXA gives a\b.TXA.
    row("both separators", "/data\\sub/a\\b.TXA", "a\\b.TXA");
#endif
}

void FileNameTest::fileName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(fileNameOf(path), name);
}

QTEST_APPLESS_MAIN(FileNameTest)
#include "tst_file_name.moc"
