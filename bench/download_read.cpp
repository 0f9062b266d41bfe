// A full read of a dive computer's memory (4,096 lines, the ring wrapped)
// from the simulated dive computer paced at 38,400 baud, through the real
// link: the port, the reply state machine, the waits and the 0.01 s pause
// after each line. The bound is what the line itself allows: 22 bytes a line
// (B1 hi lo 00 out, 5A, 16 data bytes and the sum back) at 3,840 bytes a
// second, plus the pause. The measured time also holds the end-of-session
// bytes that close a complete read (a 0.5 s pause).
#include "devicelink/CommLink.h"
#include "platform/msgbox/MsgBox.h"
#include "tests/support/DevImage.h"
#include "tests/support/DevSim.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

struct QuietHost : Comm_Functions::LinkHost {
    void ShowStatus(const QString&, const QColor&) override {}
    void ShowProgress(long, long) override {}
    void SetProgressVisible(bool) override {}
    void OpenHelpTopic(int) override {}
    void Watch_SaveSettings() override {}
    void SaveData() override {}
};

devsim::Image wrappedImage()
{
    devsim::ImageBuilder b(devsim::Group::A);
    b.identity(QStringLiteral("KORVPAV 1A"));
    b.serialNumber(123456);
    b.startRingAt(3000);
    devsim::DiveEntry e;
    e.date = QDate(2012, 3, 19);
    for (int i = 0; i < 30; ++i) {
        e.time = QTime(8 + i % 10, 0);
        e.number = i % 9 + 1;
        b.addDive(e, 60);
    }
    return b.build();
}

constexpr double BoundSeconds = 4096 * (22.0 / 3840.0 + 0.01);

void DownloadRead(benchmark::State& state)
{
    devsim::Simulator sim(wrappedImage());
    sim.setBaud(38400);
    qputenv("KEELBOOK_PORT", sim.slavePath().toUtf8());
    ModelCode = 6865;
    QuietHost host;
    Comm_Functions::CommLink link(host);
    link.TestInterface();
    if (!link.PortFound) {
        state.SkipWithError("the simulator's port can't be opened");
        return;
    }
    double seconds = 0;
    bool ok = true;
    for (auto _ : state) {
        if (!link.U_WakeUpRead()) {
            state.SkipWithError("no wake-up");
            return;
        }
        const double start = link.now();
        ok = link.U_ReadAllEEPROM() && ok;
        seconds = link.now() - start;
        state.SetIterationTime(seconds);
    }
    if (!ok || link.state().DeviceImage.left(4096 * 17) != sim.image().memory) {
        state.SkipWithError("the image read differs from the device's");
        return;
    }
    state.counters["bound_s"] = BoundSeconds;
    state.counters["ratio"] = seconds / BoundSeconds;
}

} // namespace

BENCHMARK(DownloadRead)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The read ends with a message box; here it is answered at once.
    msgbox::setScripted(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
