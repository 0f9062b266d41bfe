#include "people/LicensesFrm.h"

namespace {
LicensesFrm* g_shown = nullptr;
}

LicensesFrm::LicensesFrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LicensesFrm"));
    g_shown = this;
}

LicensesFrm::~LicensesFrm()
{
    if (g_shown == this)
        g_shown = nullptr;
}

LicensesFrm* LicensesFrm::shown()
{
    return g_shown;
}

void LicensesFrm::mnuAdd()
{
}

void LicensesFrm::mnuDelete()
{
}
