#pragma once
// The Details view (view 6): the current dive's samples as a depth-over-time
// graph with its point grid, a marker moved by click, key, grid row or tool
// bar, a replay at 1, 2, 4 or 8 samples a second, and a simulated
// dive-computer display that stays hidden.
//
// What the shell and tests may rely on:
// - Detail_Initinfo reloads the current dive; a database error is reported
//   (text 280 with its number) and the view then shows no profile.
// - A dive without a profile (entered by hand, no depth, too few samples)
//   leaves SampleCount 0; marking, stepping and replay then do nothing.
// - The view writes to the log only to repair the sample times of model 6766,
//   all of a dive's times or none.
// - Selecting grid rows from code never runs Grid_SelChange.
#include "logdb/ChildViews.h"
#include "profile/ProfileGraph.h"
#include "profile/ProfileSamples.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Ui {
class DetailsFrm;
}
namespace commandbar {
class GridList;
class ToolBar;
}
namespace profile {
class PictureBox;
}
class QFrame;
class QLabel;
class QTimer;

class DetailsFrm : public QWidget, public DetailsViewServices {
    Q_OBJECT
public:
    explicit DetailsFrm(QWidget* parent = nullptr);
    ~DetailsFrm() override;

    // Loading and unloading by the shell.
    void Form_Load() override;
    void Form_Unload() override;

    // The entry for the current dive, and the load it runs.
    void Detail_Initinfo() override;
    void focusGrid() override;
    void Detail_InitArr();
    void Detail_ClearLabels();
    void Detail_InitGraph();
    void Detail_DrawGraph();
    void Detail_ReDrawGraph();
    void Rendering_Graph();

    // Marker and status.
    void Detail_PointGrid(double time);
    void KeyDown_Detail_PointGrid(int32_t index);
    void Detail_Display();
    float GetPartialMaxDepth(int32_t index) const;
    void HideAll();
    void ShowAll();
    void ClearDisplay();

    // Event handlers, public so tests can drive what the platform would.
    void GraphControl_ItemClick(const QString& key);
    void Graph_KeyDown(int keyCode);
    void GraphControl_KeyDown(int keyCode);
    void Form_KeyDown(int keyCode);
    void Graph_MouseDown(Qt::MouseButton button, double x);
    void Grid_SelChange();
    void PlayTimer_Timer();

    bool IsViolationDive(int value) const;
    QString To_Gas(int tank) const;

    // The simulated display.
    struct LcdValues {
        float depth = 0;
        QString dtime;
        bool IsAir = false;
        float TankPSI = 0;
        int TankNo = 0;
        int Link = 0;
        QString AirTime;
        float MaxDepth = 0;
        QString NDCTime;
        float Temp = 0;
        int FO2 = 0;
        int Unit = 1;
        bool IsDeco = false;
        int StopDepth = 0;
        bool TooFast = false;
        int TLBGVal = 0;
        int MaxTLBG = 0;
        int O2BGVal = 0;
        int MaxO2BG = 0;
        int VARIVal = 0;
        int MaxVARI = 0;
        bool IsViol = false;
        bool IsDash1 = false;
        bool IsDash2 = false;
    };
    void ClearLCD();
    void LCDShow(const LcdValues& v);
    void FlashTimer_Timer();
    void LCDPic_GotFocus();

    // State the other parts read.
    const profile::ProfileTable& table() const { return table_; }
    const profile::GraphScales& scales() const { return scales_; }
    int32_t SampleCount() const { return table_.SampleCount; }
    int32_t MarkerIndex = 0;
    bool NoProfile = false;
    bool HasPressure = false;
    bool HasTemperature = false;
    printer::Color LineColor = profile::LineNormal;
    std::array<int, 15> ColumnWidths{};
    QString InfoText;

    // Display state kept by the status routine.
    bool SlowFlash = false, DecoFlash = false, LinkFlash = false, TankOffFlash = false, ViolFlash = false;
    bool FlashPhase = false;
    int LinkState = 0;
    int GasTankNo = 0;
    float MaxDepthSoFar = 0;

    // Controls.
    profile::PictureBox* Graph() const;
    profile::PictureBox* tmpPic() const;
    printer::Surface& formSurface() { return *form_; }
    commandbar::GridList* Grid() const;
    commandbar::ToolBar* GraphControl() const;
    QTimer* PlayTimer() const { return playTimer_; }
    QTimer* FlashTimer() const { return flashTimer_; }
    QFrame* Frame1() const;
    QLabel* Label4() const;
    QLabel* Header() const;
    QLabel* TimeLbl() const;
    QLabel* DepthLbl() const;
    QLabel* Label1() const;
    QFrame* LCDPic() const;
    QLabel* SegLbl(int i) const { return segLbl_.at(size_t(i)); }
    QLabel* TLBGLbl(int i) const { return tlbgLbl_.at(size_t(i)); }
    QLabel* O2BGLbl(int i) const { return o2bgLbl_.at(size_t(i)); }
    QLabel* VARILbl(int i) const { return variLbl_.at(size_t(i)); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar();
    void buildLcd();
    void startReplay(const QString& key);
    void stopReplay();
    void stepMarker(int keyCode);
    // A dive without a profile: empty table and pictures, the frame with the
    // label's text over the view, the graph parts hidden.
    void showNoProfile(int labelText, bool tooFewSamples);
    void reportDbError(const std::exception& error);
    void keepDisplayState(int32_t i);
    int ascentLimit() const;

    std::unique_ptr<Ui::DetailsFrm> ui;
    std::unique_ptr<printer::Surface> form_;
    QTimer* playTimer_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    profile::DiveInfo dive_;
    profile::ProfileTable table_;
    profile::GraphScales scales_;
    std::vector<QLabel*> segLbl_, tlbgLbl_, o2bgLbl_, variLbl_;
};
