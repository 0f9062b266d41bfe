/*
 * Shows a modal choice between entering a dive by hand and downloading one from a listed model.
 * The constructor lays out the widgets and then InitInfo reads the lifetime numbers and model
 * names from the open log. accept and reject turn the radio state into AddDiveChoice and the
 * shared numbers.
 */
#include "people/AddDiveOption.h"

#include "common/base/Global_Functions_System.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using Global_Functions::GetText;

AddDiveOption::AddDiveOption(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddDiveOption"));
    setWindowTitle(GetText(102));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(GetText(214), this);
    auto* grid = new QVBoxLayout(frame);
    auto* downloadRow = new QHBoxLayout;
    download_ = new QRadioButton(GetText(634), frame);
    download_->setObjectName(QStringLiteral("Option1_1"));
    DCList_ = new QComboBox(frame);
    DCList_->setObjectName(QStringLiteral("DCList"));
    DCList_->setEditable(false);
    downloadRow->addWidget(download_);
    downloadRow->addWidget(DCList_, 1);
    grid->addLayout(downloadRow);
    manual_ = new QRadioButton(GetText(391), frame);
    manual_->setObjectName(QStringLiteral("Option1_0"));
    grid->addWidget(manual_);
    // Download starts checked, and InitInfo may switch to entry by hand when no model is listed,
    // so InitInfo has to run after this line.
    download_->setChecked(true);
    layout->addWidget(frame);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(GetText(440), this);
    ok->setObjectName(QStringLiteral("OkCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(GetText(135), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &AddDiveOption::OkCmd_Click);
    connect(cancel, &QPushButton::clicked, this, &AddDiveOption::Cancel_Click);

    // Cleared before anything else, so a cancelled dialog leaves no model chosen in an earlier
    // one.
    SelectedModel.clear();
    InitInfo();
}

AddDiveOption::~AddDiveOption() = default;

void AddDiveOption::InitInfo()
{
    dao::Database& db = openLog();
    SqlText = QStringLiteral("Select MAX(LifeTimeDiveNo) AS LAST, MIN(LIFETIMEDIVENO) as FIRST from DIVEDATA "
                             "where LifeTimeDiveNo > 0 ;");
    WorkRs = db.openRecordset(SqlText);
    // MAX over no rows gives one row holding Null, and an empty result is treated the same way;
    // both mean that no dive is numbered above 0 yet.
    const dao::Variant last = WorkRs->eof() ? dao::Variant() : WorkRs->value(QStringLiteral("LAST"));
    if (!last.isNull()) {
        LastLTDN = int32_t(last.toLongLong());
        FirstLTDN = int32_t(WorkRs->value(QStringLiteral("FIRST")).toLongLong());
        atBeginning_ = false;
    } else {
        LastLTDN = 0;
        // A FirstLTDN of 1 gives the first new dive the number 1.
        FirstLTDN = 1;
        atBeginning_ = true;
    }

    SqlText = QStringLiteral("Select DISTINCT(MODELNAME) from DC_PROPERTIES Where MANUFACTURING = 'Korvane' and "
                             "MODELID >= 6787 and MODELID < 6979");
    WorkRs = db.openRecordset(SqlText);
    QStringList names;
    for (; !WorkRs->eof(); WorkRs->moveNext()) {
        // Column 0 is the only selected column, the distinct model name; Null names are skipped.
        const dao::Variant name = WorkRs->value(0);
        if (!name.isNull())
            names << name.toString();
    }
    names.sort();
    DCList_->clear();
    DCList_->addItems(names);
    // The model of the last download when it is listed as stored (letter
    // case counts), else the first in alphabetical order.
    const int remembered = names.indexOf(LastModelData);
    DCList_->setCurrentIndex(remembered >= 0 ? remembered : (names.isEmpty() ? -1 : 0));
    // Without a listed model there is nothing to download from.
    download_->setEnabled(!names.isEmpty());
    DCList_->setEnabled(!names.isEmpty());
    if (names.isEmpty())
        manual_->setChecked(true);
}

void AddDiveOption::OkCmd_Click()
{
    accept();
}

void AddDiveOption::accept()
{
    // The placement sets 1 or 7, then bit 8 marks a download: 1|8 = 9 and 7|8 = 15.
    AddDiveChoice = 0;
    if (atBeginning_) {
        NewLTDN = FirstLTDN;
        AddDiveChoice = 1;
    } else {
        // Example: with lifetime numbers 5 to 40 in the log, the new dive gets 41.
        NewLTDN = LastLTDN + 1;
        AddDiveChoice = 7;
    }
    // A download choice that is disabled or has no model selected falls back to entry by hand,
    // even when its button is checked.
    if (download_->isChecked() && download_->isEnabled() && DCList_->currentIndex() >= 0) {
        SelectedModel = DCList_->currentText();
        ModelName = SelectedModel;
        LastModelData = SelectedModel;
        Global_Functions::SetRegValue(Global_Functions::HKEY_LOCAL_MACHINE, Global_Functions::KeelbookKey,
                                      QStringLiteral("LastModelData"), Global_Functions::REG_SZ, SelectedModel);
        AddDiveChoice |= 8;
    }
    QDialog::accept();
}

void AddDiveOption::Cancel_Click()
{
    // 99 marks a cancel; NewLTDN keeps whatever value it had before.
    AddDiveChoice = 99;
    QDialog::reject();
}

void AddDiveOption::reject()
{
    // The close box and Esc cancel, rather than repeat the last choice.
    Cancel_Click();
}
