#pragma once
// The page that prints the release notes or the agreement: its text box
// half an inch from the top and left of a letter-wide page.
#include <QWidget>
#include <memory>

namespace Ui { class PrnFrm; }
namespace printer { class Surface; }

class PrnFrm : public QWidget {
    Q_OBJECT
public:
    explicit PrnFrm(QWidget* parent = nullptr);
    ~PrnFrm() override;

    // Prints the text of Text1 in its font, wrapped to the box and running
    // on to further pages; the document is ended on every path.
    void PrintMe(printer::Surface& surface);

    std::unique_ptr<Ui::PrnFrm> ui;
};
