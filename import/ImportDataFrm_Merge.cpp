// The merge of another log into the open one. It works on a copy of the
// picked file, so the diver's file is only read, and writes the open log in
// one transaction: a failure anywhere leaves the log as it was.
#include "common/base/Global_Functions_Faults.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "import/ImportDataFrm.h"
#include "logdb/DBUpdate.h"
#include "logdb/MDI_Module.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/system/System.h"
#include "ui_ImportDataFrm.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSet>

#include <map>

using Global_Functions::GetText;

namespace {

// A row copied from one log's table into the same table of another, column
// by column of the same name; columns the source lacks keep their defaults,
// and the log gives the row its own key.
class RowCopier {
public:
    RowCopier(dao::Database& source, dao::Database& log, const QString& table, const QStringList& leaveOut)
        : log_(log),
          table_(table)
    {
        QSet<QString> sourceColumns;
        for (const dao::FieldDef& f : source.tableDef(table).fields)
            sourceColumns.insert(f.name.toUpper());
        for (const dao::FieldDef& f : log.tableDef(table).fields) {
            const QString upper = f.name.toUpper();
            if (sourceColumns.contains(upper) && !leaveOut.contains(upper) && f.type != dao::FieldType::Counter)
                columns_ << f.name;
        }
    }

    // Copies the current row of rs; set gives the values to write in place
    // of the source's (a column the source lacks included). Returns the key.
    long long copy(const dao::Recordset& rs, const std::map<QString, dao::Variant>& set = {})
    {
        QStringList names = columns_;
        std::vector<dao::Variant> values;
        values.reserve(size_t(names.size() + qsizetype(set.size())));
        for (const QString& c : columns_) {
            auto it = set.find(c.toUpper());
            values.push_back(it != set.end() ? it->second : rs.value(c));
        }
        for (const auto& [name, value] : set) {
            if (!columns_.contains(name, Qt::CaseInsensitive)) {
                names << name;
                values.push_back(value);
            }
        }
        QString sql = QStringLiteral("INSERT INTO ") + table_ + QStringLiteral(" (") + names.join(QLatin1Char(','))
            + QStringLiteral(") VALUES (");
        for (qsizetype i = 0; i < names.size(); ++i)
            sql += i ? QStringLiteral(",?") : QStringLiteral("?");
        sql += QLatin1Char(')');
        log_.execute(sql, values);
        return log_.lastInsertRowId();
    }

private:
    dao::Database& log_;
    QString table_;
    QStringList columns_;
};

bool hasColumn(dao::Database& db, const QString& table, const QString& column)
{
    for (const dao::FieldDef& f : db.tableDef(table).fields) {
        if (f.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Source ids to log ids of one kind of record, matched by name.
using IdMap = QHash<long long, long long>;

} // namespace

void ImportDataFrm::ImportKBKtoKBK()
{
    // The merge reads a copy: the diver's file keeps its schema and stamp.
    work_ = std::make_unique<QTemporaryDir>();
    const QString copy = work_->isValid() ? work_->filePath(QStringLiteral("merge.kbk")) : QString();
    // The engine makes the copy, so that what another tool left beside the
    // file (rows in a -wal file, a write it never finished) is read as that
    // tool would read it.
    bool opened = !copy.isEmpty();
    if (opened) {
        try {
            dao::Database::copyWhole(SourcePath, copy);
            ImportDatabase = dao::Database::open(copy, false, false, QStringLiteral(";PWD=") + DbPassword);
            opened = ImportDatabase->tableExists(QStringLiteral("DIVEDATA"))
                && ImportDatabase->tableExists(QStringLiteral("DIVEDETAILS"));
        } catch (const dao::DaoError&) {
            opened = false;
        }
    }
    if (!opened || !LogDatabase) {
        closeSource();
        msgbox::MsgBox(GetText(156), msgbox::OKOnly | msgbox::Critical, GetText(280));
        return;
    }

    ui->OKCmd->setVisible(false);
    ui->SmartUI2->setVisible(false);
    ui->CloseCmd->setText(GetText(141));
    ui->CloseCmd->setVisible(true);
    ui->CloseCmd->setEnabled(false);
    ui->Progress->setRange(0, 0);
    ui->Progress->setValue(0);
    ui->Progress->setVisible(true);
    setWindowModality(Qt::ApplicationModal);
    show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    dao::Database& log = *LogDatabase;
    bool merged = false;
    bool added = false;
    int fault = 0;
    try {
        if (DBUpdate::ImportSourceSteps(*ImportDatabase)) {
            dao::Transaction tx(log);
            added = mergeDives(*ImportDatabase, log);
            if (added)
                MDI_Module::RenumberLTDN();
            tx.commit();
            merged = true;
        }
    } catch (const dao::DaoError& e) {
        merged = false;
        fault = Global_Functions::FileFaultText(e);
        if (fault)
            Global_Functions::ShowDbError(e);
    }
    if (!merged) {
        if (!fault)
            msgbox::MsgBox(GetText(300), msgbox::OKOnly | msgbox::Critical, GetText(280));
        unload();
        return;
    }
    if (added)
        sys::attempt([] { MDI_Module::ReloadDiveList(); });
    ui->Label1->setText(GetText(365).toUpper());
    ui->CloseCmd->setEnabled(true);
    closeSource();
}

bool ImportDataFrm::mergeDives(dao::Database& source, dao::Database& log)
{
    const dao::Variant maxNo = log.scalar(QStringLiteral("Select MAX(LIFETIMEDIVENO) as LTDN from DIVEDATA"));
    const long long start = maxNo.isNull() ? 0 : maxNo.toLongLong();
    long long running = start;

    // A source without a dive of the maker's models adds nothing at all, not
    // even the names its dives would have referred to.
    const QString divesSql = QStringLiteral("Select * from DIVEDATA where MODELID in (Select MODELID from "
                                            "DC_PROPERTIES where MANUFACTURING='Korvane')");
    if (source.openRecordset(divesSql, dao::RecordsetType::Snapshot)->eof())
        return false;

    // Reference rows the log lacks, matched by name; the maps say which log
    // row stands for each source row.
    IdMap types, sites, places;
    std::map<int, IdMap> people; // by role
    {
        auto rs = source.openRecordset(QStringLiteral("Select * from DIVETYPEDATA order by TYPEDATA"),
                                       dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            const dao::Variant text = rs->value(QStringLiteral("TYPEDATA"));
            dao::Variant id = log.scalar(QStringLiteral("Select ID from DIVETYPEDATA where TYPEDATA = ?"), {text});
            if (id.isNull()) {
                log.execute(QStringLiteral("INSERT INTO DIVETYPEDATA (TYPEDATA) VALUES (?)"), {text});
                id = log.lastInsertRowId();
            }
            types.insert(rs->value(QStringLiteral("ID")).toLongLongOr(0), id.toLongLong());
        }
    }
    {
        RowCopier copier(source, log, QStringLiteral("USERINFO"), {QStringLiteral("USERID")});
        auto rs = source.openRecordset(QStringLiteral("Select * from USERINFO where USERTYPE<>1 order by NAME"),
                                       dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            const dao::Variant name = rs->value(QStringLiteral("NAME"));
            const dao::Variant role = rs->value(QStringLiteral("USERTYPE"));
            dao::Variant id = log.scalar(
                QStringLiteral("Select USERID from USERINFO where USERTYPE<>1 and NAME IS ? and USERTYPE IS ?"),
                {name, role});
            if (id.isNull())
                id = copier.copy(*rs);
            people[int(role.toLongLongOr(0))].insert(rs->value(QStringLiteral("USERID")).toLongLongOr(0),
                                                     id.toLongLong());
        }
    }
    {
        auto rs = source.openRecordset(QStringLiteral("Select * from DIVESITES order by DIVESITE"),
                                       dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            const dao::Variant text = rs->value(QStringLiteral("DIVESITE"));
            dao::Variant id = log.scalar(QStringLiteral("Select SITEID from DIVESITES where DIVESITE IS ?"), {text});
            if (id.isNull()) {
                log.execute(QStringLiteral("INSERT INTO DIVESITES (DIVESITE) VALUES (?)"), {text});
                id = log.lastInsertRowId();
            }
            sites.insert(rs->value(QStringLiteral("SITEID")).toLongLongOr(0), id.toLongLong());
        }
    }
    {
        RowCopier copier(source, log, QStringLiteral("LOCATIONS"), {QStringLiteral("LOCID")});
        auto rs = source.openRecordset(QStringLiteral("Select * from LOCATIONS order by LOCATIONNAME"),
                                       dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            const dao::Variant text = rs->value(QStringLiteral("LOCATIONNAME"));
            dao::Variant id = log.scalar(QStringLiteral("Select LOCID from LOCATIONS where LOCATIONNAME IS ?"), {text});
            if (id.isNull())
                id = copier.copy(*rs);
            places.insert(rs->value(QStringLiteral("LOCID")).toLongLongOr(0), id.toLongLong());
        }
    }
    ui->Label1->setText(GetText(773).toUpper());

    // The per-dive tables of the log that the source has too, with the
    // column that links a row to a person or a dive type and its role.
    struct LinkTable {
        QString table;
        QString idColumn; // "" when no id is re-mapped
        int role = 0; // person role; 0 for dive types
        std::unique_ptr<RowCopier> copier;
    };
    std::vector<LinkTable> perDive;
    for (const QString& table : log.tableNames()) {
        const QString upper = table.toUpper();
        if (upper == QLatin1String("DIVEDATA") || upper == QLatin1String("DIVEDETAILS")
            || upper.startsWith(QLatin1String("SQLITE_")) || !hasColumn(log, table, QStringLiteral("DIVEID")))
            continue;
        if (!source.tableExists(table) || !hasColumn(source, table, QStringLiteral("DIVEID")))
            continue;
        LinkTable t;
        t.table = table;
        if (upper == QLatin1String("DIVETYPES"))
            t.idColumn = QStringLiteral("TYPEID");
        else if (upper == QLatin1String("BUDDIES"))
            t.idColumn = QStringLiteral("BUDDYID"), t.role = 4;
        else if (upper == QLatin1String("CAPTAIN"))
            t.idColumn = QStringLiteral("CAPID"), t.role = 2;
        else if (upper == QLatin1String("CREWS"))
            t.idColumn = QStringLiteral("CREWID"), t.role = 3;
        t.copier = std::make_unique<RowCopier>(source, log, table, QStringList());
        perDive.push_back(std::move(t));
    }

    RowCopier diveCopier(source, log, QStringLiteral("DIVEDATA"), {QStringLiteral("DIVEID")});
    RowCopier sampleCopier(source, log, QStringLiteral("DIVEDETAILS"), {QStringLiteral("DIVEID")});
    const bool gearsBoth = source.tableExists(QStringLiteral("GEARS")) && log.tableExists(QStringLiteral("GEARS"));
    std::unique_ptr<RowCopier> gearCopier;
    if (gearsBoth)
        gearCopier = std::make_unique<RowCopier>(source, log, QStringLiteral("GEARS"), QStringList());

    auto dives = source.openRecordset(divesSql, dao::RecordsetType::Snapshot);
    ui->Progress->setRange(0, int(dives->recordCount()));
    int processed = 0;
    for (; !dives->eof(); dives->moveNext()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        ui->Progress->setValue(++processed);
        const dao::Recordset& d = *dives;
        const bool held =
            log.scalar(QStringLiteral("Select COUNT(*) from DIVEDATA where MODELID IS ? and MODELSERNO IS ? and "
                                      "DIVEDATE IS ? and DIVETIME IS ? and DIVENO IS ?"),
                       {d.value(QStringLiteral("MODELID")), d.value(QStringLiteral("MODELSERNO")),
                        d.value(QStringLiteral("DIVEDATE")), d.value(QStringLiteral("DIVETIME")),
                        d.value(QStringLiteral("DIVENO"))})
                .toLongLongOr(0)
            > 0;
        if (!held) {
            const long long sourceId = d.value(QStringLiteral("DIVEID")).toLongLong();
            std::map<QString, dao::Variant> set {{QStringLiteral("LIFETIMEDIVENO"), ++running}};
            const dao::Variant siteId = d.value(QStringLiteral("SITEID"));
            if (!siteId.isNull() && sites.contains(siteId.toLongLong()))
                set[QStringLiteral("SITEID")] = sites.value(siteId.toLongLong());
            const dao::Variant locId = d.value(QStringLiteral("LOCID"));
            if (!locId.isNull() && places.contains(locId.toLongLong()))
                set[QStringLiteral("LOCID")] = places.value(locId.toLongLong());
            const long long newId = diveCopier.copy(d, set);

            auto samples =
                source.openRecordset(QStringLiteral("Select * from DIVEDETAILS where DIVEID = ? ORDER BY ORDNO"),
                                     {sourceId}, dao::RecordsetType::Snapshot);
            const std::map<QString, dao::Variant> toDive {{QStringLiteral("DIVEID"), newId}};
            for (; !samples->eof(); samples->moveNext())
                sampleCopier.copy(*samples, toDive);

            // Each link row is written once, already pointing at the log's
            // record of the same name and role; a link the source can't name
            // keeps its id.
            for (LinkTable& t : perDive) {
                auto rows = source.openRecordset(QStringLiteral("Select * from ") + t.table
                                                     + QStringLiteral(" where DIVEID = ?"),
                                                 {sourceId}, dao::RecordsetType::Snapshot);
                for (; !rows->eof(); rows->moveNext()) {
                    std::map<QString, dao::Variant> values = toDive;
                    if (!t.idColumn.isEmpty()) {
                        const dao::Variant linked = rows->value(t.idColumn);
                        const IdMap& map = t.role == 0 ? types : people[t.role];
                        if (!linked.isNull() && map.contains(linked.toLongLong()))
                            values[t.idColumn] = map.value(linked.toLongLong());
                    }
                    t.copier->copy(*rows, values);
                }
            }
        }
        // The dive's gear set, also for a dive the log holds.
        const dao::Variant gear = d.value(QStringLiteral("GEAR"));
        if (gearCopier && !gear.isNull()
            && log.scalar(QStringLiteral("Select COUNT(*) from GEARS where NAME = ?"), {gear}).toLongLongOr(0) == 0) {
            auto set = source.openRecordset(QStringLiteral("Select * from GEARS where NAME = ?"), {gear},
                                            dao::RecordsetType::Snapshot);
            if (!set->eof())
                gearCopier->copy(*set);
        }
    }
    return running > start;
}
