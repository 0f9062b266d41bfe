#pragma once
// The Dive view: the editor of the current dive (the current row of the
// dives list). A load shows the dive in the units of its settings; the edit
// handlers mark the editor edited (DiveFormState 2); the change check checks
// the boxes and copies what differs into CurrentDive; the save writes
// CurrentDive into the dive's row.
//
// What a caller may rely on:
// - Showing a dive writes to the log only where the dive needs completing:
//   tank 1's time and depth of a one-tank dive from the dive's totals, the
//   cylinder choices, and a tank's air consumption recomputed from its
//   cylinder (a stored one is kept where none can be computed). Each writes
//   only a value that differs.
// - Every per-dive value is reset before a dive is shown, so nothing of the
//   dive shown before reaches another dive's row.
// - The save writes only the columns whose value differs from the row; a
//   dive loaded, checked and saved without an edit keeps its row as it was.
#include "logdb/ChildViews.h"
#include "platform/dao/Dao.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTimer;
class QToolButton;

namespace Ui {
class DiveFrm;
}

namespace commandbar {
class PropertyGrid;
class ToolBar;
} // namespace commandbar

// Shared values of the dive editor: the change check took over a changed
// date or entry time (the save then renumbers the lifetime numbers), and the
// tank page last selected (1 to 3).
inline bool DateTimeDirty = false;
inline uint8_t SelectedTankTab = 1;

class DiveFrm : public QWidget, public DiveViewServices, public AddDeleteServices {
    Q_OBJECT
public:
    explicit DiveFrm(QWidget* parent = nullptr);
    ~DiveFrm() override;

    // --- Entry points of the view ---

    // Prepares the form (captions, lists) and shows the current dive.
    void Form_Load() override;
    // Writes the registry values of the form and unregisters the view.
    void Form_Unload() override;
    // Writes the editor into the current dive's row. A save that no change
    // check preceded since the last edit, or since a refusal that put its
    // box back, runs the check first; while a value is refused
    // (DiveFormState 3) nothing is saved and the state stays.
    // Clears NewDivePending and PendingDiveID; DiveFormState 0 afterwards.
    // Errors of the row's update reach the caller.
    void DIVE_Update_DiveData() override;
    // Checks the boxes and copies what differs into CurrentDive; true when
    // anything differed. Only in DiveFormState 2, or 3 after a refusal that
    // put the box back at what it held before (the other edits still wait);
    // a refused value shows its message, sets DiveFormState 3 and gives
    // false.
    bool Dive_IsAnyChange() override;
    // Shows the current dive (every per-dive value reset first).
    void DIVE_InitDiveInfo() override;
    // For a caller that throws the editor's edits away: the tanks' air
    // consumption that the diver's typing or picks stored at once goes back
    // to what the dive's stored values give, as showing the dive computes it
    // (a consumption the row held is kept where they give none). The
    // editor shows the stored dive again. Nothing happens when nothing was
    // stored since the dive was shown or saved.
    void dropEdits() override;

    // The main window's pop-up Add and Delete over the site and location lists.
    void mnuAdd() override;
    void mnuDelete() override;

    // --- The form's own procedures ---

    // The close: the registry values of the form, the bars; it saves nothing.
    void Form_QueryUnload();
    void DIVE_InitAll();
    void DIVE_ClearInfo();
    void DIVE_InitBreathingGas();
    void DIVE_InitVARI();
    // Marks a downloaded dive edited (bit 1 of CurrentDataType).
    void Update_DataType();
    // Date box text ("mm/dd/yyyy" or "dd/mm/yyyy" by UnitSystem); shows
    // text 355, 356, 357 or 361 under 605 when refused.
    bool IsValidDate(const QString& text);
    // A pressure in display units; text 466 (psi) or 465 (bar) when refused.
    bool IsValidPressure(double value);

    // Photos, settings panel, tanks, sites and locations.
    void Init_Photos();
    void Unload_Photo();
    void Load_Photo();
    void PreviewPhoto(const QString& path);
    void ShiftPhoto(int distance);
    void EnDis_ableTankInfo();
    void UpdateTime();
    void UpdateDCTable(const QString& modelName);
    void Local_LoadSettings(const dao::Variant& diveId);
    // Choice rows of the settings grid: an entry with the device code as its
    // key, and the code of the entry with a caption (0 when none has it).
    void AddSettingChoice(const QString& row, int code, const QString& caption);
    dao::Variant GetSettingChoice(const QString& row, const QString& caption) const;
    void HideSettings();
    void ShowSettings();
    void DIVE_InitCylinder();
    void Init_CylinderInfo(int tankIndex, int32_t cylinderId);
    void Update_DiveDetails_Screen(int index, int keyCode, int shift);
    void LoadDiveSite(const dao::Variant& siteId, const dao::Variant& locId);
    void LOCATION_Load_Site();
    void LOCATION_Load_Location();
    void Viol_Check_MouseUp();

