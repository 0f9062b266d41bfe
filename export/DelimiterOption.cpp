#include "export/DelimiterOption.h"

#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "platform/basic/Basic.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "platform/system/System.h"
#include "shell/ShellState.h"
#include "ui_DelimiterOption.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include <map>

using Global_Functions::GetText;

namespace {

// Grid columns: 5 is the tick column, 6 to 9 are hidden.
constexpr int kLtdColumn = 0;
constexpr int kModelColumn = 4;
constexpr int kSelectColumn = 5;
constexpr int kDiveIdColumn = 6;
constexpr int kSerialColumn = 8;

// A "/" in a name part would take the file out of the export folder or make
// its open fail; a NUL can't stand in a file name at all.
QString fileNamePart(QString part)
{
    part.replace(QLatin1Char('/'), QLatin1Char('_'));
    part.remove(QChar(0));
    return part;
}

QString cell(const dao::Variant& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

DelimiterOption::DelimiterOption(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::DelimiterOption>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("DelimiterOption"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Tool bar: buttons 1 and 3 pop up the two menus, 2 and 4 are spacers.
    // The layouts give it the height its font needs; the grid takes the rest.
    auto* bar = new QToolBar(ui_->tbar);
    auto* barLayout = new QVBoxLayout(ui_->tbar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(bar);
    mnuSelect_ = new QMenu(QStringLiteral("Select"), this);
    mnuSelect_->setObjectName(QStringLiteral("mnuSelect"));
    QAction* all = mnuSelect_->addAction(GetText(658));
    all->setObjectName(QStringLiteral("mnuAll"));
    connect(all, &QAction::triggered, this, &DelimiterOption::mnuAll_Click);
    QAction* none = mnuSelect_->addAction(GetText(660));
    none->setObjectName(QStringLiteral("mnuNone"));
    connect(none, &QAction::triggered, this, &DelimiterOption::mnuNone_Click);
    mnuArchive_ = new QMenu(QStringLiteral("Archive Folder"), this);
    mnuArchive_->setObjectName(QStringLiteral("mnuArchive"));
    QAction* txt = mnuArchive_->addAction(GetText(567) + QStringLiteral(" | *.TXT"));
    txt->setObjectName(QStringLiteral("mnuTXT"));
    connect(txt, &QAction::triggered, this, &DelimiterOption::mnuTXT_Click);
    QAction* zxu = mnuArchive_->addAction(GetText(743) + QStringLiteral(" | *.ZXU"));
    zxu->setObjectName(QStringLiteral("mnuZXU"));
    connect(zxu, &QAction::triggered, this, &DelimiterOption::mnuZXU_Click);
    zxu->setVisible(false);
    QAction* button1 = bar->addAction(GetText(519));
    button1->setObjectName(QStringLiteral("tbarButton1"));
    connect(button1, &QAction::triggered, this, [this] { mnuSelect_->popup(QCursor::pos()); });
    bar->addSeparator();
    QAction* button3 = bar->addAction(GetText(744));
    button3->setObjectName(QStringLiteral("tbarButton3"));
    connect(button3, &QAction::triggered, this, [this] { mnuArchive_->popup(QCursor::pos()); });
    bar->addSeparator();

    // Captions.
    setWindowTitle(GetText(308));
    auto& grid = *ui_->NewGrid;
    // The tool-bar button's mnemonic means nothing in a heading.
    QString selectHeading = GetText(519);
    selectHeading.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    selectHeading.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    grid.setColumns({GetText(375), GetText(172), GetText(666), GetText(452), GetText(453), selectHeading,
                     QStringLiteral("Dive ID"), QStringLiteral("Model ID"), QStringLiteral("SerialNo"), QString()});
    const int widths[] = {100, 80, 80, 80, 150, 80, 0, 0, 0, 0};
    for (int c = 0; c < 10; ++c)
        grid.setColumnWidth(c, widths[c]);
    grid.setColumnKind(kSelectColumn, commandbar::GridList::ColumnKind::Check);
    ui_->Frame1->setTitle(GetText(742));
    ui_->FileOpt_0->setText(GetText(567));
    ui_->FileOpt_1->setText(GetText(743));
    ui_->FileOpt_1->setVisible(false);
    ui_->Frame2->setTitle(GetText(193));
    ui_->DelimiterOpt_0->setText(GetText(143));
    ui_->DelimiterOpt_1->setText(GetText(521));
    ui_->DelimiterOpt_2->setText(GetText(559));
    ui_->OKCmd->setText(GetText(679));
    ui_->SmartUI1->setText(GetText(135));

    connect(ui_->FileOpt_0, &QRadioButton::clicked, this, [this] { FileOpt_Click(0); });
    connect(ui_->FileOpt_1, &QRadioButton::clicked, this, [this] { FileOpt_Click(1); });
    connect(ui_->OKCmd, &QPushButton::clicked, this, &DelimiterOption::OkCmd_Click);
    connect(ui_->SmartUI1, &QPushButton::clicked, this, &DelimiterOption::Cancel_Click);

    // A fixed window at its usual size, or larger where the desktop's font
    // needs more room for the bar, the options or the buttons.
    setFixedSize(size().expandedTo(minimumSizeHint()));

    ExportDelimiter = QStringLiteral(",");
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
    LoadAllDives();
}

DelimiterOption::~DelimiterOption() = default;

void DelimiterOption::EnableAllDCData()
{
    fillGrid(QStringLiteral("Select * from DIVEDATA order by ") + DiveListOrder + QStringLiteral(" ;"));
}

void DelimiterOption::LoadAllDives()
{
    EnableAllDCData();
}

void DelimiterOption::DisableIncompatibleDCData()
{
    fillGrid(QStringLiteral("Select * from DIVEDATA Where MODELID>6683 order by ") + DiveListOrder
             + QStringLiteral(" ;"));
}

void DelimiterOption::fillGrid(const QString& sql)
{
    // The rows are read whole before the grid changes, so a failing query or
    // look-up leaves the grid as it was and the dialog usable.
    QStringList rows;
    const bool read = sys::attempt([&] {
        SqlText = sql;
        auto rs = openLog().openRecordset(SqlText, dao::RecordsetType::Dynaset);
        for (; !rs->eof(); rs->moveNext()) {
            const dao::Variant model = rs->value(QStringLiteral("MODELID"));
            // A model id another program left as text or bytes names no
            // model; looking it up would fail the whole list.
            const QString modelName = model.isNumber() ? Global_Functions::GetModelNameById(model) : GetText(633);
            const QStringList cells {
                cell(rs->value(QStringLiteral("LIFETIMEDIVENO"))),
                Global_Functions::FormatDiveDate(cell(rs->value(QStringLiteral("DIVEDATE")))),
                Global_Functions::FormatDiveTime(cell(rs->value(QStringLiteral("DIVETIME"))), HourFormat),
                cell(rs->value(QStringLiteral("DIVENO"))),
                modelName,
                QStringLiteral("0"),
                cell(rs->value(QStringLiteral("DIVEID"))),
                cell(model),
                cell(rs->value(QStringLiteral("MODELSERNO"))),
            };
            rows << cells.join(QLatin1Char('\t'));
        }
    });
    if (!read || rows.isEmpty())
        return;
    auto& grid = *ui_->NewGrid;
    grid.setUpdating(true);
    grid.clear();
    for (const QString& row : rows)
        grid.addItem(row);
    grid.fitColumnsToText();
    grid.setUpdating(false);
    grid.setListIndex(0);
}

void DelimiterOption::FileOpt_Click(int index)
{
    ui_->Frame2->setEnabled(index == 0);
    if (index == 0)
        EnableAllDCData();
    else
        DisableIncompatibleDCData();
}

void DelimiterOption::mnuAll_Click()
{
    auto& grid = *ui_->NewGrid;
    grid.setUpdating(true);
    for (int row = 0; row < grid.listCount(); ++row)
        grid.setCellText(row, kSelectColumn, QStringLiteral("1"));
    grid.setUpdating(false);
}

void DelimiterOption::mnuNone_Click()
{
    auto& grid = *ui_->NewGrid;
    grid.setUpdating(true);
    for (int row = 0; row < grid.listCount(); ++row)
        grid.setCellText(row, kSelectColumn, QStringLiteral("0"));
    grid.setUpdating(false);
}

void DelimiterOption::mnuTXT_Click()
{
    QDir().mkpath(paths::exportTxtFolder());
    sys::shellOpen(paths::exportTxtFolder());
}

void DelimiterOption::mnuZXU_Click()
{
    QDir().mkpath(paths::exportZxuFolder());
    sys::shellOpen(paths::exportZxuFolder());
}

void DelimiterOption::OkCmd_Click()
{
    if (ui_->DelimiterOpt_0->isChecked())
        ExportDelimiter = QStringLiteral(",");
    else if (ui_->DelimiterOpt_1->isChecked())
        ExportDelimiter = QStringLiteral(";");
    else if (ui_->DelimiterOpt_2->isChecked())
        ExportDelimiter = QStringLiteral("\t");

    const bool text = ui_->FileOpt_0->isChecked();
    if (!text && !ui_->FileOpt_1->isChecked())
        return;
    ExportFolder = text ? paths::exportTxtFolder() : paths::exportZxuFolder();
    const QString extension = text ? QStringLiteral(".TXT") : QStringLiteral(".ZXU");
    QDir().mkpath(ExportFolder);

    auto& grid = *ui_->NewGrid;
    if (grid.listCount() > 0)
        grid.setListIndex(0);
    // How often each lifetime number was used by this press: a repeat gets
    // "_1", "_2" ... whatever rows stand between, so no file is written over
    // another of the same press. 0 counts as used, so an empty or 0 number
    // is always marked as a repeat.
    std::map<double, int> used {{0.0, 0}};
    QStringList failed;
    for (int row = 0; row < grid.listCount(); ++row) {
        if (basic::Val(grid.cellText(row, kSelectColumn)) != 1)
            continue;
        const double ltd = basic::Val(grid.cellText(row, kLtdColumn));
        QString number = Global_Functions::detail::runtimeNumberText(ltd, 15, QStringLiteral("."));
        auto it = used.find(ltd);
        if (it == used.end())
            used.emplace(ltd, 0);
        else
            number += QLatin1Char('_') + QString::number(++it->second);
        const QString exportFileName = ExportFolder + QLatin1Char('/') + fileNamePart(OwnerName) + QLatin1Char('_')
            + number + QLatin1Char('.') + fileNamePart(grid.cellText(row, kModelColumn)) + QLatin1Char('.')
            + fileNamePart(grid.cellText(row, kSerialColumn)) + extension;
        const double diveId = basic::Val(grid.cellText(row, kDiveIdColumn));

        QFile file(exportFileName);
        bool whole = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (whole) {
            whole = text ? ExportDiveDetails(diveId, file, ExportDelimiter)
                         : ExportDL7Level1(diveId, file, nextDL7ExportNumber());
            whole = file.flush() && whole && file.error() == QFileDevice::NoError;
            file.close();
        }
        if (whole) {
            grid.setCellText(row, kSelectColumn, QStringLiteral("0"));
        } else {
            // A half-written report is worse than none: the diver would take
            // it for the dive. The row stays ticked for another try.
            if (file.exists() && QFileInfo(exportFileName).isFile())
                QFile::remove(exportFileName);
            failed << grid.cellText(row, kLtdColumn);
        }
    }
    // The diver is told where to find the files.
    const QString folder = QStringLiteral("\n") + GetText(9300) + QLatin1Char(' ') + QDir::toNativeSeparators(ExportFolder);
    if (failed.isEmpty())
        msgbox::MsgBox(GetText(207) + folder, msgbox::OKOnly | msgbox::Information, GetText(308));
    else
        msgbox::MsgBox(GetText(9104) + QLatin1Char(' ') + failed.join(QStringLiteral(", ")) + folder,
                       msgbox::OKOnly | msgbox::Exclamation, GetText(308));
}

void DelimiterOption::Cancel_Click()
{
    ExportDelimiter.clear();
    reject();
}

int DelimiterOption::nextDL7ExportNumber()
{
    static int counter = 0;
    counter = (counter + 1) % 100;
    if (counter == 0)
        counter = 1;
    return counter;
}
