#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QString>
#include <QTimer>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

// corvale.sh's apt_get, run while another process holds one of apt's locks, as the system's
// daily upgrade does on a freshly booted machine: it waits for the lock and then succeeds.
// Runs apt-get for real, so it needs root and Debian's apt.
class SetupWaitsForAptTest : public QObject
{
    Q_OBJECT

private slots:
    void waitsForTheLock_data();
    void waitsForTheLock();
};

void SetupWaitsForAptTest::waitsForTheLock_data()
{
    QTest::addColumn<QString>("lockFile");
    QTest::addColumn<QString>("command");
    // cmake is there already (the build needs it), and stays the version it is.
    QTest::newRow("dpkg's lock, install")
        << QStringLiteral("/var/lib/dpkg/lock-frontend")
        << QStringLiteral("install -y --no-upgrade --no-install-recommends cmake");
    QTest::newRow("package lists' lock, update")
        << QStringLiteral("/var/lib/apt/lists/lock") << QStringLiteral("update");
}

void SetupWaitsForAptTest::waitsForTheLock()
{
#ifndef Q_OS_LINUX
    QSKIP("needs Debian's apt");
#else
    if (geteuid() != 0)
        QSKIP("runs apt-get, which needs root");
    if (QStandardPaths::findExecutable(QStringLiteral("apt-get")).isEmpty())
        QSKIP("needs apt-get");
    QFETCH(QString, lockFile);
    QFETCH(QString, command);

    // The lock apt takes: an fcntl write lock on the whole file, held by this process.
    const int fd = ::open(qPrintable(lockFile), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    QVERIFY2(fd >= 0, qPrintable(lockFile + ": " + QString::fromLocal8Bit(std::strerror(errno))));
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
        const int error = errno;
        ::close(fd);
        QSKIP(qPrintable(lockFile + " is held by another package run already: " +
                         QString::fromLocal8Bit(std::strerror(error))));
    }

    constexpr int heldMs = 3000;
    bool released = false;
    const auto release = [&] {
        if (!released)
            ::close(fd);
        released = true;
    };
    QTimer unlock;
    unlock.setSingleShot(true);
    connect(&unlock, &QTimer::timeout, this, release);
    unlock.start(heldMs);

    QProcess bash;
    bash.setProcessChannelMode(QProcess::MergedChannels);
    QSignalSpy finished(&bash, &QProcess::finished);
    QElapsedTimer clock;
    clock.start();
    bash.start(QStringLiteral("bash"),
               {QStringLiteral("-c"), QStringLiteral("source \"$1\" && apt_get ") + command,
                QStringLiteral("bash"), QStringLiteral(CORVALE_SOURCE_DIR "/corvale.sh")});
    const bool done = finished.wait(120000);
    const qint64 elapsed = clock.elapsed();
    release();
    if (!done) {
        bash.kill();
        bash.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(bash.readAll());
    QVERIFY2(done, qPrintable("still running after two minutes:\n" + output));
    QVERIFY2(bash.exitStatus() == QProcess::NormalExit && bash.exitCode() == 0,
             qPrintable(QStringLiteral("exit code %1:\n").arg(bash.exitCode()) + output));
    QVERIFY2(
        elapsed >= heldMs,
        qPrintable(QStringLiteral("done after %1 ms, with the lock still held:\n").arg(elapsed) +
                   output));
#endif
}

QTEST_GUILESS_MAIN(SetupWaitsForAptTest)
#include "tst_setup_waits_for_apt.moc"
