/*
 * Checks a shown window for text that doesn't fit and controls that are out of place, so a test
 * can fail on a cramped layout. screenFaults visits the root and every widget below it, skips
 * those not shown, and runs checks on each: placement inside its parent, overlap among its
 * children, text fitting for each control kind, cut cells in item views, and captions that reach
 * over their boxes in grid layouts. Every check appends a readable message to one shared list,
 * which is returned without repeats. expectReadsWhole handles pending events, saves a picture when
 * asked to, and expects that list to be empty; columnsCut measures a tree's columns on its own.
 */
#include "tests/support/ScreenCheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTextDocument>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport {

namespace {

// A bare frame drawn behind a group of controls (a box around rows of a
// grid) lies under them by design.
bool backdrop(const QWidget* w)
{
    // Comparing metaObjects matches only a plain QFrame and no subclass, so a QLabel (itself a
    // QFrame) is never taken for a backdrop.
    return w->metaObject() == &QFrame::staticMetaObject && w->findChildren<QWidget*>().isEmpty();
}

// A pixel of rounding either way is no fault.
constexpr int kSlack = 1;

// The widget's name, or its class name when it has none, is prefixed by the nearest ancestor that
// has a name not starting with "qt_". For example, an unnamed QLabel inside "diveForm" reads
// "diveForm/QLabel".
QString nameOf(const QWidget* w)
{
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) {
            name = p->objectName() + QLatin1Char('/') + name;
            break;
        }
    }
    return name;
}

QString plain(QString text)
{
    // A mnemonic's "&" is not drawn; "&&" draws one.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Measures each line on its own and keeps the widest; empty text gives 0.
int widest(const QFontMetrics& fm, const QString& text)
{
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// Puts widgets with different parents into one coordinate space, so a label and its box can be
// compared.
QRect inRoot(const QWidget* w, const QWidget* root)
{
    return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
}

// A null widget counts as not shown, which checkGrid relies on when a grid item holds no widget or
// no box is found.
bool shown(const QWidget* w)
{
    return w && w->isVisible() && w->width() > 0 && w->height() > 0;
}

// Inside a scroll area's viewport (or a list's) a widget may reach past the
// edge: the diver scrolls to it.
bool scrolls(const QWidget* parent)
{
    // True only when parent is the viewport of a scroll area (item views included).
    const auto* area = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent;
}

// Rich text is skipped because its drawn width is not its plain advance. Only a label with a buddy
// hides its mnemonic "&", so the ampersands are removed only then.
void checkLabel(const QLabel* label, QStringList& faults)
{
    const QString text = label->text();
    if (text.isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(text))
        return;
    const QString drawn = label->buddy() ? plain(text) : text;
    // A negative indent is counted as 0.
    const int room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
    // A wrapping label is judged only by the height it needs at its own width, not by line width.
    if (label->wordWrap()) {
        if (label->heightForWidth(label->width()) > label->height() + kSlack)
            faults << QStringLiteral("%1: \"%2\" wraps past its height").arg(nameOf(label), text);
        return;
    }
    const int need = widest(label->fontMetrics(), drawn);
    if (need > room + kSlack)
        faults << QStringLiteral("%1: \"%2\" cut (needs %3 px, has %4)").arg(nameOf(label), text).arg(need).arg(room);
    if (label->fontMetrics().height() > label->contentsRect().height() + kSlack)
        faults << QStringLiteral("%1: \"%2\" cut in height").arg(nameOf(label), text);
}

// A check box or radio button also draws an indicator, so its size hint gives the need. For other
// buttons, text 80 px with a 16 px icon needs 80+6+16+4 = 106; a button 105 wide passes with the
// slack, and one 104 wide fails.
void checkButton(const QAbstractButton* button, QStringList& faults)
{
    const QString text = plain(button->text());
    if (text.isEmpty())
        return;
    int need = 0;
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
        need = button->sizeHint().width();
    } else {
        need = button->fontMetrics().horizontalAdvance(text) + 6;
        if (!button->icon().isNull())
            need += button->iconSize().width() + 4;
    }
    if (need > button->width() + kSlack)
        faults << QStringLiteral("%1: \"%2\" cut (needs %3 px, has %4)")
                      .arg(nameOf(button), text)
                      .arg(need)
                      .arg(button->width());
}

// The style is asked for the edit field's rectangle, using an option filled as the combo box would
// draw it, so the arrow and frame are left out of the room.
void checkCombo(const QComboBox* combo, QStringList& faults)
{
    const QString text = combo->currentText();
    if (text.isEmpty())
        return;
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    const int need = combo->fontMetrics().horizontalAdvance(text) + (combo->isEditable() ? 4 : 0);
    if (need > field.width() + kSlack)
        faults << QStringLiteral("%1: \"%2\" cut (needs %3 px, has %4)")
                      .arg(nameOf(combo), text)
                      .arg(need)
                      .arg(field.width());
}

// displayText is measured, so a password field counts its echo characters. The room is the
// contents width less the text margins and a further 4 px.
void checkLineEdit(const QLineEdit* edit, QStringList& faults)
{
    // A combo box's own editor is measured as the combo box.
    if (qobject_cast<const QComboBox*>(edit->parentWidget()))
        return;
    const QString text = edit->displayText();
    if (text.isEmpty())
        return;
    const QMargins m = edit->textMargins();
    const int room = edit->contentsRect().width() - m.left() - m.right() - 4;
    const int need = edit->fontMetrics().horizontalAdvance(text);
    if (need > room + kSlack)
        faults << QStringLiteral("%1: \"%2\" cut (needs %3 px, has %4)").arg(nameOf(edit), text).arg(need).arg(room);
}

// The title is weighed against the whole box width, with 16 px kept for the frame around it.
void checkGroupBox(const QGroupBox* box, QStringList& faults)
{
    const QString title = plain(box->title());
    if (title.isEmpty())
        return;
    const int need = box->fontMetrics().horizontalAdvance(title) + 16;
    if (need > box->width() + kSlack)
        faults << QStringLiteral("%1: title \"%2\" cut").arg(nameOf(box), title);
}

// A tab also counts as cut when its rectangle ends past the bar's right edge, even if it is wide
// enough itself.
void checkTabBar(const QTabBar* bar, QStringList& faults)
{
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QString text = plain(bar->tabText(i));
        const int need = bar->fontMetrics().horizontalAdvance(text) + 8;
        const QRect r = bar->tabRect(i);
        if (need > r.width() + kSlack || r.right() > bar->width() + kSlack)
            faults << QStringLiteral("%1: tab \"%2\" cut").arg(nameOf(bar), text);
    }
}

