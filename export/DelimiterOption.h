#pragma once
// The export dialog: lists every dive of the open log, the diver ticks dives,
// picks a format and a field delimiter, and OK writes one file per ticked
// dive into the export folder: a text report (Export/TXT) or, behind the
// format option the dialog keeps hidden, a DAN DL7 file (Export/ZXU).
//
// The writers are plain code without widgets: each writes the whole file of
// one dive into the device it is given and keeps the dive's units, mode and
// tank flags and ascent-bar scale to itself, so the shared state of the
// current dive is the same after an export as before it.
#include "platform/dao/Dao.h"

#include <QDialog>
#include <QString>

#include <memory>

class QIODevice;
class QMenu;
namespace Ui {
class DelimiterOption;
}

class DelimiterOption : public QDialog {
    Q_OBJECT
public:
    explicit DelimiterOption(QWidget* parent = nullptr);
    ~DelimiterOption() override;

    // Grid fill: every dive in the dives-list order (EnableAllDCData is the
    // same operation), or only the maker's own dive computers (model ids above
    // 6683). A query without rows leaves the grid as it is; a failing query
    // leaves it as it is too.
    void EnableAllDCData();
    void LoadAllDives();
    void DisableIncompatibleDCData();

    // The text report of one dive: header block, then the manual-dive marker
    // or the sample table, lines ended by CR LF, UTF-8, numbers with the
    // regional decimal separator. A dive the log lacks writes nothing. True
    // when the whole report was written; false on a database or write error,
    // with what was written so far left in out.
    static bool ExportDiveDetails(double diveId, QIODevice& out, const QString& delimiter);

    // One dive as a DAN DL7 Level 1 file, "." as decimal point, CR LF line
    // ends. exportNumber is the export counter of this file (1 to 99); the
    // caller advances it (nextDL7ExportNumber). A dive the log lacks writes
    // nothing. True when written whole.
    static bool ExportDL7Level1(double diveId, QIODevice& out, int exportNumber);
    // The interval field of the ZDH line, "|" and the code; "" when the model
    // and code have none. unitFlag 1 gives the feet depth steps.
    static QString ToDL7SampleRate(const dao::Variant& code, const dao::Variant& modelId, int unitFlag);
    // The ascent-rate band of a bar value at a depth in feet, feet per minute
    // for unitFlag 1, else metres per minute; "" for a value no band has.
    static QString To_VARI_Val(const dao::Variant& scale, const dao::Variant& value, const dao::Variant& unitFlag,
                               const dao::Variant& depthFt);

    // The program-wide DL7 export counter: advanced once per file, 1 to 99,
    // then 1 again.
    static int nextDL7ExportNumber();

    // Handlers
    void FileOpt_Click(int index);
    void mnuAll_Click();
    void mnuNone_Click();
    void mnuTXT_Click();
    void mnuZXU_Click();
    void OkCmd_Click();
    void Cancel_Click();

    // Tests read the controls.
    Ui::DelimiterOption* ui() const { return ui_.get(); }
    QMenu* selectMenu() const { return mnuSelect_; }
    QMenu* archiveMenu() const { return mnuArchive_; }

private:
    void fillGrid(const QString& sql);

    std::unique_ptr<Ui::DelimiterOption> ui_;
    QMenu* mnuSelect_ = nullptr;
    QMenu* mnuArchive_ = nullptr;
};

// The field delimiter of the text report: "," after load, set by OK, emptied
// by Cancel.
inline QString ExportDelimiter;
// The folder of the last export.
inline QString ExportFolder;
