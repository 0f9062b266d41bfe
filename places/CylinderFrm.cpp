#include "places/CylinderFrm.h"

#include "common/base/Global_Functions_Numbers.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "places/NumberBox.h"
#include "platform/commandbar/GridList.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/dialogs/ModalForms.h"
#include "platform/msgbox/MsgBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

using Global_Functions::GetText;

namespace {

const QString kCuFt = QStringLiteral("FT\u00B3");

QString shown(const dao::Variant& v)
{
    return Global_Functions::detail::runtimeNumberText(v, QLocale().decimalPoint());
}

// The number part of a grid cell ("77,4 FT³" -> "77,4").
QString numberPart(const QString& cell)
{
    const int blank = cell.indexOf(QLatin1Char(' '));
    return blank < 0 ? cell : cell.left(blank);
}

} // namespace

CylinderFrm::CylinderFrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CylinderFrm"));
    setWindowTitle(GetText(738));
    auto* outer = new QVBoxLayout(this);
    NewGrid = new commandbar::GridList(this);
    NewGrid->setObjectName(QStringLiteral("NewGrid"));
    NewGrid->setColumns({QString(), GetText(414), GetText(739), GetText(610), QString()});
    NewGrid->setColumnWidth(0, 0);
    NewGrid->setColumnWidth(4, 0);
    NewGrid->fitColumnsToText();
    outer->addWidget(NewGrid);
    auto* fields = new QGridLayout;
    const int captions[4] = {414, 171, 610, 589};
    for (int i = 0; i < 4; ++i) {
        Label2[i] = new QLabel(GetText(captions[i]) + QStringLiteral(":"), this);
        fields->addWidget(Label2[i], i, 0);
    }
    for (int i = 0; i < 3; ++i) {
        Text1[i] = new QLineEdit(this);
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        fields->addWidget(Text1[i], i, 1);
    }
    // The size and the pressure take only what the save reads as a number,
    // so a word never reaches the catalogue as 0, and only one its single
    // precision columns hold as typed, so the save never fails on it.
    numberBox::takeOnlyNumbers(Text1[1]);
    numberBox::takeOnlyNumbers(Text1[2]);
    Label3[0] = new QLabel(kCuFt, this);
    Label3[1] = new QLabel(QStringLiteral("PSI"), this);
    fields->addWidget(Label3[0], 1, 2);
    fields->addWidget(Label3[1], 2, 2);
    UnitOpt[0] = new QRadioButton(GetText(347), this);
    UnitOpt[1] = new QRadioButton(GetText(405), this);
    fields->addWidget(UnitOpt[0], 3, 1);
    fields->addWidget(UnitOpt[1], 3, 2);
    UnitOpt[0]->setChecked(true);
    outer->addLayout(fields);
    Cmd = new commandbar::ToolBar(this);
    Cmd->setObjectName(QStringLiteral("Cmd"));
    Cmd->add(QStringLiteral("Close"), commandbar::ItemType::Button, GetText(141));
    Cmd->add(QStringLiteral("Add"), commandbar::ItemType::Button, GetText(639));
    Cmd->add(QStringLiteral("Delete"), commandbar::ItemType::Button, GetText(182));
    Cmd->add(QStringLiteral("Save"), commandbar::ItemType::Button, GetText(509));
    outer->addWidget(Cmd);

    connect(Cmd, &commandbar::ToolBar::itemClicked, this, &CylinderFrm::Cmd_ItemClick);
    connect(NewGrid, &commandbar::GridList::clicked, this, [this] { LoadCylInfo(); });
    // The numbers follow the pair however the option changes, mouse or keys.
    for (QRadioButton* r : UnitOpt)
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                switchUnits();
        });
    LoadCylinders();
    // The dialog opens wide enough for the grid's columns, so no heading or
    // cell is cut at its first size.
    QTreeWidget* tree = NewGrid->treeWidget();
    int width = 2 * tree->frameWidth() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree) + 4;
    for (int c = 0; c < NewGrid->columnCount(); ++c)
        width += NewGrid->columnWidth(c);
    NewGrid->setMinimumWidth(width);
}

CylinderFrm::~CylinderFrm() = default;

void CylinderFrm::ShowCatalogue(QWidget* owner)
{
    CylinderFrm dialog(owner);
    ModalForms::Exec(dialog);
    dialog.Form_QueryUnload();
}

void CylinderFrm::done(int result)
{
    Form_QueryUnload();
    QDialog::done(result);
}

void CylinderFrm::report()
{
    msgbox::MsgBox(GetText(173), msgbox::Critical, GetText(738));
}

void CylinderFrm::setUnitOption(int index)
{
    const QSignalBlocker b0(UnitOpt[0]);
    const QSignalBlocker b1(UnitOpt[1]);
    UnitOpt[index]->setChecked(true);
    UnitOpt[1 - index]->setChecked(false);
    Label3[0]->setText(index == 0 ? kCuFt : QStringLiteral("L"));
    Label3[1]->setText(index == 0 ? QStringLiteral("PSI") : QStringLiteral("BAR"));
}