// Only horizontal headers with a model are checked. The heading text is measured as it stands,
// without plain(), and an "&" before a word character is reported as a fault of its own.
void checkHeader(const QHeaderView* header, QStringList& faults)
{
    if (header->orientation() != Qt::Horizontal || !header->model())
        return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical) || header->sectionSize(logical) == 0)
            continue;
        const QString text = header->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.contains(QRegularExpression(QStringLiteral("&\\w"))))
            faults << QStringLiteral("%1: heading \"%2\" shows a mnemonic as text").arg(nameOf(header), text);
        const int need = header->fontMetrics().horizontalAdvance(text) + 2 * margin;
        if (!text.isEmpty() && need > header->sectionSize(logical) + kSlack)
            faults << QStringLiteral("%1: heading \"%2\" cut (needs %3 px, has %4)")
                          .arg(nameOf(header), text)
                          .arg(need)
                          .arg(header->sectionSize(logical));
    }
}

// The cells of the rows a list holds (the first rows only: the columns are
// sized once for all of them).
void checkCells(const QAbstractItemView* view, QStringList& faults)
{
    // At most 60 rows per column are looked at. Hidden or zero-width columns are skipped only for
    // tree views.
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const auto* tree = qobject_cast<const QTreeView*>(view);
    const int rows = std::min(model->rowCount(), 60);
    for (int column = 0; column < model->columnCount(); ++column) {
        if (tree && (tree->isColumnHidden(column) || tree->columnWidth(column) == 0))
            continue;
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            // Rows with no visual width (has of 0) are passed over. The first cut cell ends the
            // column's scan, so each column is reported once.
            const int need = view->sizeHintForIndex(index).width();
            const int has = view->visualRect(index).width();
            if (has > 0 && need > has + kSlack) {
                faults << QStringLiteral("%1: cell \"%2\" cut (needs %3 px, has %4)")
                              .arg(nameOf(view), text)
                              .arg(need)
                              .arg(has);
                break; // one row says the column is too narrow
            }
        }
    }
}

