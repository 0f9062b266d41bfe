#include "export/DelimiterOption.h"

DelimiterOption::DelimiterOption(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DelimiterOption"));
}

DelimiterOption::~DelimiterOption() = default;
