#include "devicelink/CommFrm.h"

CommFrm::CommFrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CommFrm"));
}

CommFrm::~CommFrm() = default;
