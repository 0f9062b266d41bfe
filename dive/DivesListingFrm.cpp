// The dives drop-down list.
#include "dive/DivesListingFrm.h"

#include "common/Global_Functions_Gas.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Faults.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "logdb/ChildViews.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"
#include "logdb/RowValues.h"
#include "platform/commandbar/GridList.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/system/System.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using Global_Functions::GetText;

namespace {

// Names by id, read once for the whole list.
QHash<long long, QString> names(const QString& sql)
{
    QHash<long long, QString> out;
    auto rs = openLog().openRecordset(sql, dao::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        const dao::Variant id = rs->value(0);
        if (id.isNumber() && !out.contains(id.toLongLong()))
            out.insert(id.toLongLong(), rs->value(1).toStringOr(QString()));
    }
    return out;
}

struct ModeTexts {
    QString gauge, free, dive, air, nitrox;
};

QString modeText(const dao::Variant& gauge, const dao::Variant& dataType, const dao::Variant& fo2,
                 const dao::Variant& gas2, const dao::Variant& gas3, const ModeTexts& texts)
{
    if (gauge.isNumber() && gauge.toBool())
        return texts.gauge;
    if (dataType.isNumber() && (dataType.toLongLong() & 32))
        return texts.free;
    if (gauge.isNull())
        return texts.dive;
    switch (Global_Functions::diveGas(fo2, gas2, gas3)) {
    case Global_Functions::DiveGas::Air: return texts.air;
    case Global_Functions::DiveGas::Nitrox: return texts.nitrox;
    case Global_Functions::DiveGas::Unknown: break;
    }
    return texts.dive;
}

// The dives list's own statement reads every column of a dive; the list
// shows a few, so a plain "Select * from DIVEDATA ..." is narrowed to them
// (same rows, same order). Any other statement is run as it stands.
QString listSql(const QString& sql)
{
    static const QString all = QStringLiteral("Select * from DIVEDATA");
    if (!sql.startsWith(all, Qt::CaseInsensitive) ||
        (sql.size() > all.size() && !sql.at(all.size()).isSpace() && sql.at(all.size()) != u';'))
        return sql;
    return QStringLiteral("Select DIVEID, LIFETIMEDIVENO, DIVEDATE, DIVETIME, DIVENO, MODELID, GAUGEDIVE, DATATYPE, "
                          "FO2, FO2GAS2, FO2GAS3, LOCID, SITEID, MODELSERNO from DIVEDATA") +
           sql.mid(all.size());
}

} // namespace

