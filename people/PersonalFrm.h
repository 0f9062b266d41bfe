#pragma once
// The Personal view: the owner's personal, emergency, medical and insurance
// data in one property grid, the newest certification card (its drop-down is
// the card panel) and the base lifetime dive number. Leaving the view writes
// the owner's row (SaveInfo, run by the view switch) and then applies a
// changed base number: every numbered dive moves by the difference, in one
// statement; a base the log refuses is reported and the old one stays.
#include "logdb/ChildViews.h"
#include "platform/dao/Dao.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace Ui {
class PersonalFrm;
}
namespace commandbar {
class PropertyGrid;
}
class LicensesFrm;

class PersonalFrm : public QWidget, public PersonalViewServices {
    Q_OBJECT
public:
    explicit PersonalFrm(QWidget* parent = nullptr);
    ~PersonalFrm() override;

    // CurrentPersonType 1, the view number, PrintFontName, the bars; builds
    // the grid and loads the owner.
    void Form_Load() override;
    // Closes an open card panel (its cards are written), applies the base
    // number and clears the view number.
    void Form_Unload() override;
    // Writes the grid into the owner's row, adding the row (USERTYPE 1) when
    // the log has none; once written, OwnerName and the main window's caption
    // show the name written. A failure is reported (text 280) and changes
    // neither; leaving goes on.
    void SaveInfo() override;

    void Personal_InitAll();
    // Fills the rows from the owner's row, the base number, OwnerName and the
    // caption, DefaultCylinderID and the newest card's summary.
    void Personal_InitInfo();
    // The 25 rows, once; the country row gets the reference country list.
    void PInfo_Initial();
    void LoadCountries();
    // Moves every numbered dive by BaseLTDN - BaseLTDNSaved after unloading
    // the query view; text 711 on success. False (reported, nothing moved)
    // when the log refuses it.
    bool ReindexLTDN();

    // Grid events: a committed value, a released key, a drop-down asked for.
    void PInfo_ItemChange(const QString& key);
    void PInfo_KeyUp();
    void PInfo_DropDown(const QString& key);

    commandbar::PropertyGrid* PInfo() const;
    // The card panel while it is open; nullptr otherwise.
    LicensesFrm* cardPanel() const;

private:
    // OwnerName and the main window's caption from the owner's NAME.
    void ownerNamed(const dao::Variant& name);
    void baseRefused(bool select);
    void applyBase();
    void panelClosed();

    std::unique_ptr<Ui::PersonalFrm> ui;
    std::optional<long long> ownerId_;
    LicensesFrm* panel_ = nullptr;
    // Set once the view is being left: the base has had its one check then.
    bool leaving_ = false;
};
