#include "import/ImportDataFrm.h"

ImportDataFrm::ImportDataFrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportDataFrm"));
}

ImportDataFrm::~ImportDataFrm() = default;
