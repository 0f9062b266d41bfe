#pragma once
// The shared helpers of Keelbook. The module is split by topic over several
// headers; this one gathers them.
#include "common/Global_Functions_Scrambler.h"
#include "common/Global_Functions_System.h"
#include "common/Global_Functions_Texts.h"