void CylinderFrm::ClearInfo()
{
    for (QLineEdit* e : Text1)
        e->clear();
    setUnitOption(UnitIndex);
}

void CylinderFrm::LoadCylinders()
{
    ClearInfo();
    NewGrid->clear();
    if (!LogDatabase)
        return;
    try {
        SqlText = QStringLiteral("Select * from CYLINDER_SOURCES order by DESCRIPTION ASC ;");
        auto rs = LogDatabase->openRecordset(SqlText);
        const bool any = !rs->eof();
        Cmd->item(QStringLiteral("Save")).setEnabled(any);
        Cmd->item(QStringLiteral("Delete")).setEnabled(any);
        if (!any) {
            CurrentCylID = 0;
            return;
        }
        int shownRow = -1;
        for (; !rs->eof(); rs->moveNext()) {
            if (rs->value(QStringLiteral("ID")).toLongLongOr(0) == CurrentCylID && CurrentCylID != 0)
                shownRow = NewGrid->listCount();
            const bool cuft = rs->value(QStringLiteral("UNITS")).toLongLongOr(0) == 1;
            NewGrid->addItem(QString::number(rs->value(QStringLiteral("ID")).toLongLongOr(0)) + QLatin1Char('\t') +
                             rs->value(QStringLiteral("DESCRIPTION")).toStringOr(QString()) + QLatin1Char('\t') +
                             shown(rs->value(QStringLiteral("SIZE"))) +
                             (cuft ? QStringLiteral(" ") + kCuFt : QStringLiteral(" L")) + QLatin1Char('\t') +
                             shown(rs->value(QStringLiteral("WORKINGPSI"))) +
                             (cuft ? QStringLiteral(" PSI") : QStringLiteral(" BAR")) + QLatin1Char('\t') +
                             (cuft ? QStringLiteral("1") : QStringLiteral("0")));
        }
        NewGrid->fitColumnsToText();
        // The entry Save and Delete act on is the one the fields show: the
        // one just saved stays shown and selected; none when it is gone.
        NewGrid->setListIndex(shownRow);
        if (shownRow < 0)
            CurrentCylID = 0;
        LoadCylInfo();
    } catch (const dao::DaoError&) {
        report();
    }
}

void CylinderFrm::LoadCylInfo()
{
    const int row = NewGrid->listIndex();
    if (row < 0)
        return;
    const int id = NewGrid->cellText(row, 0).toInt();
    if (id == 0)
        return;
    CurrentCylID = id;
    Text1[0]->setText(NewGrid->cellText(row, 1));
    Text1[1]->setText(numberPart(NewGrid->cellText(row, 2)));
    Text1[2]->setText(numberPart(NewGrid->cellText(row, 3)));
    UnitIndex = NewGrid->cellText(row, 4).toInt() != 0 ? 0 : 1;
    setUnitOption(UnitIndex);
}

void CylinderFrm::switchUnits()
{
    const bool toMetric = UnitOpt[1]->isChecked();
    if ((toMetric && Label3[1]->text() == QLatin1String("BAR")) ||
        (!toMetric && Label3[1]->text() == QLatin1String("PSI")))
        return;
    const double size = Global_Functions::ParseNumber(Text1[1]->text());
    const double pressure = Global_Functions::ParseNumber(Text1[2]->text());
    const float converted[3] = {0,
                                toMetric ? Global_Functions::CuFtToLiters(size) : Global_Functions::LitersToCuFt(size),
                                toMetric ? Global_Functions::PsiToBar(pressure) : Global_Functions::BarToPsi(pressure)};
    const QString figures[3] = {QString(), Global_Functions::shownNumber(converted[1], QStringLiteral("###0.#")),
                                Global_Functions::shownNumber(converted[2], QStringLiteral("###0"))};
    const QString units[3] = {QString(), toMetric ? QStringLiteral("L") : kCuFt,
                              toMetric ? QStringLiteral("BAR") : QStringLiteral("PSI")};
    // A figure the catalogue holds in one unit can be beyond what it holds
    // in the other (3e38 cubic feet in litres): converted, it would show as
    // 0 and be saved so. The diver is told, and the entry stays in its unit
    // pair, as it was, for the figure to be mended.
    for (int i : {1, 2}) {
        if (std::isfinite(converted[i]) && numberBox::storedNumber(Global_Functions::ParseNumber(figures[i])))
            continue;
        setUnitOption(toMetric ? 0 : 1);
        msgbox::MsgBox(GetText(9205).arg(GetText(i == 1 ? 171 : 610), Text1[size_t(i)]->text(),
                                         Label3[size_t(i - 1)]->text(), units[i]),
                       msgbox::Exclamation, GetText(738));
        return;
    }
    Text1[1]->setText(figures[1]);
    Text1[2]->setText(figures[2]);
    Label3[0]->setText(units[1]);
    Label3[1]->setText(units[2]);
}