// In a grid, a caption stands left of the box in the next column of its row.
void checkGrid(const QGridLayout* grid, const QWidget* root, QStringList& faults)
{
    // The box of a label is the item in the same row whose column starts right after the label's
    // span. For example, a label at row 2, column 0, span 1 pairs with the widget at row 2, column
    // 1.
    for (int i = 0; i < grid->count(); ++i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        // Spacers and nested layouts give a null widget here, which shown() rejects.
        const auto* label = qobject_cast<const QLabel*>(grid->itemAt(i)->widget());
        if (!shown(label) || label->text().isEmpty())
            continue;
        const QWidget* box = nullptr;
        for (int j = 0; j < grid->count() && !box; ++j) {
            int r = 0, c = 0, rs = 0, cs = 0;
            grid->getItemPosition(j, &r, &c, &rs, &cs);
            QWidget* w = grid->itemAt(j)->widget();
            if (w && r == row && c == column + columnSpan && !backdrop(w))
                box = w;
        }
        if (!shown(box))
            continue;
        const QRect l = inRoot(label, root);
        const QRect b = inRoot(box, root);
        // QRect::right() is left+width-1. A label ending at x 99 beside a box starting at 100
        // passes; one ending at 101 is reported.
        if (l.right() >= b.left() + kSlack)
            faults
                << QStringLiteral("%1: \"%2\" reaches over its box %3").arg(nameOf(label), label->text(), nameOf(box));
    }
}

// A buddy that is hidden while its label shows is a fault, and the other checks are skipped. The
// label's vertical centre must lie within the box's top and bottom rows.
void checkBuddy(const QLabel* label, const QWidget* root, QStringList& faults)
{
    const QWidget* box = label->buddy();
    if (!box || label->text().isEmpty())
        return;
    if (!shown(box)) {
        faults << QStringLiteral("%1: \"%2\" shown without its box %3").arg(nameOf(label), label->text(), nameOf(box));
        return;
    }
    const QRect l = inRoot(label, root);
    const QRect b = inRoot(box, root);
    if (l.right() >= b.left() + kSlack)
        faults << QStringLiteral("%1: \"%2\" not left of its box %3").arg(nameOf(label), label->text(), nameOf(box));
    const int middle = l.center().y();
    if (middle < b.top() || middle > b.bottom())
        faults << QStringLiteral("%1: \"%2\" not on the row of its box %3 (label y %4, box %5-%6)")
                      .arg(nameOf(label), label->text(), nameOf(box))
                      .arg(middle)
                      .arg(b.top())
                      .arg(b.bottom());
}

// Windows, unparented widgets and children of a scroll viewport are not checked. Otherwise the
// geometry must fit the parent's rect widened by kSlack on every side.
void checkPlace(const QWidget* w, QStringList& faults)
{
    const QWidget* parent = w->parentWidget();
    if (w->isWindow() || !parent || scrolls(parent))
        return;
    const QRect outer = parent->rect().adjusted(-kSlack, -kSlack, kSlack, kSlack);
    if (!outer.contains(w->geometry()))
        faults << QStringLiteral("%1: sticks out of %2 (%3,%4 %5x%6 in %7x%8)")
                      .arg(nameOf(w), nameOf(parent))
                      .arg(w->x())
                      .arg(w->y())
                      .arg(w->width())
                      .arg(w->height())
                      .arg(parent->width())
                      .arg(parent->height());
    // A widget with a layout must be at least the layout's total minimum size, less the slack.
    if (const QLayout* layout = w->layout()) {
        const QSize min = layout->totalMinimumSize();
        if (w->width() + kSlack < min.width() || w->height() + kSlack < min.height())
            faults << QStringLiteral("%1: squeezed to %2x%3 below what it needs (%4x%5)")
                          .arg(nameOf(w))
                          .arg(w->width())
                          .arg(w->height())
                          .arg(min.width())
                          .arg(min.height());
    }
}

