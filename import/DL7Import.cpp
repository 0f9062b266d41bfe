#include "import/DL7Import.h"

#include "common/base/Global_Functions_Faults.h"
#include "common/base/Global_Functions_Texts.h"
#include "platform/msgbox/MsgBox.h"

#include <QFile>

#include <map>
#include <optional>
#include <tuple>

using Global_Functions::GetText;

namespace {

constexpr int32_t kFirstImportedModel = 2000;
constexpr int32_t kLastImportedModel = 5999;
constexpr int kNameLength = 50;
// The key under which dive computers without an identifier are registered:
// no identifier of a file can be it, since "|" ends every field.
const QString kNoIdentifier = QStringLiteral("|");
// How Keelbook's own DL7 files name a dive computer: these letters, then
// the two letters a model id packs.
constexpr char kOwnIdentifier[] = "Korvane";
constexpr qsizetype kOwnIdentifierLength = sizeof(kOwnIdentifier) - 1;

// A reply to the name prompts as stored: at most 50 characters, upper case,
// "N/A" for nothing.
QString modelNameReply(int prompt)
{
    QString reply = msgbox::InputBox(GetText(prompt), GetText(348), QStringLiteral("N/A"));
    reply = reply.left(kNameLength);
    if (reply.isEmpty())
        reply = QStringLiteral("N/A");
    return reply.toUpper();
}

void showMappingFailure()
{
    msgbox::MsgBox(GetText(291) + QStringLiteral(" 1."), msgbox::OKOnly | msgbox::Critical, GetText(280));
}

} // namespace

bool DL7Import::AddImportedDCToDB(dao::Database& db, const QString& identifier)
{
    try {
        // Programs that leave the identifier out share one registration,
        // found again by the next such file.
        const QString key = identifier.isEmpty() ? kNoIdentifier : identifier;
        auto rs = db.openRecordset(QStringLiteral("Select * from DL7_TABLE8"));
        const QString wanted = key.toUpper();
        for (; !rs->eof(); rs->moveNext()) {
            if (rs->value(QStringLiteral("DCRID")).toStringOr(QString()).toUpper() == wanted) {
                modelId_ = static_cast<int32_t>(rs->value(QStringLiteral("MODELID")).toLongLongOr(0));
                maker_ = rs->value(QStringLiteral("MANUFACTURING")).toStringOr(QString());
                modelName_ = rs->value(QStringLiteral("MODELNAME")).toStringOr(QString());
                return true;
            }
        }
        rs.reset();
        const dao::Variant maxId = db.scalar(
            QStringLiteral("Select MAX(MODELID) as MAXID from DL7_TABLE8 where MODELID>=2000 and MODELID<6000"));
        const int32_t newId = maxId.isNull() ? kFirstImportedModel : static_cast<int32_t>(maxId.toLongLong()) + 1;
        // Ids above 5999 belong to no range the log keeps for these devices.
        if (newId > kLastImportedModel) {
            showMappingFailure();
            return false;
        }
        const QString name = modelNameReply(788);
        const QString maker = modelNameReply(789);
        auto table = db.openTable(QStringLiteral("DL7_TABLE8"));
        table->addNew();
        table->setValue(QStringLiteral("DCRID"), key);
        table->setValue(QStringLiteral("MODELID"), newId);
        table->setValue(QStringLiteral("MODELNAME"), name);
        table->setValue(QStringLiteral("MANUFACTURING"), maker);
        table->update();
        modelId_ = newId;
        modelName_ = name;
        maker_ = maker;
        return true;
    } catch (const dao::DaoError& e) {
        if (!sayFault(e))
            showMappingFailure();
        return false;
    }
}

void DL7Import::deviceRows(const DL7::Recorder& recorder)
{
    dao::Transaction tx(db_);
    auto settings = db_.openRecordset(QStringLiteral("Select * from DC_SETTINGS where DCID=? and DCSERIALNO=?"),
                                      {modelId_, recorder.serial});
    if (settings->eof()) {
        settings->addNew();
        settings->setValue(QStringLiteral("DCID"), modelId_);
        settings->setValue(QStringLiteral("DCSERIALNO"), recorder.serial);
    } else {
        settings->edit();
    }
    settings->setValue(QStringLiteral("UNITS"), recorder.feet() ? 0 : 1);
    settings->update();
    settings.reset();

    auto model = db_.openRecordset(QStringLiteral("Select * from DC_PROPERTIES where MODELID=?"), {modelId_});
    if (model->eof()) {
        model->addNew();
        model->setValue(QStringLiteral("MODELID"), modelId_);
        model->setValue(QStringLiteral("MODELNAME"), modelName_);
        model->setValue(QStringLiteral("MANUFACTURING"), maker_);
        model->setValue(QStringLiteral("MAXDEPTH"), 660);
        model->setValue(QStringLiteral("MAXVARI"), 0);
        model->setValue(QStringLiteral("MAXTLBG"), 0);
        model->setValue(QStringLiteral("MAXO2BG"), 0);
        model->setValue(QStringLiteral("MAXATRBG"), 0);
        model->update();
    }
    model.reset();
    tx.commit();
}

