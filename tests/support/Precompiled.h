// Precompiled for every test program (see cmake/KeelbookTest.cmake). Sources
// still include what they use; this only saves compiling it again. Only what
// most tests include belongs here: gcc instantiates the templates a
// precompiled header's inline code names in every source that takes it, so a
// whole module's header (<QtWidgets>, gmock) costs more than it saves.
#pragma once
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
