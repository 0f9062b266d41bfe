// The dives drop-down list.
#include "dive/DivesListingFrm.h"

#include "common/base/Global_Functions_Dates.h"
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

#include <QHash>
#include <QVBoxLayout>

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

QString modeText(const dao::Variant& gauge, const dao::Variant& dataType, const dao::Variant& fo2,
                 const dao::Variant& gas2, const dao::Variant& gas3)
{
    if (gauge.isNumber() && gauge.toBool())
        return GetText(330);
    if (dataType.isNumber() && (dataType.toLongLong() & 32))
        return GetText(323);
    QString text = GetText(631);
    if (gauge.isNull())
        return text;
    const auto below21 = [](const dao::Variant& gas) { return gas.isNumber() && gas.toDouble() < 21; };
    if (below21(fo2) && below21(gas2) && below21(gas3))
        return text + QStringLiteral(", ") + GetText(627);
    return text + QStringLiteral(", Nitrox");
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
    connect(NewGrid_, &commandbar::GridList::clicked, this, [this](int) {
        sys::runReporting([this] { NewGrid_Click(); }, [](const std::exception&) {
            msgbox::MsgBox(GetText(280), msgbox::OKOnly | msgbox::Critical, GetText(280));
        });
    });
}

DivesListingFrm::~DivesListingFrm() = default;

void DivesListingFrm::Form_Load()
{
    const int captions[8] = {375, 172, 664, 452, 453, 212, 382, 217};
    for (int c = 0; c < 8; ++c)
        NewGrid_->setColumnCaption(c + 1, GetText(captions[c]));

    dao::Database& db = openLog();
    auto rs = db.openRecordset(DiveListSql, dao::RecordsetType::Snapshot);
    if (rs->eof())
        return;
    const QHash<long long, QString> models = names(QStringLiteral("Select MODELID, MODELNAME from DC_PROPERTIES"));
    const QHash<long long, QString> locations = names(QStringLiteral("Select LOCID, LOCATIONNAME from LOCATIONS"));
    const QHash<long long, QString> sites = names(QStringLiteral("Select SITEID, DIVESITE from DIVESITES"));
    const QString noModel = GetText(633);

    std::vector<long long> repaired;
    QStringList rows;
    for (; !rs->eof(); rs->moveNext()) {
        const auto col = [&rs](const char* name) { return RowValues::typed(*rs, QString::fromLatin1(name)); };
        const dao::Variant id = rs->value(QStringLiteral("DIVEID"));
        dao::Variant diveNo = col("DIVENO");
        const dao::Variant type = col("DATATYPE");
        if (diveNo.isNumber() && diveNo.toLongLong() == 31 && type.isNumber() &&
            (type.toLongLong() == 1 || type.toLongLong() == 3)) {
            repaired.push_back(id.toLongLong());
            diveNo = 1;
        }
        const QString storedDate = col("DIVEDATE").toStringOr(QString());
        const QString storedTime = col("DIVETIME").toStringOr(QString());
        const dao::Variant model = col("MODELID");
        const dao::Variant loc = col("LOCID");
        const dao::Variant site = col("SITEID");
        const QString modelName = model.isNumber() ? models.value(model.toLongLong(), noModel) : noModel;
        const QString location =
            loc.isNumber() && loc.toDouble() >= 1 ? locations.value(loc.toLongLong()) : QString();
        const QString siteName = site.isNumber() && site.toDouble() != 0 ? sites.value(site.toLongLong()) : QString();
        rows << QStringList{id.toStringOr(QString()),
                            col("LIFETIMEDIVENO").toStringOr(QString()),
                            storedDate.isEmpty() ? QString() : Global_Functions::FormatDiveDate(storedDate),
                            storedTime.isEmpty() ? QString() : Global_Functions::FormatDiveTime(storedTime, HourFormat),
                            diveNo.toStringOr(QString()),
                            modelName,
                            modeText(col("GAUGEDIVE"), type, col("FO2"), col("FO2GAS2"), col("FO2GAS3")),
                            location,
                            siteName,
                            col("MODELSERNO").toStringOr(QString()),
                            storedDate}
                    .join(u'\t');
    }
    if (!repaired.empty()) {
        dao::Transaction tx(db);
        for (long long diveId : repaired)
            db.execute(QStringLiteral("UPDATE DIVEDATA SET DIVENO = 1 WHERE DIVEID = ?"), {diveId});
        tx.commit();
    }
    NewGrid_->setUpdating(true);
    NewGrid_->clear();
    for (const QString& row : rows)
        NewGrid_->addItem(row);
    NewGrid_->setUpdating(false);
}

void DivesListingFrm::NewGrid_Click()
{
    const int row = NewGrid_->listIndex();
    // Whatever happens, the drop-down closes.
    struct Close {
        DivesListingFrm* self;
        ~Close() { emit self->picked(); }
    } close{this};
    if (row < 0)
        return;
    const QStringList f = NewGrid_->list(row).split(u'\t');
    const auto field = [&f](int n) { return f.value(n - 1); };

    if (CurrentView == View::Dive) {
        DiveViewServices* dive = ChildViews::registered<View::Dive>();
        const bool changed = dive && dive->Dive_IsAnyChange();
        if (DiveFormState == 3)
            return;
        if (changed || NewDivePending) {
            if (MDI_Module::askToSaveDive()) {
                dive->DIVE_Update_DiveData();
            } else if (NewDivePending) {
                MDI_Module::DropNewDive();
            }
        }
        if (DiveFormState == 3)
            return;
    }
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

    // The date in the picked dive's own units, on the tool bar and the
    // status bar alike.
    const uint8_t units = UnitSystem;
    UnitSystem = Global_Functions::FlipUnitCode(int(MDI_Module::GetDiveUnits(int32_t(field(2).toLongLong()))));
    const QString date = field(11).isEmpty() ? QString() : Global_Functions::FormatDiveDate(field(11));
    UnitSystem = units;
    LtdComboText = QStringLiteral("#") + field(2) + QStringLiteral(" ") + date + QStringLiteral(" ") + field(4);
    MDI_Module::UpdateStatusBar(field(2), date, field(4), field(5), field(6), field(11), field(8), field(9));
    if (MainWindowServices* w = MainWindow())
        w->SetToolValue(QStringLiteral("LTD"), LtdComboText);
    CurrentDiveID = int32_t(id);
    if (MainWindowServices* w = MainWindow())
        w->UpdateMDIInfo(false);
}
