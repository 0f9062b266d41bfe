// kbdevsim: a simulated generation-3 dive computer on a pseudo-terminal, for
// trying a download by hand. Start it, then run Keelbook with KEELBOOK_PORT
// set to the path it prints. It serves until it is stopped by a signal
// (Ctrl-C, kill), so it can run in the background; --help says the rest,
// the faults it can play among it.
#include "tests/support/DevFlash.h"
#include "tests/support/DevSim.h"
#include "tests/support/DevSimLegacy.h"
#include "tests/support/FwWriter.h"

#include <QCoreApplication>
#include <QStringList>
#include <poll.h>

#include <csignal>
#include <cstdio>

namespace {

// Set only by onSignal and read by the serving loop; volatile std::sig_atomic_t is the type a
// signal handler may safely write to, so the loop sees the change.
volatile std::sig_atomic_t stopRequested = 0;
// Installed for SIGINT and SIGTERM. It only raises the flag, so the serving loop notices it at its
// next 200 ms wake-up and main returns 0.
void onSignal(int) { stopRequested = 1; }

// Printed to standard output with exit code 0 for --help or -h, and to standard error with exit
// code 2 for any unknown option or an option that lacks its value.
const char* const Usage = "usage: kbdevsim [--baud N] [--trace] [--fault F]... [--sellix] [IMAGE-FILE]\n"
                          "       kbdevsim --flash MODEL [--write-fwr FILE] [--restart MS|never] [--baud N] [--trace]\n"
                          "                [--fault F]...\n"
                          "       kbdevsim --generation 1|2 --demo [--baud N] [--trace]\n"
                          "\n"
                          "Serves a simulated dive computer on a pseudo-terminal and prints its path; start\n"
                          "Keelbook or Flashwright with KEELBOOK_PORT set to it. It serves until it is\n"
                          "stopped by a signal (Ctrl-C, kill), also when started in the background.\n"
                          "\n"
                          "  (no mode)          a PAVO with a small demo log, or a SELLIX with --sellix, or\n"
                          "                     the memory image in IMAGE-FILE\n"
                          "  --flash MODEL      the firmware loader of model 6865, 6866 or 6978, for\n"
                          "                     Flashwright; --write-fwr also writes a firmware file for it\n"
                          "  --restart MS|never the loader's restart after an upload: silent for MS\n"
                          "                     milliseconds (100 unless given), or for good\n"
                          "  --generation 1|2   the earlier command sets, from a demo log of model 6590 or\n"
                          "                     6674, at 9600 baud unless --baud says otherwise\n"
                          "  --baud N           paces bytes at N baud (38400 for generation 3)\n"
                          "  --trace            prints every frame both ways on standard error\n"
                          "\n"
                          "--fault KIND:COMMAND[:OCCURRENCE] plays a fault on a command, named by its first\n"
                          "byte in hex (B4); OCCURRENCE counts such commands from 1 (the default), 0 is\n"
                          "every one. Repeat it for several faults. Generation 3 (no mode) plays:\n"
                          "  refuse             answers the refuse byte A5\n"
                          "  silent             does not answer\n"
                          "  delay=MS           answers after MS milliseconds\n"
                          "  badsum             answers a line or page with a wrong sum\n"
                          "  split=N            answers in N pieces\n"
                          "  wrong-identity     answers a wake-up with another device's identity\n"
                          "  disconnect         answers nothing from this command on\n"
                          "  differ             answers a line whose first byte differs, with a matching sum\n"
                          "The firmware loader (--flash) plays, where COMMAND may end in \"d\" for the data\n"
                          "frame that follows B5, B7, B2 or 97 (B5d):\n"
                          "  refuse             answers the refuse byte A5\n"
                          "  badsum             takes a block, clock record or block-end word as summed wrongly\n"
                          "  silent             does not answer\n"
                          "  disconnect         half a reply (or drops the data frame), then nothing more\n"
                          "  forget             acknowledges a page or block and does not keep it\n"
                          "  asleep             answers nothing until the next wake-up (84 or 82)\n"
                          "For example: kbdevsim --flash 6865 --fault asleep:B5d:6 goes quiet while\n"
                          "Flashwright puts the dive profiles back (the upload of the demo file has 4 pages).\n";

// KIND:COMMAND[:OCCURRENCE] into the fault of the mode; false when it isn't one.
bool parseFault(const QString& text, bool flash, devsim::Fault* fault, devsim::FlashFault* flashFault)
{
    // For example "delay=300:B4:2" splits into kind "delay=300", command "B4" and occurrence "2".
    // Fewer than two or more than three parts are rejected.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    QString command = parts.at(1).trimmed();
    // The "d" suffix is honoured only in flash mode and only on a three-character command, so
    // "B5d" becomes "B5" with data set. In generation-3 mode "B5d" is left whole, reads as hex
    // 0xB5D and fails the 0xFF check below.
    const bool data = flash && command.endsWith(QLatin1Char('d'), Qt::CaseInsensitive) && command.size() == 3;
    if (data)
        command.chop(1);
    bool ok = false;
    // Read as base 16, so "B4" gives 180; anything above one byte is rejected.
    const uint code = command.toUInt(&ok, 16);
    if (!ok || code > 0xFF)
        return false;
    // Defaults to the first occurrence. Zero passes the check and, per the usage text, means every
    // such command; negative or non-numeric counts are rejected.
    int occurrence = 1;
    if (parts.size() == 3) {
        occurrence = parts.at(2).toInt(&ok);
        if (!ok || occurrence < 0)
            return false;
    }
    // The kind is the text before '=', lower-cased. Without an '=', valueText is empty, toInt
    // fails and hasValue stays false.
    const QString kind = parts.at(0).section(QLatin1Char('='), 0, 0).trimmed().toLower();
    const QString valueText = parts.at(0).section(QLatin1Char('='), 1);
    const int value = valueText.toInt(&ok);
    // Only a positive integer counts as a value, so "delay=0" or "split=x" leave hasValue false
    // and are rejected for kinds that need one.
    const bool hasValue = ok && value > 0;
    if (flash) {
        // Flash kinds never take a value, so any text after '=' makes the lookup fail.
        static const QList<QPair<QString, devsim::FlashFaultKind>> kinds = {
            {QStringLiteral("refuse"), devsim::FlashFaultKind::Refuse},
            {QStringLiteral("badsum"), devsim::FlashFaultKind::BadSum},
            {QStringLiteral("silent"), devsim::FlashFaultKind::Silent},
            {QStringLiteral("disconnect"), devsim::FlashFaultKind::Disconnect},
            {QStringLiteral("forget"), devsim::FlashFaultKind::Forget},
            {QStringLiteral("asleep"), devsim::FlashFaultKind::Asleep},
        };
        for (const auto& k : kinds) {
            // Matching is exact on the lower-cased kind; an unknown name falls through to the
            // false below.
            if (k.first == kind && valueText.isEmpty()) {
                *flashFault = {quint8(code), occurrence, k.second, data, 0};
                return true;
            }
        }
        return false;
    }
    struct Kind {
        const char* name;
        devsim::FaultKind kind;
        bool takesValue;
    };
    // These are the generation-3 kinds. takesValue marks delay and split, which need a positive
    // "=N".
    static const Kind kinds[] = {
        {"refuse", devsim::FaultKind::Refuse, false},
        {"silent", devsim::FaultKind::Silent, false},
        {"delay", devsim::FaultKind::Delay, true},
        {"badsum", devsim::FaultKind::BadSum, false},
        {"split", devsim::FaultKind::Split, true},
        {"wrong-identity", devsim::FaultKind::WrongIdentity, false},
        {"disconnect", devsim::FaultKind::Disconnect, false},
        {"differ", devsim::FaultKind::Differ, false},
    };
    for (const Kind& k : kinds) {
        // An entry is skipped unless the name matches, a value is present exactly when the kind
        // takes one, and a valueless kind has no text after '='. For example, "refuse=5" fails the
        // second test and "refuse=-3" fails the third.
        if (kind != QLatin1String(k.name) || k.takesValue != hasValue || (!k.takesValue && !valueText.isEmpty()))
            continue;
        fault->command = quint8(code);
        fault->occurrence = occurrence;
        fault->kind = k.kind;
        // Kinds without a value store 0, so a stale value can't leak into the fault.
        fault->value = k.takesValue ? value : 0;
        return true;
    }
    return false;
}

} // namespace

