// The simulated dive-computer display of the Details view. Nothing shows it:
// the view clears it, keeps its link and gas state for the marked sample, and
// can fill it for one sample.
#include "common/base/Global_Functions_Numbers.h"
#include "platform/basic/Basic.h"
#include "platform/basic/ClampedWhole.h"
#include "profile/DetailsFrm.h"
#include "profile/PictureBox.h"

#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace {

QString fmt(double v, const char* pattern)
{
    return Global_Functions::shownNumber(v, QString::fromLatin1(pattern));
}

// Lights the top `lit` of `count` bar labels with the glyph and clears the
// rest; only labels that exist are touched.
void fillBar(const std::vector<QLabel*>& labels, int count, int lit, const QString& glyph)
{
    // Example with 8 labels, count 5 and lit 2: top is 5 and first is 3, so labels 4 and 3 get the
    // glyph, labels 2 to 0 are cleared and labels 5 to 7 stay as they are. A lit above count gives
    // first 0, so all lit; a negative lit gives first equal to top, so none lit.
    const int top = std::clamp(count, 0, int(labels.size()));
    const int first = std::clamp(count - lit, 0, top);
    for (int k = top - 1; k >= first; --k)
        labels[size_t(k)]->setText(glyph);
    for (int k = first - 1; k >= 0; --k)
        labels[size_t(k)]->clear();
}

void clearBar(const std::vector<QLabel*>& labels, int count)
{
    // Clears from index count, or from the last label if there are fewer, down to 0. A negative
    // count clears nothing.
    for (int k = std::min(count, int(labels.size()) - 1); k >= 0; --k)
        labels[size_t(k)]->clear();
}

} // namespace

// Only the slow, deco, link and tank-off flags drop here. The flash timer is not touched, and
// every segment and bar label ends empty and visible.
void DetailsFrm::ClearLCD()
{
    SlowFlash = false;
    DecoFlash = false;
    LinkFlash = false;
    TankOffFlash = false;
    for (const auto* group : {&segLbl_, &tlbgLbl_, &o2bgLbl_, &variLbl_})
        for (QLabel* l : *group) {
            l->clear();
            l->setVisible(true);
        }
}

