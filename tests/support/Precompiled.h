// Precompiled for every test program (see cmake/KeelbookTest.cmake). Sources
// still include what they use; this only saves compiling it again.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtWidgets>

