#pragma once
// Values shared by the whole of Keelbook that belong to its helpers and texts.
// Header-only so that every library can read them without a link cycle.
#include "platform/dao/Dao.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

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
// Positions in ModelGraphParams: ModelGraphParams[AscentBarSegments].
enum ModelGraphParam : uint8_t {
    TissueBarSegments, SecondBarSegments, AscentBarSegments, AirTimeBarSegments,
    TissueBarZone1, TissueBarZone2, TissueBarZone3,
    SecondBarZone1, SecondBarZone2, SecondBarZone3,
    AscentBarZone1, AscentBarZone2, AscentBarZone3,
    AirTimeBarZone1, AirTimeBarZone2, AirTimeBarZone3,
};

// The transfer dialog's image of the device memory (4096 lines of 17 bytes:
// line L, byte b at L * 17 + b, the line's sum at b = 16, one spare byte at the
// end) and the bytes of the last page-read reply. Empty until
// Global_Functions::InitImageBuffers allocates them.
inline constexpr int DeviceImageSize = 69633;
inline std::vector<uint8_t> DeviceImage;
inline std::vector<uint8_t> ReplyBuffer;

// Update schedule: the schedule code the diver chose (2 to 6 name 14 to 365
// days, anything else 7) and the day number of the last check. The shell
// fills and writes both; the helpers only read them.
inline int16_t UpdateSchedule = 0;
inline int32_t LastUpdateDay = 0;

// True when the last sample-interval text was a depth step rather than a time
// (profiles recorded every few feet). The import of older logs reads it.
inline bool SampleByDepth = false;