    // --- Event handlers (public so that tests can raise them as the diver) ---

    void Cmd_ItemClick(const QString& key);
    void Photos_MouseDown(int index);
    void Photos_DblClick(int index);
    void NewCylList_Click(int index);
    void CylOptCmd_Click();
    void DefaultCmd_Click();
    void Check_MouseUp(int tank, int index);
    void DataType_Check_MouseUp(int index);
    void Normal_Check_MouseUp();
    void Gauge_Check_MouseUp();
    void Free_Check_MouseUp();
    void NoDeco_Check_MouseUp();
    void Deco_Check_MouseUp();
    void SiteCbo_Click();
    void LocationCbo_Click();
    void SiteCbo_MouseButton(Qt::MouseButton button);
    void LocationCbo_MouseButton(Qt::MouseButton button);

    // --- Controls by their names and indexes ---

    QLineEdit* Text3(int i) const { return Text3_.at(size_t(i)); }
    QLineEdit* Masked1(int i) const { return Masked1_.at(size_t(i)); }
    QLineEdit* TIDTxt(int i) const { return TIDTxt_.at(size_t(i)); }
    QComboBox* Combo1(int i) const { return Combo1_.at(size_t(i)); }
    QComboBox* Units_Opt(int i) const { return Units_Opt_.at(size_t(i)); }
    QComboBox* AMPM_Opt(int i) const { return AMPM_Opt_.at(size_t(i)); }
    QComboBox* NewCylList(int i) const { return NewCylList_.at(size_t(i)); }
    QCheckBox* DataType_Check(int i) const { return DataType_Check_.at(size_t(i)); }
    // Tank-in-use boxes: tank 1 to 3, box 0 ON or 1 OFF.
    QCheckBox* TankCheck(int tank, int i) const { return TankCheck_.at(size_t(tank - 1)).at(size_t(i)); }
    QCheckBox* Normal_Check() const;
    QCheckBox* Gauge_Check() const;
    QCheckBox* Free_Check() const;
    QCheckBox* NoDeco_Check() const;
    QCheckBox* Deco_Check() const;
    QCheckBox* Viol_Check() const;
    QComboBox* FO2Cbo() const;
    QComboBox* SiteCbo() const;
    QComboBox* LocationCbo() const;
    QTabWidget* SmartTab1() const;
    QTabWidget* SmartTab2() const;
    QTabWidget* SmartTab3() const;
    QFrame* Frame1() const;
    QPlainTextEdit* MemoTxt() const;
    QLineEdit* CapTxt() const;
    QLineEdit* PathTxt() const;
    QToolButton* CylOptCmd() const;
    QToolButton* DefaultCmd() const;
    commandbar::ToolBar* Cmd() const;
    commandbar::PropertyGrid* Properties() const;
    QLabel* NewLabel3(int i) const;

    // --- Form values ---

    bool DateTimeChanged = false;
    bool DataTypeFixPending = false;
    QString MaskedTextOnFocus;
    // Seconds and feet of each tank as loaded or checked; Null when the row
    // holds none and nothing was typed.
    std::array<dao::Variant, 3> TankBTime{};
    std::array<dao::Variant, 3> TankAvgDepth{};
    QStringList PhotoPaths;
    int PhotoIndex = 0;
    int LastPhotoIndex = -1;
    QString PreviewCaption;
    int PopupListKind = 0;
    // The thumbnail Photos(0) and the preview as laid out in the form.
    double ThumbLeft = 0, ThumbWidth = 0, ThumbHeight = 0;
    double PreviewWidth = 0, PreviewHeight = 0;
    QLabel* Photos(int i) const { return thumbs_.at(size_t(i)); }
    QLabel* PreviewImage() const;
    QFrame* BG() const;