// main parses the options, checks that they combine into one mode, builds the simulator and its
// device, prints the pseudo-terminal path, then serves until a signal arrives.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The program name is dropped so the index loop below sees only options.
    QStringList args = app.arguments().mid(1);
    // Zero stands for "not given"; the default for the generation is filled in after parsing.
    int baud = 0;
    int generation = 3;
    bool demo = false;
    bool showTrace = false;
    QString file;
    int flashModel = 0;
    bool sellix = false;
    QString fwrFile;
    QStringList faults;
    QString restart;
    // An option that takes a value matches only when a next argument exists. A trailing "--baud"
    // therefore reaches the '-' branch and exits with usage. A bare argument is the image file,
    // and the last one given wins.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--baud") && i + 1 < args.size())
            baud = args[++i].toInt();
        else if (args[i] == QLatin1String("--flash") && i + 1 < args.size())
            flashModel = args[++i].toInt();
        else if (args[i] == QLatin1String("--restart") && i + 1 < args.size())
            restart = args[++i];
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
        else if (args[i] == QLatin1String("--fault") && i + 1 < args.size())
            faults << args[++i];
        else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            std::fputs(Usage, stdout);
            return 0;
        } else if (args[i].startsWith(QLatin1Char('-'))) {
            std::fputs(Usage, stderr);
            return 2;
        } else
            file = args[i];
    }
    // Generations 1 and 2 are accepted only with --demo and neither an image file nor --flash.
    if (generation < 1 || generation > 3
        || (generation != 3 && (!demo || !file.isEmpty() || flashModel != 0))) {
        std::fprintf(stderr, "kbdevsim: --generation takes 1, 2 or 3; generations 1 and 2 serve --demo only\n");
        return 2;
    }
    // Faults can't apply to the legacy devices, so they are refused before anything is opened.
    if (generation != 3 && !faults.isEmpty()) {
        std::fprintf(stderr, "kbdevsim: faults are played by generation 3 and --flash only\n");
        return 2;
    }
    if (!restart.isEmpty() && flashModel == 0) {
        std::fprintf(stderr, "kbdevsim: --restart is the firmware loader's, with --flash (see --help)\n");
        return 2;
    }
    // For example, --generation 2 without --baud paces at 9600, and generation 3 at 38400.
    if (baud == 0)
        baud = generation == 3 ? 38400 : 9600;
    devsim::Image image = sellix ? devsim::sellixDemoImage() : devsim::demoImage();
    // A loaded file replaces the demo image, even one chosen with --sellix.
    if (!file.isEmpty() && !image.load(file)) {
        std::fprintf(stderr, "kbdevsim: %s is not a memory image (16 identity bytes and 4096 lines of 17)\n",
                     qPrintable(file));
        return 1;
    }
    // The simulator opens the pseudo-terminal; isValid is false when none could be opened.
    devsim::Simulator sim(image);
    if (!sim.isValid()) {
        std::fprintf(stderr, "kbdevsim: no pseudo-terminal could be opened\n");
        return 1;
    }
    sim.setBaud(baud);
    // The legacy device takes its own demo log, so the image above serves only generation 3.
    if (generation != 3)
        sim.setMode(std::make_shared<devsim::LegacyDevice>(generation, devsim::legacyDemoImage(generation)));
    if (flashModel != 0) {
        // The model is checked only after the pseudo-terminal is open; an unknown model still
        // exits with 2.
        if (flashModel != 6865 && flashModel != 6866 && flashModel != 6978) {
            std::fprintf(stderr, "kbdevsim: --flash takes 6865, 6866 or 6978\n");
            return 2;
        }
        devsim::FlashConfig config = devsim::demoFlashConfig(flashModel);
        if (!restart.isEmpty()) {
            // "never" gives -1 and "250" gives 250. "-5" or "abc" are rejected.
            const bool never = restart == QLatin1String("never");
            bool ok = never;
            const int ms = never ? -1 : restart.toInt(&ok);
            if (!ok || (!never && ms < 0)) {
                std::fprintf(stderr, "kbdevsim: --restart takes milliseconds (0 or more) or never (see --help)\n");
                return 2;
            }
            config.restartSilentMs = ms;
        }
        // The shared pointer is kept so faults can be added to the device after it is handed to
        // the simulator.
        auto device = std::make_shared<devsim::FlashDevice>(config, devsim::demoFlashMemory(config));
        sim.setMode(device);
        for (const QString& f : std::as_const(faults)) {
            devsim::FlashFault fault;
            // In flash mode parseFault writes only through the flash pointer, so passing nullptr
            // for the other pointer is never dereferenced on this path.
            if (!parseFault(f, true, nullptr, &fault)) {
                std::fprintf(stderr, "kbdevsim: %s is no fault of the firmware loader (see --help)\n", qPrintable(f));
                return 2;
            }
            device->addFault(fault);
        }
        // The firmware file is written only when --write-fwr was given; a write failure exits with
        // 1.
        if (!fwrFile.isEmpty() && !fwfile::write(fwrFile, fwfile::demoRecipe(quint16(flashModel)))) {
            std::fprintf(stderr, "kbdevsim: %s could not be written\n", qPrintable(fwrFile));
            return 1;
        }
    }
    // Generation-3 faults go to the simulator itself; for generations 1 and 2 the list is already
    // known to be empty.
    if (flashModel == 0) {
        for (const QString& f : std::as_const(faults)) {
            devsim::Fault fault;
            if (!parseFault(f, false, &fault, nullptr)) {
                std::fprintf(stderr, "kbdevsim: %s is no fault of the dive computer (see --help)\n", qPrintable(f));
                return 2;
            }
            sim.addFault(fault);
        }
    }
    // Handlers are installed only after all setup, so an interrupt during setup still ends the
    // process the default way.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The path is flushed at once so a parent reading through a pipe sees it without waiting for
    // buffering.
    std::printf("%s\n", qPrintable(sim.slavePath()));
    std::fflush(stdout);

    // Standard input is not read: started in the background it is closed at
    // once, and the device must go on serving.
    size_t shown = 0;
    // Polling no descriptors is a 200 ms sleep, which bounds how long a stop request and new trace
    // lines wait.
    while (!stopRequested) {
        ::poll(nullptr, 0, 200);
        if (showTrace) {
            // shown counts the entries already printed, so each frame is written once, as
            // milliseconds, direction and space-separated hex bytes.
            const auto trace = sim.trace();
            for (; shown < trace.size(); ++shown)
                std::fprintf(stderr, "%8lld %s %s\n", static_cast<long long>(trace[shown].ms),
                             trace[shown].fromHost ? "host  " : "device", trace[shown].bytes.toHex(' ').constData());
        }
    }
    // The process reaches this line only after SIGINT or SIGTERM.
    return 0;
}
