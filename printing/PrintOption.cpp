#include "printing/PrintOption.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using Global_Functions::GetText;

PrintOption::PrintOption(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintOption"));
    setWindowTitle(GetText(477));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* layout = new QHBoxLayout(this);
    auto* choices = new QVBoxLayout;
    // Shown in this order: the dives list first.
    const struct {
        int index;
        int text;
    } order[] = {{2, 227}, {0, 201}, {1, 205}, {3, 457}};
    for (const auto& o : order) {
        auto* option = new QRadioButton(GetText(o.text), this);
        option->setObjectName(QStringLiteral("Option1_%1").arg(o.index));
        options_[o.index] = option;
        choices->addWidget(option);
    }
    options_[2]->setChecked(true);
    layout->addLayout(choices, 1);

    auto* buttons = new QVBoxLayout;
    auto* ok = new QPushButton(GetText(440), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(GetText(135), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &PrintOption::OKCmd_Click);
    connect(cancel, &QPushButton::clicked, this, &PrintOption::Cancel_Click);

    // The printouts of the current dive need a dive view behind them.
    if (CurrentView == View::Personal || CurrentView == View::DiveComputer || CurrentView == View::History) {
        options_[0]->setEnabled(false);
        options_[1]->setEnabled(false);
    }
    PrintChoice = 0;
}

PrintOption::~PrintOption() = default;

QRadioButton* PrintOption::Option1(int index) const
{
    return index >= 0 && index < 4 ? options_[index] : nullptr;
}

void PrintOption::OKCmd_Click()
{
    accept();
}

void PrintOption::accept()
{
    PrintChoice = 0;
    for (int i = 0; i < 4; ++i) {
        if (options_[i]->isChecked()) {
            PrintChoice = uint8_t(i + 1);
            break;
        }
    }
    QDialog::accept();
}

void PrintOption::Cancel_Click()
{
    PrintChoice = 0;
    QDialog::reject();
}

void PrintOption::reject()
{
    // Esc and the close box cancel.
    Cancel_Click();
}