// Only shown, non-window children are compared, excluding Qt's internal "qt_" ones. Each pair is
// tested once, with j > i.
void checkOverlap(const QWidget* parent, QStringList& faults)
{
    if (scrolls(parent))
        return;
    QList<const QWidget*> children;
    for (const QObject* o : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (shown(w) && !w->isWindow() && !w->objectName().startsWith(QLatin1String("qt_")))
            children << w;
    }
    for (int i = 0; i < children.size(); ++i) {
        for (int j = i + 1; j < children.size(); ++j) {
            if (backdrop(children[i]) || backdrop(children[j]))
                continue;
            const QRect both = children[i]->geometry().intersected(children[j]->geometry());
            // Shared edges are ignored: two widgets sharing a 3x3 area are reported, while a strip
            // 2 px wide is not.
            if (both.width() > 2 && both.height() > 2)
                faults << QStringLiteral("%1 and %2 overlap").arg(nameOf(children[i]), nameOf(children[j]));
        }
    }
}

} // namespace

QStringList screenFaults(QWidget* root)
{
    QStringList faults;
    // findChildren leaves out the root itself, so it is added in front. checkPlace skips the root
    // only.
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (!shown(w))
            continue;
        if (w != root)
            checkPlace(w, faults);
        checkOverlap(w, faults);
        // The else-if chain runs only the first matching text check per widget.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            checkLabel(label, faults);
            checkBuddy(label, root, faults);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            checkButton(button, faults);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            checkCombo(combo, faults);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            checkLineEdit(edit, faults);
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            checkGroupBox(box, faults);
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            checkTabBar(bar, faults);
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            checkHeader(header, faults);
        }
        // QHeaderView is itself an item view, so it is excluded here; its headings are checked by
        // checkHeader instead.
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && !qobject_cast<QHeaderView*>(w))
            checkCells(view, faults);
        // The widget's own grid is checked, along with any grid nested anywhere in its layout.
        if (auto* grid = qobject_cast<QGridLayout*>(w->layout()))
            checkGrid(grid, root, faults);
        if (w->layout()) {
            for (QGridLayout* inner : w->layout()->findChildren<QGridLayout*>())
                checkGrid(inner, root, faults);
        }
    }
    // Identical messages are kept once, as when two unnamed labels with the same text in one
    // parent report the same fault.
    faults.removeDuplicates();
    return faults;
}

// Does nothing unless KB_SHOT_DIR is set. The folder is made if missing, and the file is name plus
// ".png".
void saveShot(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("KB_SHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// needed receives the sum of the widest text per shown column, with no padding. Only header text
// (in the header's font) and top-level items (in the tree's font) are measured, not child items. A
// column narrower than its widest text is listed by its header text.
QStringList columnsCut(const QTreeWidget* tree, int* needed)
{
    const QFontMetrics header = tree->header()->fontMetrics();
    const QFontMetrics cells = tree->fontMetrics();
    QStringList cut;
    *needed = 0;
    for (int c = 0; c < tree->columnCount(); ++c) {
        if (tree->isColumnHidden(c))
            continue;
        int need = header.horizontalAdvance(tree->headerItem()->text(c));
        for (int r = 0; r < tree->topLevelItemCount(); ++r)
            need = std::max(need, cells.horizontalAdvance(tree->topLevelItem(r)->text(c)));
        if (tree->columnWidth(c) < need)
            cut << tree->headerItem()->text(c);
        *needed += need;
    }
    return cut;
}

void expectReadsWhole(QWidget* window, const QString& shot)
{
    // Pending events, such as posted layout requests, are handled first, so the widgets are
    // measured where they will be drawn.
    QApplication::processEvents();
    saveShot(window, shot);
    const QStringList faults = screenFaults(window);
    EXPECT_TRUE(faults.isEmpty()) << shot.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
}

} // namespace testsupport
