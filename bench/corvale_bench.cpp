// Runs one tool on one input, in the working directory, and prints how long the tool's work
// took. bench/bench.py starts it once per timed run, so that each run's peak memory is its own.
//
//   corvale_bench interlace|deinterlace INPUT OUTPUT
//   corvale_bench txa-extract ARCHIVE TEMPLATE
//   corvale_bench txa-insert ARCHIVE FOLDER
//   corvale_bench sscf-extract ARCHIVE raw|vag
//   corvale_bench sscf-insert ARCHIVE FOLDER SIZE raw|vag
//   corvale_bench sound-shrink FILE BLOCKS raw|vag
//   corvale_bench archive-shrink ARCHIVE REFERENCE
//
// Prints "ns <nanoseconds>" and "peak-kib <peak resident memory>" on success; exits 1 with a
// reason when the tool reports a failure.

#include "common/cfile.h"
#include "modal_script.h"
#include "sound/sound_shrink.h"
#include "sound/sscf_extract.h"
#include "sound/sscf_insert.h"
#include "texture/tim2_interlace.h"
#include "texture/txa_extract.h"
#include "texture/txa_insert.h"
#include "texture/txa_tables.h"
#include "txa_ui.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// Runs the tool; returns why it failed, or empty text. `elapsed` is left alone, or set where
// not all of the call's time is the tool's.
using Work = std::function<QString(Clock::duration &elapsed)>;

int fail(const QString &why)
{
    std::fprintf(stderr, "corvale_bench: %s\n", qPrintable(why));
    return 1;
}

bool rawMode(const QString &mode)
{
    return mode == QLatin1String("raw");
}

QString txaExtract(const QString &archivePath, const QString &templatePath)
{
    CFile archive = openFile(archivePath, "rb");
    const auto tables = std::make_unique<TxaTables>();
    if (!archive || !readTxaTables(archive.get(), *tables))
        return QStringLiteral("cannot read the TXA archive");
    extractTxaFrames(archive.get(), archivePath, *tables,
                     [&](const QString &) { return templatePath; });
    return QString();
}

QString txaInsert(const QString &archivePath, const QString &folder)
{
    CFile archive = openFile(archivePath, "rb+");
    const auto tables = std::make_unique<TxaTables>();
    if (!archive || !readTxaTables(archive.get(), *tables))
        return QStringLiteral("cannot read the TXA archive");
    insertTxaFrames(archive.get(), folder, *tables);
    return archive.close() ? QString() : QStringLiteral("cannot write the TXA archive");
}

// Clicks "Shrink sscf files" with the script's answers; why it went wrong, or empty text.
QString clickShrinkSscf(txa_ui &window, ModalScript &script)
{
    auto *button = window.findChild<QPushButton *>(QStringLiteral("shrinkSSCF"));
    if (!button)
        return QStringLiteral("no button shrinkSSCF");
    QTest::mouseClick(button, Qt::LeftButton);
    return script.finished() ? QString() : QStringLiteral("dialogs: ") + script.report();
}

// The real slot behind the "Shrink sscf files" button, through the window, its file dialogs
// answered by the test harness's script. The time that the two file dialogs take to open and
// close is the user's, not the tool's: a click whose reference dialog is cancelled (the slot
// then does nothing more) measures it, after a first such click has loaded what dialogs need,
// and it is taken off the result.
QString archiveShrink(const QString &archivePath, const QString &referencePath,
                      Clock::duration &elapsed)
{
    txa_ui window;
    window.show();
    Clock::duration dialogs{};
    for (int i = 0; i < 2; ++i) {
        ModalScript script;
        script.chooseFiles({archivePath}).cancel();
        const Clock::time_point start = Clock::now();
        const QString why = clickShrinkSscf(window, script);
        dialogs = Clock::now() - start;
        if (!why.isEmpty())
            return why;
    }
    ModalScript script;
    script.chooseFiles({archivePath}).chooseFile(referencePath);
    const Clock::time_point start = Clock::now();
    const QString why = clickShrinkSscf(window, script);
    elapsed = Clock::now() - start - dialogs;
    if (!why.isEmpty())
        return why;
    const QString reduced = QStringLiteral("REDUCED/") + QFileInfo(archivePath).fileName();
    if (QFileInfo(reduced).size() != QFileInfo(referencePath).size())
        return reduced + QStringLiteral(" is missing or not the reference's size");
    return QString();
}

// The process's peak resident memory in KiB, or -1 where it cannot be told. It is read from
// /proc: the rusage a parent gets counts, on Linux, the parent's own size at the fork as well.
long long peakResidentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    // Only the archive shrinker needs a window; it runs offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString name = args.value(0);
    const auto argCountIs = [&](int count) { return args.size() == count + 1; };

    Work work;
    if ((name == QLatin1String("interlace") || name == QLatin1String("deinterlace")) &&
        argCountIs(2)) {
        const bool interlace = name == QLatin1String("interlace");
        work = [&, interlace](Clock::duration &) {
            tim2Interlace(args[1], args[2], interlace);
            return QFileInfo::exists(args[2]) ? QString() : QStringLiteral("no output");
        };
    } else if (name == QLatin1String("txa-extract") && argCountIs(2)) {
        work = [&](Clock::duration &) { return txaExtract(args[1], args[2]); };
    } else if (name == QLatin1String("txa-insert") && argCountIs(2)) {
        work = [&](Clock::duration &) { return txaInsert(args[1], args[2]); };
    } else if (name == QLatin1String("sscf-extract") && argCountIs(2)) {
        work = [&](Clock::duration &) {
            return sscfExtract(args[1], rawMode(args[2])) ? QString()
                                                          : QStringLiteral("extraction failed");
        };
    } else if (name == QLatin1String("sscf-insert") && argCountIs(4)) {
        work = [&](Clock::duration &) {
            const qint32 result = sscfInsert(args[1], args[2], args[3].toUInt(), rawMode(args[4]));
            return result == 0 ? QString() : QStringLiteral("rebuild returned %1").arg(result);
        };
    } else if (name == QLatin1String("sound-shrink") && argCountIs(3)) {
        work = [&](Clock::duration &) {
            return soundShrink(args[1], args[2].toInt(), rawMode(args[3]))
                       ? QString()
                       : QStringLiteral("shrink failed");
        };
    } else if (name == QLatin1String("archive-shrink") && argCountIs(2)) {
        work = [&](Clock::duration &elapsed) { return archiveShrink(args[1], args[2], elapsed); };
    } else {
        return fail(QStringLiteral("unknown case or wrong arguments: ") + args.join(u' '));
    }

    const Clock::time_point start = Clock::now();
    Clock::duration elapsed{};
    const QString why = work(elapsed);
    if (elapsed == Clock::duration{})
        elapsed = Clock::now() - start;
    if (!why.isEmpty())
        return fail(name + QStringLiteral(": ") + why);
    std::printf("ns %lld\npeak-kib %lld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()),
                peakResidentKib());
    return 0;
}
