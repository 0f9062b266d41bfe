#pragma once
// The shared helpers of Keelbook. The module is split by topic over several
// headers; this one gathers them.
#include "common/Global_Functions_Air.h"
#include "common/Global_Functions_Cylinders.h"
#include "common/Global_Functions_Lookups.h"
#include "common/Global_Functions_Models.h"
#include "common/Global_Functions_Print.h"
#include "common/Global_Functions_ValueTexts.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Schedule.h"
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/Global_Functions_System.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
