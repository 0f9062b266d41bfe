// kbdevsim: a simulated generation-3 dive computer on a pseudo-terminal, for
// trying a download by hand. Start it, then run Keelbook with KEELBOOK_PORT
// set to the path it prints.
//
//   kbdevsim [--baud N] [--trace] [--sellix] [IMAGE-FILE]
//   kbdevsim --flash MODEL [--write-fwr FILE] [--baud N] [--trace]
//   kbdevsim --generation 1|2 --demo [--baud N] [--trace]
//
// Without a file it serves a small demo log of a PAVO, or with --sellix of a
// SELLIX. --flash serves the firmware
// loader of model 6865, 6866 or 6978 for Flashwright; --write-fwr also writes
// a firmware file for it. --generation 1 or 2 serves the earlier command sets
// at 9600 baud (unless --baud says otherwise) from a demo log of two dives of
// model 6590 or 6674. It runs until its standard input
// ends (Ctrl-D) or it is interrupted.
#include "tests/support/DevFlash.h"
#include "tests/support/DevSimLegacy.h"
#include "tests/support/DevSim.h"
#include "tests/support/FwWriter.h"

#include <QCoreApplication>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int baud = 0;
    int generation = 3;
    bool demo = false;
    bool showTrace = false;
    QString file;
    int flashModel = 0;
    bool sellix = false;
    QString fwrFile;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--baud") && i + 1 < args.size())
            baud = args[++i].toInt();
        else if (args[i] == QLatin1String("--flash") && i + 1 < args.size())
            flashModel = args[++i].toInt();
        else if (args[i] == QLatin1String("--write-fwr") && i + 1 < args.size())
            fwrFile = args[++i];
        else if (args[i] == QLatin1String("--generation") && i + 1 < args.size())
            generation = args[++i].toInt();
        else if (args[i] == QLatin1String("--demo"))
            demo = true;
        else if (args[i] == QLatin1String("--trace"))
            showTrace = true;
        else if (args[i] == QLatin1String("--sellix"))
            sellix = true;
        else if (args[i].startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "usage: kbdevsim [--baud N] [--trace] [--sellix] [IMAGE-FILE]\n"
                                 "       kbdevsim --flash MODEL [--write-fwr FILE] [--baud N] [--trace]\n"
                                 "       kbdevsim --generation 1|2 --demo [--baud N] [--trace]\n");
            return 2;
        } else
            file = args[i];
    }
    if (generation < 1 || generation > 3
        || (generation != 3 && (!demo || !file.isEmpty() || flashModel != 0))) {
        std::fprintf(stderr, "kbdevsim: --generation takes 1, 2 or 3; generations 1 and 2 serve --demo only\n");
        return 2;
    }
    if (baud == 0)
        baud = generation == 3 ? 38400 : 9600;
    devsim::Image image = sellix ? devsim::sellixDemoImage() : devsim::demoImage();
    if (!file.isEmpty() && !image.load(file)) {
        std::fprintf(stderr, "kbdevsim: %s is not a memory image (16 identity bytes and 4096 lines of 17)\n",
                     qPrintable(file));
        return 1;
    }
    devsim::Simulator sim(image);
    if (!sim.isValid()) {
        std::fprintf(stderr, "kbdevsim: no pseudo-terminal could be opened\n");
        return 1;
    }
    sim.setBaud(baud);
    if (generation != 3)
        sim.setMode(std::make_shared<devsim::LegacyDevice>(generation, devsim::legacyDemoImage(generation)));
    if (flashModel != 0) {
        if (flashModel != 6865 && flashModel != 6866 && flashModel != 6978) {
            std::fprintf(stderr, "kbdevsim: --flash takes 6865, 6866 or 6978\n");
            return 2;
        }
        const devsim::FlashConfig config = devsim::demoFlashConfig(flashModel);
        sim.setMode(std::make_shared<devsim::FlashDevice>(config, devsim::demoFlashMemory(config)));
        if (!fwrFile.isEmpty() && !fwfile::write(fwrFile, fwfile::demoRecipe(quint16(flashModel)))) {
            std::fprintf(stderr, "kbdevsim: %s could not be written\n", qPrintable(fwrFile));
            return 1;
        }
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("%s\n", qPrintable(sim.slavePath()));
    std::fflush(stdout);

    size_t shown = 0;
    while (!stopRequested) {
        pollfd p { STDIN_FILENO, POLLIN, 0 };
        if (::poll(&p, 1, 200) > 0) {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0)
                break;
        }
        if (showTrace) {
            const auto trace = sim.trace();
            for (; shown < trace.size(); ++shown)
                std::fprintf(stderr, "%8lld %s %s\n", static_cast<long long>(trace[shown].ms),
                             trace[shown].fromHost ? "host  " : "device", trace[shown].bytes.toHex(' ').constData());
        }
    }
    return 0;
}
