// Flashwright's notice line tells the diver not to disconnect the dive
// computer only while Flashwright is writing to it: never while the diver is
// asked a question, and never once Close has been given. Each moment is
// reached on the real window against the simulated loader.
#include "FlashRig.h"
#include "flashwright/Functions.h"
#include "flashwright/SubmitFrm.h"
#include "tests/support/Wait.h"

#include <QTimer>
#include <gtest/gtest.h>

using devsim::FlashFaultKind;
using flashrig::Rig;

namespace {

QString text(int id)
{
    return Functions::LoadText(id);
}

// A backup left behind would make the next test of this process a recovery.
struct DropBackup {
    const Rig& rig;
    ~DropBackup() { QFile::remove(rig.backup()); }
};

// Close pressed while the code is being uploaded: the notice said "do not
// disconnect" until then; once Close has run and the program ends, it no
// longer does.
TEST(NoticeLine, CloseDuringTheUploadEndsDoNotDisconnect)
{
    Rig rig;
    const DropBackup drop {rig};
    rig.writeFile(fwfile::demoRecipe(6865));
    ASSERT_TRUE(rig.open());
    rig.window->show();
    const QString doNotDisconnect = text(828);
    // An empty notice is then never "do not disconnect".
    ASSERT_FALSE(doNotDisconnect.isEmpty());
    const QString uploading = QStringLiteral("0|") + text(787) + QLatin1Char('|');

    QString beforeClose;
    bool pressed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Once a page of the upload is under way.
        const QString last = rig.window->taskRows().last();
        if (pressed || !last.startsWith(uploading) || !last.endsWith(QLatin1Char('%')))
            return;
        beforeClose = rig.notice();
        pressed = true;
        rig.window->ui->CloseCmd->click();
    });
    watch.start(5);
    EXPECT_FALSE(rig.next()) << "Close ends the program from inside the upload";
    watch.stop();

    ASSERT_TRUE(pressed) << rig.window->taskRows().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(beforeClose, doNotDisconnect) << "the upload was under way";
    EXPECT_TRUE(rig.window->closed());
    EXPECT_TRUE(rig.notice().isEmpty()) << rig.notice().toStdString();
}

// A verified update whose owner has no address on the server: the e-mail
// question is asked, and while it is up the notice does not say "do not
// disconnect". The device is slow to take the end of the exchange, so on a
// window that asked as soon as the look-up answered, the question would come
// while the update still talks to the device.
TEST(NoticeLine, TheEmailQuestionIsAskedWithoutDoNotDisconnect)
{
    Rig rig;
    const DropBackup drop {rig};
    rig.server.route(QStringLiteral("/getfulog.php"), {200, ""});
    rig.writeFile(fwfile::demoRecipe(6865));
    rig.device->addFault({0xA8, 1, FlashFaultKind::Silent});
    ASSERT_TRUE(rig.open());
    rig.window->show();

    bool asked = false;
    QString whileAsked;
    bool updatingWhileAsked = true;
    testsupport::whenModal([&](QWidget* w) {
        asked = qobject_cast<SubmitFrm*>(w) != nullptr;
        whileAsked = rig.notice();
        updatingWhileAsked = rig.window->updating();
    }, rig.window.get());
    ASSERT_TRUE(rig.next());
    ASSERT_TRUE(testsupport::waitFor([&] { return asked; }));
    EXPECT_EQ(rig.window->taskRows().last(), QStringLiteral("1|") + text(786) + QLatin1Char('|'));

    EXPECT_TRUE(whileAsked.isEmpty()) << whileAsked.toStdString();
    EXPECT_FALSE(updatingWhileAsked) << "the question waits for the update to end";
    // Closed, the question answers no, and the report goes without an address.
    ASSERT_TRUE(testsupport::waitFor([&] {
        for (const auto& r : rig.server.requests())
            if (r.path == QLatin1String("/fu_update.php"))
                return true;
        return false;
    }));
    EXPECT_TRUE(rig.server.requests().last().target.endsWith("&email="))
        << rig.server.requests().last().target.toStdString();
}

} // namespace
