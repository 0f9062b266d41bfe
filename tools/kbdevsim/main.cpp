// kbdevsim: a simulated generation-3 dive computer on a pseudo-terminal, for
// trying a download by hand. Start it, then run Keelbook with KEELBOOK_PORT
// set to the path it prints.
//
//   kbdevsim [--baud N] [--trace] [IMAGE-FILE]
//
// Without a file it serves a small demo log. It runs until its standard input
// ends (Ctrl-D) or it is interrupted.
#include "tests/support/DevSim.h"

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
    int baud = 38400;
    bool showTrace = false;
    QString file;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--baud") && i + 1 < args.size())
            baud = args[++i].toInt();
        else if (args[i] == QLatin1String("--trace"))
            showTrace = true;
        else if (args[i].startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "usage: kbdevsim [--baud N] [--trace] [IMAGE-FILE]\n");
            return 2;
        } else
            file = args[i];
    }
    devsim::Image image = devsim::demoImage();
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