DivesListingFrm::DivesListingFrm(QWidget* parent) : QWidget(parent), NewGrid_(new commandbar::GridList(this))
{
    setObjectName(QStringLiteral("DivesListingFrm"));
    NewGrid_->setObjectName(QStringLiteral("NewGrid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(NewGrid_);
    resize(726, 319);
    NewGrid_->setColumns({QStringLiteral("DIVEID"), QStringLiteral("LTD #"), QStringLiteral("Date"),
                          QStringLiteral("Time"), QStringLiteral("PDC Dive #"), QStringLiteral("PDC Model"),
                          QStringLiteral("Dive Mode"), QStringLiteral("Location"), QStringLiteral("Dive Site"),
                          QStringLiteral("DateString")});
    const int widths[10] = {0, 70, 70, 70, 50, 120, 100, 120, 120, 0};
    for (int c = 0; c < 10; ++c)
        NewGrid_->setColumnWidth(c, widths[c]);
    connect(NewGrid_, &commandbar::GridList::clicked, this, [this](int) { NewGrid_Click(); });
}

DivesListingFrm::~DivesListingFrm() = default;

void DivesListingFrm::Form_Load()
{
    const int captions[8] = {375, 172, 664, 452, 453, 212, 382, 217};
    for (int c = 0; c < 8; ++c)
        NewGrid_->setColumnCaption(c + 1, GetText(captions[c]));

    dao::Database& db = openLog();
    // One transaction over the whole read: the rows come in under one lock
    // rather than one each, and the repair below joins it.
    dao::Transaction tx(db);
    auto rs = db.openRecordset(listSql(DiveListSql), dao::RecordsetType::Snapshot);
    if (rs->eof()) {
        fitToColumns();
        return;
    }
    const QHash<long long, QString> models = names(QStringLiteral("Select MODELID, MODELNAME from DC_PROPERTIES"));
    const QHash<long long, QString> locations = names(QStringLiteral("Select LOCID, LOCATIONNAME from LOCATIONS"));
    const QHash<long long, QString> sites = names(QStringLiteral("Select SITEID, DIVESITE from DIVESITES"));
    const QString noModel = GetText(633);
    // Each row's mode text is one of four; they are looked up once.
    const QString gaugeText = GetText(330);
    const QString freeText = GetText(323);
    const QString diveText = GetText(631);
    const QString airText = diveText + QStringLiteral(", ") + GetText(627);
    const QString nitroxText = diveText + QStringLiteral(", Nitrox");

    // Columns by position, found once for the whole list.
    QHash<QString, int> at;
    for (int i = 0; i < rs->fieldCount(); ++i)
        at.insert(rs->fieldName(i).toUpper(), i);
    const auto index = [&at](const char* name) {
        const auto it = at.constFind(QString::fromLatin1(name));
        if (it == at.cend())
            throw dao::DaoError(3265, QStringLiteral("Item not found in this collection: ") + QLatin1String(name));
        return it.value();
    };
    const int cDiveId = index("DIVEID"), cDiveNo = index("DIVENO"), cType = index("DATATYPE"),
              cDate = index("DIVEDATE"), cTime = index("DIVETIME"), cModel = index("MODELID"),
              cLoc = index("LOCID"), cSite = index("SITEID"), cLtdn = index("LIFETIMEDIVENO"),
              cGauge = index("GAUGEDIVE"), cFo2 = index("FO2"), cGas2 = index("FO2GAS2"), cGas3 = index("FO2GAS3"),
              cSerial = index("MODELSERNO");

    std::vector<long long> repaired;
    QList<QStringList> rows;
    rows.reserve(rs->recordCount());
    for (; !rs->eof(); rs->moveNext()) {
        const auto col = [&rs](int c) { return RowValues::typed(*rs, c); };
        const dao::Variant id = rs->value(cDiveId);
        dao::Variant diveNo = col(cDiveNo);
        const dao::Variant type = col(cType);
        if (diveNo.isNumber() && diveNo.toLongLong() == 31 && type.isNumber() &&
            (type.toLongLong() == 1 || type.toLongLong() == 3)) {
            repaired.push_back(id.toLongLong());
            diveNo = 1;
        }
        const QString storedDate = col(cDate).toStringOr(QString());
        const QString storedTime = col(cTime).toStringOr(QString());
        const dao::Variant model = col(cModel);
        const dao::Variant loc = col(cLoc);
        const dao::Variant site = col(cSite);
        const QString modelName = model.isNumber() ? models.value(model.toLongLong(), noModel) : noModel;
        const QString location =
            loc.isNumber() && loc.toDouble() >= 1 ? locations.value(loc.toLongLong()) : QString();
        const QString siteName = site.isNumber() && site.toDouble() != 0 ? sites.value(site.toLongLong()) : QString();
        const QString mode = modeText(col(cGauge), type, col(cFo2), col(cGas2), col(cGas3),
                                      {gaugeText, freeText, diveText, airText, nitroxText});
        rows << QStringList{id.toStringOr(QString()),
                            col(cLtdn).toStringOr(QString()),
                            storedDate.isEmpty() ? QString() : Global_Functions::FormatDiveDate(storedDate),
                            storedTime.isEmpty() ? QString() : Global_Functions::FormatDiveTime(storedTime, HourFormat),
                            diveNo.toStringOr(QString()),
                            modelName,
                            mode,
                            location,
                            siteName,
                            col(cSerial).toStringOr(QString()),
                            storedDate};
    }
    for (long long diveId : repaired)
        db.execute(QStringLiteral("UPDATE DIVEDATA SET DIVENO = 1 WHERE DIVEID = ?"), {diveId});
    rs.reset();
    tx.commit();
    NewGrid_->setUpdating(true);
    NewGrid_->clear();
    NewGrid_->addRows(rows);
    NewGrid_->setUpdating(false);
    fitToColumns();
}

void DivesListingFrm::loadRowUnits(const dao::Recordset& rs)
{
    const dao::Variant type = RowValues::typed(rs, QStringLiteral("DATATYPE"));
    const dao::Variant model = RowValues::typed(rs, QStringLiteral("MODELID"));
    const uint8_t kind = type.isNumber() ? uint8_t(type.toLongLong()) : 0;
    CurrentDive.CurrentDataType = kind == 2 ? 3 : kind;
    CurrentDive.CurrentModelID = model.isNumber() ? int32_t(model.toLongLong()) : 0;
    MDI_Module::LoadDiveUnits(rs.value(QStringLiteral("DIVEID")));
}

void DivesListingFrm::fitToColumns()
{
    // The drop-down opens as wide as its columns need (never wider than the
    // screen), so no date, model or place is cut and nothing hides behind a
    // horizontal scroll. Each shown column takes what its texts need, no
    // more, so that the whole list fits as often as it can.
    for (int c = 0; c < NewGrid_->columnCount(); ++c)
        if (NewGrid_->columnWidth(c) > 0)
            NewGrid_->setColumnWidth(c, 1);
    NewGrid_->fitColumnsToText();
    int width = NewGrid_->wholeWidth();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width());
    setMinimumWidth(width);
}

void DivesListingFrm::NewGrid_Click()
{
    const int row = NewGrid_->listIndex();
    const QStringList fields = row < 0 ? QStringList() : NewGrid_->list(row).split(u'\t');
    // The list closes first and the pick runs once this click has returned,
    // holding only the row's texts: the save question's window closes the
    // drop-down, and its event loop may delete this list, its grid and the
    // click under way, so nothing of the pick may run on them.
    emit picked();
    if (row < 0)
        return;
    QTimer::singleShot(0, qApp, [fields] {
        sys::runReporting([&fields] { pick(fields); },
                          [](const std::exception& error) { Global_Functions::ShowDbError(error); });
    });
}

void DivesListingFrm::pick(const QStringList& f)
{
    const auto field = [&f](int n) { return f.value(n - 1); };

    // The dive being left keeps or drops its edits as on any move; backing
    // out, or a refused value, keeps it shown as it is.
    if (!MDI_Module::SettlePendingEdits())
        return;
    if (MDI_Module::diveListAtEnd() && !DiveListRs)
        return;

    // The picked dive must still be in the dives list.
    const long long id = field(1).toLongLong();
    dao::Recordset& rs = *DiveListRs;
    rs.moveFirst();
    while (!rs.eof() && rs.value(QStringLiteral("DIVEID")).toLongLong() != id)
        rs.moveNext();
    if (rs.eof()) {
        // Back on the dive shown: nothing changes.
        rs.moveFirst();
        while (!rs.eof() && rs.value(QStringLiteral("DIVEID")).toLongLong() != CurrentDiveID)
            rs.moveNext();
        if (rs.eof())
            rs.moveFirst();
        return;
    }

    // The time in the picked dive's own hour format (the list's rows read in
    // that of the dive current when it opened), the date in its own units,
    // on the tool bar and the status bar alike.
    sys::attempt([&rs] { loadRowUnits(rs); });
    const QString storedTime = RowValues::text(rs, QStringLiteral("DIVETIME"));
    const QString time = storedTime.isEmpty() ? QString() : Global_Functions::FormatDiveTime(storedTime, HourFormat);
    const uint8_t units = UnitSystem;
    UnitSystem = Global_Functions::FlipUnitCode(int(MDI_Module::GetDiveUnits(int32_t(field(2).toLongLong()))));
    const QString date = field(11).isEmpty() ? QString() : Global_Functions::FormatDiveDate(field(11));
    UnitSystem = units;
    LtdComboText = QStringLiteral("#") + field(2) + QStringLiteral(" ") + date + QStringLiteral(" ") + time;
    MDI_Module::UpdateStatusBar(field(2), date, time, field(5), field(6), field(11), field(8), field(9));
    if (MainWindowServices* w = MainWindow())
        w->SetToolValue(QStringLiteral("LTD"), LtdComboText);
    CurrentDiveID = int32_t(id);
    if (MainWindowServices* w = MainWindow())
        w->UpdateMDIInfo(false);
    if (CurrentView == View::Details)
        if (DetailsViewServices* details = ChildViews::registered<View::Details>())
            details->focusGrid();
}
