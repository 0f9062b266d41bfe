#pragma once
// What every fuzz target shares: a Qt application offscreen with a pinned
// locale, a private home and registry folder, scripted message boxes and
// dialogs, and the seed corpus each target writes from images and files
// built by code.
//
// A target defines LLVMFuzzerTestOneInput and the two hooks below. Started
// with KB_FUZZ_WRITE_SEEDS=<folder>, a target writes its seeds there and
// ends; the build does that after linking it.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

// Called once, after the application is up: open logs, set shared values.
void setUp();
// The seed inputs of the target.
std::vector<QByteArray> seeds();

// Ends the run with a finding: libFuzzer keeps the input and reports it.
[[noreturn]] void fail(const char* what);
inline void check(bool ok, const char* what)
{
    if (!ok)
        fail(what);
}

// A folder of this process, removed at exit.
QString workFolder();
QString writeFile(const QString& name, const QByteArray& bytes);
QByteArray readFile(const QString& path);

void writeSeeds(const QString& folder);

// The folder of the program (bin/: KCI.lng, Tpls/, kb_mdbcopy).
QString programFolder();

// Values read from the front of an input, the rest left as bytes.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // A whole number in [low, high] from the next bytes: one byte, two for a
    // range wider than 256 (low when the input has ended).
    int range(int low, int high);
    bool flag() { return range(0, 1) == 1; }
    template <class T, size_t N>
    const T& pick(const T (&from)[N]) { return from[range(0, int(N) - 1)]; }
    // The next n bytes (fewer when the input ends).
    QByteArray bytes(size_t n);
    QByteArray rest() { return bytes(size_ - used_); }
    size_t left() const { return size_ - used_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t used_ = 0;
};

} // namespace fuzz