std::optional<int32_t> DL7Import::registeredModel(dao::Database& db, const QString& identifier)
{
    const QString wanted = (identifier.isEmpty() ? kNoIdentifier : identifier).toUpper();
    auto rs = db.openRecordset(QStringLiteral("Select * from DL7_TABLE8"));
    for (; !rs->eof(); rs->moveNext()) {
        if (rs->value(QStringLiteral("DCRID")).toStringOr(QString()).toUpper() == wanted)
            return static_cast<int32_t>(rs->value(QStringLiteral("MODELID")).toLongLongOr(0));
    }
    return std::nullopt;
}

bool DL7Import::isHeld(const DL7::Recorder& recorder, const DL7::Dive& dive)
{
    // A row without a lifetime number is no dive of the log's yet.
    auto rows = db_.openRecordset(QStringLiteral("Select MODELID, MODELSERNO from DIVEDATA where DIVEDATE=? and "
                                                 "DIVETIME=? and DIVENO=? and LIFETIMEDIVENO is not Null"),
                                  {dive.date, dive.time, dive.diveNo}, dao::RecordsetType::Snapshot);
    if (rows->eof())
        return false;

    // A diver may wear two dive computers on one dive: their dives share the
    // start and often the number of the day, so the dive computer decides.
    // Keelbook's own export names a model the log keeps under its own id
    // ("Korvane" and the id's two letters) and writes the row's serial
    // number as it is stored.
    const QString& identifier = recorder.identifier;
    const bool ownExport = identifier.startsWith(QLatin1String(kOwnIdentifier));
    std::optional<int32_t> ownModel;
    if (ownExport && identifier.size() == kOwnIdentifierLength + 2) {
        const QChar a = identifier.at(kOwnIdentifierLength);
        const QChar b = identifier.at(kOwnIdentifierLength + 1);
        if (a >= u'A' && a <= u'Z' && b >= u'A' && b <= u'Z')
            ownModel = int32_t(a.unicode()) * 100 + int32_t(b.unicode());
    }
    const std::optional<int32_t> registered = registeredModel(db_, identifier);

    for (; !rows->eof(); rows->moveNext()) {
        const long long rowModel = rows->value(QStringLiteral("MODELID")).toLongLongOr(0);
        const long long rowSerial = rows->value(QStringLiteral("MODELSERNO")).toLongLongOr(0);
        // Whether the file's dive computer is the row's model, where the two
        // ids can be told in the same terms; nothing where they can't.
        std::optional<bool> sameModel;
        if (rowModel >= kFirstImportedModel && rowModel <= kLastImportedModel) {
            // Rows in this range came from a registered identifier, or from
            // another log's (whose ids Keelbook's own file does not carry).
            if (registered)
                sameModel = rowModel == *registered;
            else if (!ownExport)
                sameModel = false;
        } else if (ownExport) {
            // A dive entered by hand is exported without letters.
            sameModel = rowModel == ownModel.value_or(0);
        }
        if (sameModel == false)
            continue;
        if (ownExport) {
            if (rowSerial == recorder.serial)
                return true;
            continue;
        }
        const bool bothSerials = rowSerial != 0 && recorder.serial != 0;
        if (bothSerials ? rowSerial == recorder.serial : sameModel == true)
            return true;
    }
    return false;
}

void DL7Import::writeDive(const DL7::Recorder& recorder, const DL7::Dive& dive, long long lifetimeNo)
{
    dao::Transaction tx(db_);
    auto diveRs = db_.openTable(QStringLiteral("DIVEDATA"));
    diveRs->addNew();
    diveRs->setValue(QStringLiteral("LIFETIMEDIVENO"), lifetimeNo);
    diveRs->setValue(QStringLiteral("MODELID"), modelId_);
    diveRs->setValue(QStringLiteral("MODELSERNO"), recorder.serial);
    for (const auto& [column, value] : dive.header)
        diveRs->setValue(column, value);
    // The row is found again by the key its insert returned.
    const long long diveId = diveRs->update();
    diveRs.reset();

    db_.execute(QStringLiteral("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS) VALUES (?, ?)"),
                {diveId, recorder.feet() ? 0 : 1});

    // One statement per set of columns, so the layer prepares each once.
    std::map<QString, QString> statements;
    std::vector<dao::Variant> params;
    for (const DL7::Row& row : dive.samples) {
        QString columns = QStringLiteral("DIVEID");
        for (const auto& cell : row)
            columns += QLatin1Char(',') + cell.first;
        QString& sql = statements[columns];
        if (sql.isEmpty()) {
            sql = QStringLiteral("INSERT INTO DIVEDETAILS (") + columns + QStringLiteral(") VALUES (?")
                + QStringLiteral(",?").repeated(qsizetype(row.size())) + QLatin1Char(')');
        }
        params.clear();
        params.push_back(diveId);
        for (const auto& cell : row)
            params.push_back(cell.second);
        db_.execute(sql, params);
    }
    tx.commit();
}

