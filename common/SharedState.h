#pragma once
// Values shared by the whole of Keelbook that belong to its helpers and texts.
// Header-only so that every library can read them without a link cycle.
#include "platform/dao/Dao.h"

#include <QString>
#include <array>
#include <cstdint>

// Language database and the selected language column (0 until selected).
inline dao::DatabasePtr LangDatabase;
inline dao::RecordsetPtr ContentsRs;
inline dao::RecordsetPtr LanguagesRs;
inline int16_t LanguageIndex = 0;

// Loaded by the shell at start-up from the string resources.
inline QString ScrambleKey;
inline QString DbPassword;

// Segment counts and zones of the four bar graphs of the current model.
inline std::array<uint8_t, 16> ModelGraphParams{};

// Update schedule: the schedule code the diver chose (2 to 6 name 14 to 365
// days, anything else 7) and the day number of the last check. The shell
// fills and writes both; the helpers only read them.
inline int16_t UpdateSchedule = 0;
inline int32_t LastUpdateDay = 0;

// True when the last sample-interval text was a depth step rather than a time
// (profiles recorded every few feet). The import of older logs reads it.
inline bool SampleByDepth = false;
