// Writes the seed corpus of the decoders' fuzz target: dives built by the
// image builder, each as the target reads its input (see decoder_fuzz.cpp).
//
//   decoder_fuzz_seeds FOLDER
#include "tests/support/DevImage.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

QByteArray input(int layout, int mode, const devsim::DiveLines& lines)
{
    devsim::ImageBuilder b(devsim::Group::B);
    b.startRingAt(300);
    devsim::DiveEntry e;
    e.date = QDate(2010, 7, 14);
    e.time = QTime(8, 45);
    e.mode = mode;
    const devsim::DiveEntry at = b.addDive(e, lines);
    QByteArray out(8, '\0');
    out[0] = char(layout);
    out[1] = char(mode);
    out[2] = char(at.sa & 0xFF);
    out[3] = char(at.sa >> 8);
    out[4] = char(at.ea & 0xFF);
    out[5] = char(at.ea >> 8);
    // The target reduces this byte mod 4, so layouts 0, 1 and 2 pick the add-dive choices 15, 9
    // and 11, layout 3 picks 15 and layout 4 picks 9.
    out[6] = char(layout % 3);
    out += b.build().memory.mid(at.sa * 17, (at.ea - at.sa + 1) * 17);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the output folder, is accepted; anything else prints the usage and
    // exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: decoder_fuzz_seeds FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    std::vector<QByteArray> seeds;
    const int models[] = {6866, 6978, 6979};
    // This loop gives nine seeds, one per ring layout and mode. Modes other than 2 also get a
    // switch sample inserted at index 10 and a surface sample at index 21.
    for (int layout = 0; layout < 3; ++layout) {
        for (int mode = 0; mode < 3; ++mode) {
            devsim::DiveLines lines = devsim::sellixDive(models[layout], mode, 40, 60);
            if (mode != 2) {
                lines.samples.insert(lines.samples.begin() + 10, devsim::sellixSwitch(2, 50, 40, 0, 2900, 3100));
                lines.samples.insert(lines.samples.begin() + 21, devsim::sellixSurface(0, 20));
            }
            seeds.push_back(input(layout, mode, lines));
        }
    }
    // Three seeds for the watch layout and one for the free-dive watch follow, so there are 13
    // seeds in all, named seed-0 to seed-12.
    for (int mode = 0; mode < 3; ++mode) {
        devsim::DiveLines lines = devsim::watchDive(mode, 40, 60);
        if (mode != 2)
            lines.samples.insert(lines.samples.begin() + 10, devsim::watchSwitch(2, false, 50, 40, 2900, 3100));
        seeds.push_back(input(3, mode, lines));
    }
    seeds.push_back(input(4, 2, devsim::fdwDive(60, 40)));
    for (size_t i = 0; i < seeds.size(); ++i) {
        QFile f(folder.filePath(QStringLiteral("seed-%1").arg(i)));
        // A failed open or a short write exits with 1, and any seeds already written stay in the
        // folder.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(seeds[i]) != seeds[i].size())
            return 1;
    }
    return 0;
}
