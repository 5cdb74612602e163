// The nutation cache: the exported one that the routines without a cache
// argument share, the caller-owned kind, and the refill protocol of both.
#include "solar/nutation_cache.h"

#include "utilities/truncate_to_int.h"

// The exported cache, so that callers can read it.  nutime is the day key
// of the last refill, -9999 until the first one.
int nutime = -9999;
double dpsi = 0.0;
double eps = 0.0;

bool geonav::shared_nutation_cache_filled = false;

// Puts a caller-owned cache into the empty state (the contract is in
// geonav.h): a copy of GEONAV_NUTATION_INIT, so the two cannot drift apart.
void geonav_nutation_init(geonav_nutation *cache)
{
    const geonav_nutation empty = GEONAV_NUTATION_INIT;
    *cache = empty;
}

// Reads a cache's state (the contract is in geonav.h).
void geonav_nutation_get(const geonav_nutation *cache, int *day_key, double *dpsi_out,
                         double *eps_out, int *empty)
{
    // An empty cache reports the day key -9999, as nutime does before its
    // first refill, also when it was emptied by zero-filling.
    if (day_key != nullptr) {
        *day_key = cache->filled != 0 ? cache->day_key : -9999;
    }
    if (dpsi_out != nullptr) {
        *dpsi_out = cache->dpsi;
    }
    if (eps_out != nullptr) {
        *eps_out = cache->eps;
    }
    if (empty != nullptr) {
        *empty = cache->filled != 0 ? 0 : 1;
    }
}

namespace geonav {

void update_nutation_cache(geonav_nutation &cache, double t, const MeanElements *elements)
{
    const int key = truncate_to_int(t);
    if (cache.filled != 0 && key == cache.day_key) {
        return;
    }
    cache.filled = 1;
    cache.day_key = key;

    MeanElements own;
    if (elements == nullptr) {
        ephparms(t, &own.sun_longitude, &own.sun_anomaly, &own.moon_longitude, &own.node_longitude);
        elements = &own;
    }
    nutate(t, elements->sun_longitude, elements->sun_anomaly, elements->moon_longitude,
           elements->node_longitude, &cache.dpsi, &cache.eps);
}

}  // namespace geonav
