/*
 * Shared runtime for the fuzz targets: LLVMFuzzerInitialize puts Qt offscreen with a fixed locale,
 * builds the application and calls the target's setUp. When KB_FUZZ_WRITE_SEEDS names a folder, it
 * writes the seeds there and exits; otherwise it hands control back to libFuzzer. Work files share
 * one temporary folder, and Input hands out choices from the front of each input.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

QTemporaryDir& work()
{
    // Made on first call and removed with its contents when statics are destroyed at normal exit.
    static QTemporaryDir dir;
    return dir;
}

} // namespace

void writeSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    int n = 0;
    for (const QByteArray& seed : seeds()) {
        // The files are named seed-001, seed-002 and so on, with the count padded to three digits.
        QFile f(QDir(folder).filePath(QStringLiteral("seed-%1").arg(++n, 3, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly) || f.write(seed) != seed.size()) {
            std::fprintf(stderr, "can't write the seed %s\n", qPrintable(f.fileName()));
            std::exit(1);
        }
    }
    std::printf("%d seeds written to %s\n", n, qPrintable(folder));
}

void fail(const char* what)
{
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

QString workFolder() { return work().path(); }

QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(workFolder()).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail("can't write a work file");
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString programFolder() { return QCoreApplication::applicationDirPath(); }

int Input::range(int low, int high)
{
    // Bytes are read big-endian until they reach span. For range(0, 4095) the span is 4096, so
    // bytes b0 and b1 give (b0*256 + b1) % 4096, and a byte past the input's end counts as zero.
    const unsigned span = unsigned(high - low) + 1;
    // At least one byte, so that every choice keeps its place in the input.
    unsigned value = 0;
    unsigned reach = 1;
    do {
        if (used_ < size_)
            value = (value << 8) | data_[used_++];
        reach <<= 8;
    } while (reach < span);
    return low + int(value % span);
}

QByteArray Input::bytes(size_t n)
{
    n = std::min(n, size_ - used_);
    const QByteArray out(reinterpret_cast<const char*>(data_ + used_), qsizetype(n));
    used_ += n;
    return out;
}

} // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The application lives as long as the process: libFuzzer ends it with exit().
    new QApplication(*argc, *argv);
    testsupport::installIsolation();
    fuzz::setUp();
    const QString seedFolder = qEnvironmentVariable("KB_FUZZ_WRITE_SEEDS");
    if (!seedFolder.isEmpty()) {
        fuzz::writeSeeds(seedFolder);
        std::fflush(stdout);
        // _Exit skips stdio flushing, hence the flush before it.
        std::_Exit(0);
    }
    return 0;
}
