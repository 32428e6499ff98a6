// The gazetteer library's functions that the platform calls, each loading the library on first use.
//
// Only reverse geocoding reads the gazetteer, and a launch does not geocode; loading the library (and the
// I/O library it pulls in) at start would cost every launch time and memory for nothing. The definitions
// below are hidden, like the media libraries' entry points (platform/media/LibavEntryPoints.cpp): they bind
// the platform's own calls only. The library's exact name comes from the build's configuration.

// The headers that the gazetteer's header includes, declared first with their own visibility.
#include <gio/gio.h>
#include <glib.h>

#include "platform/foundation/DelayedLibrary.h"

#pragma GCC visibility push(hidden)
// The gazetteer's header marks its functions as exported unless told otherwise; here they are hidden.
#define _GEONAMES_EXPORT extern  // NOLINT(bugprone-reserved-identifier): the header's own name
#include <geonames.h>

namespace {

platform::DelayedLibrary& gazetteer() {
    static platform::DelayedLibrary library(LUMARO_GEONAMES_SONAME);
    return library;
}

}  // namespace

// One entry a function, as in a table.
// clang-format off
LUMARO_DELAYED_FUNCTION(gazetteer(), gint, geonames_get_n_cities, (void), ())
LUMARO_DELAYED_FUNCTION(gazetteer(), GeonamesCity*, geonames_get_city, (gint index), (index))
LUMARO_DELAYED_FUNCTION(gazetteer(), void, geonames_city_free, (GeonamesCity* city), (city))
LUMARO_DELAYED_FUNCTION(gazetteer(), const gchar*, geonames_city_get_name, (GeonamesCity* city), (city))
LUMARO_DELAYED_FUNCTION(gazetteer(), const gchar*, geonames_city_get_state, (GeonamesCity* city), (city))
LUMARO_DELAYED_FUNCTION(gazetteer(), const gchar*, geonames_city_get_country, (GeonamesCity* city), (city))
LUMARO_DELAYED_FUNCTION(gazetteer(), gdouble, geonames_city_get_latitude, (GeonamesCity* city), (city))
LUMARO_DELAYED_FUNCTION(gazetteer(), gdouble, geonames_city_get_longitude, (GeonamesCity* city), (city))
// clang-format on

#pragma GCC visibility pop
