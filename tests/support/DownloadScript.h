#pragma once
// A diver's download of every dive the dive computer holds, through the
// add-dive dialog and the transfer dialog, each answered as it opens.
#include "devicelink/CommFrm.h"
#include "devicelink/CommLink.h"
#include "people/AddDiveOption.h"
#include "platform/commandbar/CheckList.h"
#include "platform/dialogs/ModalForms.h"
#include "tests/support/Wait.h"

#include <QComboBox>
#include <QRadioButton>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

// What a scripted download saw, for the test to check once it is over.
struct Download {
    // The dives the transfer dialog listed after reading the dive computer.
    QStringList listed;
    // The transfer dialog has closed.
    bool finished = false;
    // Runs with the transfer dialog once Save was pressed, before Close.
    std::function<void(CommFrm&)> afterSave;
};

// Answers the add-dive dialog the next Add Dive opens: a dive by hand.
inline void queueDiveByHand()
{
    ModalForms::Queue([](QDialog& d) {
        auto& dialog = dynamic_cast<AddDiveOption&>(d);
        dialog.Option1(0)->setChecked(true);
        dialog.OkCmd_Click();
        return d.result();
    });
}

// Queues the answers to the two dialogs the next Add Dive opens: a download
// from `model`, then the transfer dialog shown, the dive computer read (its
// pauses shortened), every listed dive marked and saved, and the dialog
// closed. `run` must outlive the dialogs.
inline void queueDownload(Download& run, const QString& model)
{
    ModalForms::Queue([model](QDialog& d) {
        auto& dialog = dynamic_cast<AddDiveOption&>(d);
        dialog.Option1(1)->setChecked(true);
        dialog.DCList()->setCurrentIndex(dialog.DCList()->findText(model));
        EXPECT_GE(dialog.DCList()->currentIndex(), 0) << "the add-dive dialog offers " << model.toStdString();
        dialog.OkCmd_Click();
        return d.result();
    });
    ModalForms::Queue([&run](QDialog& d) {
        auto& transfer = dynamic_cast<CommFrm&>(d);
        QObject::connect(&transfer, &QDialog::finished, [&run](int) { run.finished = true; });
        transfer.show();
        transfer.link().PauseScale = 0.05;
        transfer.mnuStart_Click();
        run.listed = transfer.DivesList().keys();
        for (const QString& key : run.listed) {
            transfer.DivesList().item(key).setPressed(true);
            transfer.DivesList_ItemClick(key);
        }
        transfer.Cmd_ItemClick(QStringLiteral("SaveDives"));
        if (run.afterSave)
            run.afterSave(transfer);
        transfer.Cmd_ItemClick(QStringLiteral("Close"));
        EXPECT_TRUE(waitFor([&run] { return run.finished; }));
        return d.result();
    });
}

} // namespace testsupport
