// Precompiled for the suite's own libraries and programs (see
// cmake/KeelbookPch.cmake). Sources still include what they use; this only
// saves parsing the headers most of them include again for each of them.
// Only what most sources use belongs here: gcc instantiates the templates a
// precompiled header's inline code names in every source that takes it, so a
// whole module's header (<QtWidgets>) costs more than it saves.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>
