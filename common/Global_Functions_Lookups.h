#pragma once
// Names of the places and sea conditions that a dive refers to by id, read
// from the open log.
#include "platform/dao/Dao.h"

#include <QString>

namespace Global_Functions {

// LOCATIONNAME of the location; "" for an id below 1 or Null (no query is
// run then), for an id without a row and for a Null name. Uses a recordset of
// its own; SqlText keeps the query.
QString GetLocationName(const dao::Variant& locId);
// DIVESITE of the dive site; "" for an id of 0 or Null (no query), for an id
// without a row and for a Null name.
QString GetDiveSiteName(const dao::Variant& siteId);

// Names of the sea conditions of a dive. Each opens its query into WorkRs,
// replacing whatever it held, and leaves it there (on the row, or at its end
// when there is none: ""). A Null id makes the query fail and a Null name is
// an invalid use of Null; both reach the caller as dao::DaoError.
QString GetCurrentName(const dao::Variant& id);
QString GetSurgeName(const dao::Variant& id);
QString GetSurfName(const dao::Variant& id);
QString GetSwellName(const dao::Variant& id);
QString GetTideName(const dao::Variant& id);

namespace detail {
// A number as it is written into an SQL text ("12", "2.5"). Null gives "";
// a text that does not spell a number is a type mismatch (dao::DaoError 13),
// so nothing but a number ever reaches the statement.
QString sqlNumberText(const dao::Variant& value);
// The same number as a value to bind in its place: whole numbers as
// integers, others as doubles; fails as sqlNumberText does.
dao::Variant sqlNumberParameter(const dao::Variant& value);
} // namespace detail

} // namespace Global_Functions