void DetailsFrm::LCDShow(const LcdValues& v)
{
    const bool dl7 = dive_.dl7();
    // Unit 1 picks the feet patterns and glyphs; any other value picks the metric ones.
    const bool metric = v.Unit != 1;
    SlowFlash = false;
    DecoFlash = false;
    TankOffFlash = false;
    ViolFlash = false;
    for (int i : {4, 6, 8, 10, 17})
        SegLbl(i)->setVisible(!dl7);

    const QString maxDepthText = fmt(v.MaxDepth, metric ? "##0.#" : "##0");
    // Label 1's message follows this order: VIOL, then DECO, then SLOW, then the normal
    // temperature. For example, TooFast with IsDeco and no violation takes the DECO branch, with
    // SlowFlash also set.
    if (v.TooFast && !v.IsDeco && !v.IsViol) {
        SegLbl(1)->setText(QStringLiteral("SLOW"));
        SegLbl(0)->clear();
        SegLbl(2)->clear();
        SlowFlash = true;
        SegLbl(3)->setText(QStringLiteral("]"));
        SegLbl(4)->setText(QStringLiteral("'&&"));
        SegLbl(5)->setText(maxDepthText);
    } else if (v.IsDeco && !v.IsViol) {
        SegLbl(1)->setText(QStringLiteral("DECO"));
        SegLbl(0)->clear();
        SegLbl(2)->clear();
        SegLbl(3)->setText(QStringLiteral(">"));
        SegLbl(4)->setText(QStringLiteral("~&&"));
        SegLbl(5)->setText(QString::number(v.StopDepth));
        DecoFlash = true;
        SlowFlash = v.TooFast;
    } else if (v.IsViol) {
        SegLbl(1)->setText(QStringLiteral("VIOL"));
        for (int i : {0, 2, 3, 4, 5, 14})
            SegLbl(i)->clear();
        ViolFlash = true;
        SlowFlash = v.TooFast;
    } else {
        SegLbl(1)->setVisible(true);
        if (dive_.isFree)
            SegLbl(1)->clear();
        else
            SegLbl(1)->setText(fmt(v.Temp, "##0") + (metric ? QStringLiteral(")") : QStringLiteral("(")));
        if (!dive_.isFree && !dive_.isGauge) {
            SegLbl(0)->setText(QStringLiteral("`"));
            SegLbl(2)->setText(v.FO2 > 20 ? QString::number(v.FO2) : QStringLiteral("AIR"));
        }
        SegLbl(3)->setText(QStringLiteral("]"));
        SegLbl(4)->setText(dive_.isGauge ? QString() : QStringLiteral("'&&"));
        SegLbl(14)->setText(metric ? QStringLiteral("_") : QStringLiteral("^"));
        SegLbl(5)->setText(v.IsDash2 ? QStringLiteral("---") : maxDepthText);
    }

    // The no-deco time is blank in a violation and on a gauge dive.
    SegLbl(6)->setText(v.IsViol || dive_.isGauge ? QString() : v.NDCTime);
    SegLbl(11)->setText(QStringLiteral("? &&"));
    // A dtime holding a colon is shown as it is. Otherwise it is read as seconds: 125 gives
    // minutes 2 and seconds 5 under the pattern 00. Minutes wrap at 60, so 3725 also shows minute
    // 2.
    if (v.dtime.contains(QLatin1Char(':'))) {
        SegLbl(12)->setText(v.dtime);
    } else {
        const auto s = basic::clampedFix<int64_t>(basic::Val(v.dtime));
        SegLbl(12)->setText(QString::number((s / 60) % 60) + QLatin1Char(':') + fmt(double(s % 60), "00"));
    }
    SegLbl(15)->setText(metric ? QStringLiteral("_") : QStringLiteral("^"));
    SegLbl(13)->setText(v.IsDash1 ? QStringLiteral("---") : fmt(v.depth, metric ? "##0.0" : "##0"));

    // The bar graphs are filled only when the dive is not dl7.
    const bool bars = !dl7;
    if (v.IsAir) {
        static const char* const tankIcons[] = {"\"", "!", "#", "@"};
        SegLbl(7)->setText(v.TankNo >= 0 && v.TankNo <= 3 ? QString::fromLatin1(tankIcons[v.TankNo]) : QString());
        SegLbl(8)->setText(QStringLiteral("$&&"));
        // At link state 3 the pressure, its unit and the air time go blank and the tank-off flag
        // is set. At state 1 the link flag makes the flash timer blink those labels.
        if (LinkState != 3) {
            SegLbl(9)->setText(fmt(v.TankPSI, "###0"));
            SegLbl(16)->setText(metric ? QStringLiteral("<") : QStringLiteral("="));
            SegLbl(10)->setText(v.AirTime);
        } else {
            SegLbl(9)->clear();
            SegLbl(16)->clear();
            SegLbl(10)->clear();
        }
        if (LinkState == 0) {
            SegLbl(17)->clear();
        } else {
            SegLbl(17)->setText(LinkState == 3 ? QString() : QStringLiteral("\\"));
            LinkFlash = LinkState == 1;
            if (LinkState == 3)
                TankOffFlash = true;
        }
        // Visibility is forced on only at link states 0 and 2. At states 1 and 3 it is left to the
        // flash timer.
        if (LinkState != 1 && LinkState != 3) {
            SegLbl(9)->setVisible(true);
            SegLbl(16)->setVisible(true);
            if (!dl7) {
                SegLbl(10)->setVisible(true);
                SegLbl(17)->setVisible(true);
            }
        }
    } else {
        for (int i : {7, 8, 9, 10, 16})
            SegLbl(i)->clear();
    }

    if (bars) {
        // In a violation, or with no maximum, the TLBG bar is cleared. The O2 and VARI bars keep
        // their old labels when their maximum is 0.
        if (v.MaxTLBG > 0 && !v.IsViol)
            fillBar(tlbgLbl_, v.MaxTLBG, v.TLBGVal, QStringLiteral("+"));
        else
            clearBar(tlbgLbl_, v.MaxTLBG);
        if (v.MaxO2BG > 0)
            fillBar(o2bgLbl_, v.MaxO2BG, v.O2BGVal, QStringLiteral("{"));
        if (v.MaxVARI > 0) {
            fillBar(variLbl_, v.MaxVARI, v.VARIVal, QStringLiteral("}"));
            for (int k = 0; k < std::min(v.MaxVARI, int(variLbl_.size())); ++k)
                variLbl_[size_t(k)]->setVisible(true);
        }
    }

    // The timer runs while the deco, slow, link or violation flag is set.
    if (DecoFlash || SlowFlash || LinkFlash || ViolFlash)
        flashTimer_->start();
    else
        flashTimer_->stop();
}

void DetailsFrm::FlashTimer_Timer()
{
    // Each tick flips the phase. Blinking labels are hidden while FlashPhase is true and shown on
    // the next tick.
    FlashPhase = !FlashPhase;
    std::vector<QLabel*> blinking;
    if (LinkFlash) {
        blinking.push_back(SegLbl(9));
        blinking.push_back(SegLbl(16));
        if (!dive_.dl7()) {
            blinking.push_back(SegLbl(10));
            blinking.push_back(SegLbl(17));
        }
    }
    if (SlowFlash || DecoFlash || TankOffFlash || ViolFlash)
        blinking.push_back(SegLbl(1));
    const bool show = !FlashPhase;
    for (QLabel* l : blinking)
        l->setVisible(show);
    if (SlowFlash)
        for (QLabel* l : variLbl_)
            l->setVisible(show);
    // Label 1's text is rewritten only while it is hidden. SLOW wins over DECO, so a deco stop
    // with a fast ascent shows SLOW after the first blink. With a violation, the VIOL text is
    // kept.
    if (!FlashPhase)
        return;
    // The message the next showing brings.
    if (SlowFlash) {
        if (!ViolFlash)
            SegLbl(1)->setText(QStringLiteral("SLOW"));
    } else if (DecoFlash) {
        SegLbl(1)->setText(QStringLiteral("DECO"));
    } else if (TankOffFlash) {
        SegLbl(1)->setText(QStringLiteral("GAS") + QString::number(GasTankNo));
    }
}

void DetailsFrm::LCDPic_GotFocus()
{
    // Focus is passed on to the graph, so keys reach its handlers.
    Graph()->setFocus();
}
