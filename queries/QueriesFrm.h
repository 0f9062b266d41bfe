#pragma once
// The Queries view: the diver ticks criteria in four option lists and a date
// range, runs the search, sees the dives found in the units in force, opens
// one in the Dive view, and can let the dives list show only them (Apply)
// for the rest of the run; All, Run and Apply bring every dive back.
// Leaving the view only hides it, so its criteria and results wait for the
// next visit. A failed query is reported (text 280 with its number) and the
// view stays usable.
#include "logdb/ChildViews.h"
#include "platform/dao/Dao.h"
#include "queries/QueryBuilder.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class QCheckBox;
class QDateEdit;

namespace commandbar {
class GridList;
class OptionList;
class ToolBar;
} // namespace commandbar

namespace Ui {
class QueriesFrm;
}

// The query of the last Run: empty after the load, "Where " after a source
// option was unticked (nothing can be opened from it then), otherwise the
// query whose dives the grid shows and Apply hands to the dives list.
inline QString QuerySql;

class QueriesFrm : public QWidget, public QueriesViewServices {
    Q_OBJECT
public:
    explicit QueriesFrm(QWidget* parent = nullptr);
    ~QueriesFrm() override;

    // Captions, the view in front with the Units menu and without the status
    // bar, every criterion reset to All, the model list and the pick lists.
    void Form_Load() override;
    // Deregisters the view; the next visit loads it afresh, units and dates
    // included.
    void Form_Unload() override;
    // Today's date in both pickers, the unit in the captions of the depth and
    // temperature ranges, and the grid and count rebuilt from QuerySql in the
    // units in force (nothing is rebuilt when QuerySql holds no query, and
    // rows stay when the query now finds none).
    void InitUnit() override;
    // Pick lists of the search; a list whose query finds nothing keeps its
    // entries. An entry's key is the row's id, so two people of one name
    // stay apart; a Null name shows as an empty caption.
    void InitBuddyList() override;
    void InitCaptainList() override;
    void InitCrewList() override;
    void InitDiveSiteList() override;
    void InitDiveTypeList() override;
    void InitGearList() override;
    void InitLocationList() override;
    void InitOperatorList() override;
    // The four models the search offers, whatever the log holds; MORVO shown.
    void InitPDCList();

    // Resets the criteria: mode 0 for All, 1 for Manual (which leaves mode,
    // status, dates, ranges, extremes, people and places alone). Typed texts,
    // picked entries, option choices and dates stay. Apply is disabled.
    void ClearInfo(int mode);
    // The aggregates of the extremes over the dives the WHERE text selects.
    querybuild::Aggregates InitExtremeData(const QString& where);
    // Makes the last query the dives list's SQL and returns the list to the
    // current dive, or to the result's first dive when it lacks it. The query
    // is opened first: when that fails, the list stays as it was and the
    // failure is reported. Nothing happens without a query.
    void ApplyResultToDivesListing();

    // Event handlers.
    void Cmd_ItemClick(const QString& key);
    void lst1_ItemClick(const QString& key);
    void lst2_ItemClick(const QString& key);
    void lst3_ItemClick(const QString& key);
    void lst4_ItemClick(const QString& key);
    void DiveDate_Check_Click();
    // Opens the dive of a result row in the Dive view; nothing when the row
    // has no dive id above 0 or the dives list lacks the dive.
    void NewGrid_Click(int row);

    // What Run reads of the view.
    querybuild::Criteria criteria() const;

    // Controls, for tests.
    commandbar::OptionList* lst1() const;
    commandbar::OptionList* lst2() const;
    commandbar::OptionList* lst3() const;
    commandbar::OptionList* lst4() const;
    commandbar::ToolBar* Cmd() const;
    commandbar::GridList* NewGrid() const;
    QCheckBox* DiveDate_Check() const;
    QDateEdit* fromDatelst() const;
    QDateEdit* toDatelst() const;

private:
    void buildItems();
    void setCaptions();
    void Run();
    // Fills the grid from the first row of rs on; enables Apply.
    void fillGrid(dao::Recordset& rs);
    void setMsg(const QString& text);
    void setApply(bool enabled);
    void setTicked(commandbar::OptionList* list, const char* key, bool ticked);
    void setEnabled(commandbar::OptionList* list, const char* key, bool enabled);
    void lockPickers(bool locked);
    // Fills a drop-down item of a list from a query: keys from the first
    // column (none when keyColumn is empty), captions from the name column.
    void fillPickList(commandbar::OptionList* list, const char* item, const QString& sql,
                      const std::vector<dao::Variant>& params, const char* keyColumn, const char* nameColumn);

    std::unique_ptr<Ui::QueriesFrm> ui;
    dao::RecordsetPtr ResultRs;
    dao::RecordsetPtr ExtremeRs;
};
