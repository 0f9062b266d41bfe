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