    // The cylinder catalogue, shown by the catalogue button. Until the
    // catalogue is registered the button only reloads the editor.
    static inline std::function<void(QWidget*)> CylinderCatalogue;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindControls();
    void connectHandlers();
    void setCaptions();
    // Every per-dive value back to its start, before a dive is shown.
    void resetDiveValues();
    void loadDive();
    void buildSettingsGrid(const dao::Recordset& rs);
    void loadTankTimes(dao::Recordset& rs);
    void loadTankValues(dao::Recordset& rs);
    // The columns the save writes, with the values it would write now.
    std::map<QString, dao::Variant> rowValues() const;
    const std::map<QString, dao::Variant>& savedRowValues() const;
    // Air consumption of a tank (0 to 2) from its cylinder and values, in
    // cubic feet per minute; stored at once when it differs from the row.
    void recomputeSac(int tank, bool typedPressures = false);
    // Takes the tanks' air consumption the row holds now as the one to go
    // back to when the edits are dropped.
    void rememberSac();
    // Writes the columns into the recordset's current row in one update;
    // a failure leaves the row as it was and reaches the caller.
    static void updateRow(dao::Recordset& rs, const std::vector<std::pair<QString, dao::Variant>>& writes);
    void markEdited();
    void showModePanels(bool freeDive);
    // SelectedTankTab := the tank page SmartTab2 shows.
    void showingTankPage();
    void leaveGaugeMode();
    // The box's text as a number (regional or "." separator).
    double boxNumber(int index) const;
    // Shows a number in the regional form, single-precision digits.
    static QString numberText(double value);
    void setBox(int index, const QString& text);
    bool boxUntouched(QLineEdit* box) const;
    void remember(QLineEdit* box);
    void rememberAll();
    void showExitTime();
    // A figure of a number box that the row's column can't hold: refused in
    // words naming the box and the largest figure it takes, in the units
    // shown; the box shows again what it showed before and DiveFormState is
    // 3. False when the column holds the figure.
    bool refusedBeyondLog(int index);
    // Check steps; false stops the check (a value refused).
    bool checkDate(bool& changed);
    // The date box back at the last date it held that was taken (loaded,
    // or accepted when the diver left it or at a change check).
    void restoreLastGoodDate();
    bool checkPressures(bool& changed);
    bool checkTimes(bool& changed);
    void checkGases(bool& changed);
    // Key filter of the numeric boxes; true when the key is refused.
    bool refusesKey(int index, int key, const QString& typed) const;
    void Masked1_LostFocus(int index);
    void Text3_LostFocus(int index);
    void storeCaption();
    bool askBeforeReload();
    int thumbIndex(const QLabel* label) const;

    std::unique_ptr<Ui::DiveFrm> ui;
    std::array<QLineEdit*, 35> Text3_{};
    std::array<QLineEdit*, 3> Masked1_{};
    std::array<QLineEdit*, 3> TIDTxt_{};
    std::array<QComboBox*, 4> Combo1_{};
    std::array<QComboBox*, 14> Units_Opt_{};
    std::array<QComboBox*, 2> AMPM_Opt_{};
    std::array<QComboBox*, 3> NewCylList_{};
    std::array<QCheckBox*, 4> DataType_Check_{};
    std::array<std::array<QCheckBox*, 2>, 3> TankCheck_{};
    std::array<QLabel*, 36> NewLabel3_{};
    QTimer* SlideTimer = nullptr;
    // Thumbnails of the strip: Photos(0) first.
    std::vector<QLabel*> thumbs_;
    // Each tank's picked cylinder in its own units (1 cu ft and psi, 0 l and bar).
    std::array<double, 3> cylinderSize_{};
    std::array<double, 3> cylinderWp_{};
    std::array<uint8_t, 3> cylinderUnits_{1, 1, 1};

    // The text each box showed when the dive was loaded or last checked: a box
    // still showing it counts as unchanged, so values go back as stored.
    std::map<const QLineEdit*, QString> shown_;
    // Tank boxes (time, depth) the load filled for this dive.
    std::array<bool, 3> tankBoxesFilled_{};
    // Edits made since the last complete change check.
    bool uncheckedEdits_ = false;
    // The tanks' air consumption as the row held it once the dive was shown
    // or saved, and whether the diver's typing or a pick has stored another
    // since: what dropping the edits puts back.
    std::array<dao::Variant, 3> sacShown_{};
    int32_t sacDiveId_ = -1;
    bool sacStoredSinceShown_ = false;
    // The last refusal put its box back at what it held before: nothing
    // refused is left, and the next check or save goes on with the rest.
    bool refusalPutBack_ = false;
    bool loading_ = false;
    // The change check, or a box's lost-focus check, is running: the
    // lost-focus checks leave the boxes to it.
    bool checking_ = false;
    dao::Variant loadedTemp_;
    dao::Variant loadedAvgDepth_;
    dao::Variant loadedMemo_;
    int shownAmPm_ = -1;
    // The columns as the row held them after the load or the last save: the
    // save writes only what differs from them.
    std::map<QString, dao::Variant> loadedRow_;
    QString ModelNameShown_;
};
