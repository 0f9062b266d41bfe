#include "shell/MDI_MainFrm.h"

#include "common/Global_Functions.h"
#include "common/SharedState.h"
#include "common/StringResources.h"

MDI_MainFrm::MDI_MainFrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDI_MainFrm"));
    setWindowTitle(QStringLiteral("Keelbook"));
    resize(1024, 720);
}

void MDI_MainFrm::MDIForm_Initialize()
{
    ScrambleKey = StringResources::LoadResString(9999);
    DbPassword = StringResources::LoadResString(10000);
    Global_Functions::OpenLanguageDB();
}