bool DL7Import::sayFault(const dao::DaoError& error)
{
    if (Global_Functions::FileFaultText(error) == 0)
        return false;
    Global_Functions::ShowDbError(error);
    faultSaid_ = true;
    return true;
}

QString DL7Import::refusal() const
{
    // One pass over the text, so that a value of the file that reads like
    // "%2" stays as it is.
    const QString text = GetText(fault_.text);
    const QStringList& a = fault_.args;
    const QString what = a.size() >= 2 ? text.arg(a.at(0), a.at(1)) : a.size() == 1 ? text.arg(a.at(0)) : text;
    const QString where = fault_.segment.isEmpty() ? GetText(9372).arg(fault_.line).arg(what)
                                                   : GetText(9351).arg(fault_.line).arg(fault_.segment, what);
    return GetText(9350) + QStringLiteral("\r\n") + where;
}

DL7Import::Outcome DL7Import::run(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::Failed;
    return run(file.readAll());
}

DL7Import::Outcome DL7Import::run(const QByteArray& bytes)
{
    added_ = 0;
    faultSaid_ = false;
    held_ = 0;
    fault_ = DL7::Fault();
    DL7::File file;
    if (DL7::read(bytes, file, &fault_) != DL7::ReadResult::Read)
        return Outcome::Refused;
    if (file.dives.empty())
        return Outcome::NoDive;

    // Only the dives the log does not hold yet are written, and only their
    // dive computers are mapped: the diver is asked for the names of a new
    // one only when a dive of it comes in.
    std::vector<const DL7::Dive*> toWrite;
    try {
        for (const DL7::Dive& dive : file.dives) {
            if (isHeld(file.recorders.at(size_t(dive.recorder)), dive))
                ++held_;
            else
                toWrite.push_back(&dive);
        }
    } catch (const dao::DaoError& e) {
        sayFault(e);
        return Outcome::Failed;
    }
    bool heldShown = false;
    const auto tellHeld = [&] {
        if (held_ > 0 && !heldShown) {
            msgbox::MsgBox(GetText(792), msgbox::OKOnly | msgbox::Exclamation, GetText(348));
            heldShown = true;
        }
    };
    tellHeld();
    if (toWrite.empty())
        return Outcome::AllHeld;

    // Every dive computer that has dives to write is mapped before any dive
    // is written, so the diver names new ones first and a failed mapping
    // writes no dive.
    std::map<int, std::tuple<int32_t, QString, QString>> mapped;
    for (const DL7::Dive* dive : toWrite) {
        if (mapped.count(dive->recorder))
            continue;
        if (!AddImportedDCToDB(db_, file.recorders.at(size_t(dive->recorder)).identifier))
            return Outcome::Failed;
        mapped[dive->recorder] = {modelId_, modelName_, maker_};
    }

    long long lifetimeNo = 0;
    try {
        const dao::Variant maxNo = db_.scalar(QStringLiteral("Select MAX(LIFETIMEDIVENO) as MAXLTD from DIVEDATA"));
        lifetimeNo = maxNo.isNull() || maxNo.toLongLong() <= 0 ? 0 : maxNo.toLongLong();
        for (const DL7::Dive* dive : toWrite) {
            const DL7::Recorder& recorder = file.recorders.at(size_t(dive->recorder));
            std::tie(modelId_, modelName_, maker_) = mapped.at(dive->recorder);
            // A file may hold one dive twice: the second is held by now.
            if (isHeld(recorder, *dive)) {
                ++held_;
                continue;
            }
            deviceRows(recorder);
            // The provisional number keeps the new dives after the others
            // until the renumbering puts every dive in date order.
            writeDive(recorder, *dive, ++lifetimeNo);
            ++added_;
        }
    } catch (const dao::DaoError& e) {
        tellHeld();
        sayFault(e);
        return Outcome::Failed;
    }
    tellHeld();
    return added_ > 0 ? Outcome::Imported : Outcome::AllHeld;
}