void CylinderFrm::AddNewCyl()
{
    if (!LogDatabase)
        return;
    try {
        LogDatabase->execute(QStringLiteral("INSERT INTO CYLINDER_SOURCES (DESCRIPTION, SIZE, WORKINGPSI, UNITS) "
                                            "VALUES ('?', 0, 0, ?)"),
                             {UnitOpt[0]->isChecked() ? 1 : 0});
        CurrentCylID = static_cast<int32_t>(LogDatabase->lastInsertRowId());
    } catch (const dao::DaoError&) {
        report();
    }
}

void CylinderFrm::SaveCylInfo()
{
    if (!LogDatabase)
        return;
    // Typed with no entry shown: what was typed becomes a new entry.
    if (CurrentCylID == 0)
        AddNewCyl();
    if (CurrentCylID == 0)
        return;   // the add failed and was reported
    try {
        LogDatabase->execute(QStringLiteral("UPDATE CYLINDER_SOURCES SET DESCRIPTION = ?, SIZE = ?, WORKINGPSI = ?, "
                                            "UNITS = ? WHERE ID = ?"),
                             {Text1[0]->text(), Global_Functions::ParseNumber(Text1[1]->text()),
                              Global_Functions::ParseNumber(Text1[2]->text()), UnitOpt[0]->isChecked() ? 1 : 0,
                              static_cast<long long>(CurrentCylID)});
    } catch (const dao::DaoError&) {
        report();
    }
    LoadCylinders();
}

void CylinderFrm::DeleteCyl()
{
    if (!LogDatabase)
        return;
    try {
        // Nothing shown, nothing deleted: no entry or tank goes unseen.
        const long long id = CurrentCylID;
        if (id == 0)
            return;
        dao::Transaction tx(*LogDatabase);
        LogDatabase->execute(QStringLiteral("DELETE FROM CYLINDER_SOURCES WHERE ID = ?"), {id});
        for (const char* column : {"CYL1", "CYL2", "CYL3"})
            LogDatabase->execute(QStringLiteral("UPDATE DIVE_CYLINDERS SET %1 = 0 WHERE %1 = ?").arg(QLatin1String(column)),
                                 {id});
        tx.commit();
    } catch (const dao::DaoError&) {
        report();
    }
    LoadCylinders();
}

void CylinderFrm::Form_QueryUnload()
{
    if (!LogDatabase)
        return;
    try {
        dao::Transaction tx(*LogDatabase);
        for (const char* column : {"CYL1", "CYL2", "CYL3"})
            LogDatabase->execute(QStringLiteral("UPDATE DIVE_CYLINDERS SET %1 = 0 WHERE %1 IN "
                                                "(SELECT ID FROM CYLINDER_SOURCES WHERE DESCRIPTION = '?')")
                                     .arg(QLatin1String(column)));
        LogDatabase->execute(QStringLiteral("DELETE FROM CYLINDER_SOURCES WHERE DESCRIPTION = '?'"));
        tx.commit();
    } catch (const dao::DaoError&) {
        // The placeholders stay until the next close; the dive editor lists them meanwhile.
    }
}

void CylinderFrm::Cmd_ItemClick(const QString& key)
{
    if (key == QLatin1String("Close")) {
        done(QDialog::Accepted);
    } else if (key == QLatin1String("Add")) {
        Cmd->item(QStringLiteral("Delete")).setEnabled(false);
        Cmd->item(QStringLiteral("Add")).setEnabled(false);
        Cmd->item(QStringLiteral("Save")).setEnabled(true);
        ClearInfo();
        AddNewCyl();
    } else if (key == QLatin1String("Delete")) {
        DeleteCyl();
    } else if (key == QLatin1String("Save")) {
        const int texts[3] = {740, 745, 746};
        for (int i = 0; i < 3; ++i) {
            // A number box left with blanks or only a sign or point holds no
            // number, just as an emptied one: it gets the same message rather
            // than reaching the catalogue as 0. So does a number the
            // catalogue can't hold (the unit switch can make one), rather
            // than a save that fails.
            const QString text = Text1[i]->text();
            const bool none = i == 0
                ? text.isEmpty()
                : !numberBox::holdsNumber(text) || !numberBox::storedNumber(Global_Functions::ParseNumber(text));
            if (none) {
                msgbox::MsgBox(GetText(texts[i]), msgbox::Critical, GetText(738));
                Text1[i]->setFocus();
                return;
            }
        }
        SaveCylInfo();
        Cmd->item(QStringLiteral("Add")).setEnabled(true);
        Cmd->item(QStringLiteral("Delete")).setEnabled(true);
    }
}
