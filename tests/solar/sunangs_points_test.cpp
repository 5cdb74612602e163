// Solar angles at many points for one instant against sunangs_r point by
// point, bit for bit, and the cache they leave.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geonav.h"
#include "support/test_support.h"

namespace {

using test_support::same_bits;

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();

struct Instant {
    int year, day;
    float hours;
    const char *what;
};

const Instant kInstants[] = {
    {2000, 1, 12.0f, "J2000"},
    {2023, 172, 6.25f, "June solstice, morning"},
    {2024, 60, 23.999f, "leap day, before midnight"},
    {1972, 229, 0.0f, "day key -9999"},
    {2000, 1, 25.5f, "hours past the day"},
    {2000, 1, kNaNf, "NaN hours"},
    {2000, 1, 5.1516e10f, "hours far past the year"},
};

// Ground points: a grid with the poles and the date line, the subsolar
// neighbourhood at J2000 (azimuth threshold), and non-finite coordinates.
std::vector<std::pair<float, float>> ground_points()
{
    std::vector<std::pair<float, float>> points;
    for (float lat : {-90.0f, -60.0f, -23.0f, -0.0f, 0.0f, 45.0f, 89.9f, 90.0f}) {
        for (float lon : {-180.0f, -120.0f, -0.0f, 0.0f, 60.0f, 179.75f, 180.0f}) {
            points.emplace_back(lon, lat);
        }
    }
    for (float lat : {-23.0f, -23.01f, -23.02f, -23.03f}) {
        points.emplace_back(-0.02f, lat);
    }
    for (float x : {kNaNf, kInff, 1e30f}) {
        points.emplace_back(x, 10.0f);
        points.emplace_back(10.0f, x);
    }
    return points;
}

TEST(SunangsPoints, EachPointMatchesSunangsRFromTheEntryCache)
{
    const auto points = ground_points();
    const int n = static_cast<int>(points.size());
    std::vector<float> lon, lat;
    for (const auto &p : points) {
        lon.push_back(p.first);
        lat.push_back(p.second);
    }

    // One cache for the whole sequence of instants, so that the calls meet
    // it empty, filled for another key, and filled for their own.
    geonav_nutation cache = GEONAV_NUTATION_INIT;
    for (const Instant &t : kInstants) {
        SCOPED_TRACE(t.what);
        std::vector<float> zenith(points.size(), -7.0f), azimuth(points.size(), -7.0f);
        std::vector<float> ref_zenith(points.size()), ref_azimuth(points.size());
        geonav_nutation after_one_call = cache;
        for (int k = 0; k < n; ++k) {
            geonav_nutation entry = cache;
            sunangs_r(&entry, t.year, t.day, t.hours, lon[k], lat[k], &ref_zenith[k],
                      &ref_azimuth[k]);
            after_one_call = entry;
        }
        sunangs_points(&cache, t.year, t.day, t.hours, lon.data(), lat.data(), n, zenith.data(),
                       azimuth.data());
        EXPECT_TRUE(same_bits(zenith.data(), ref_zenith.data(), n)) << "zenith";
        EXPECT_TRUE(same_bits(azimuth.data(), ref_azimuth.data(), n)) << "azimuth";

        EXPECT_EQ(cache.day_key, after_one_call.day_key);
        EXPECT_TRUE(same_bits(cache.dpsi, after_one_call.dpsi));
        EXPECT_TRUE(same_bits(cache.eps, after_one_call.eps));
        EXPECT_EQ(cache.filled, after_one_call.filled);

        // Any count of points, from any first one (the points are taken several at a time):
        // each the bits of its own.
        for (int first : {0, 1, 3}) {
            for (int count : {1, 2, 3, n - first}) {
                std::vector<float> z(count, -7.0f), a(count, -7.0f);
                geonav_nutation again = cache;
                sunangs_points(&again, t.year, t.day, t.hours, lon.data() + first,
                               lat.data() + first, count, z.data(), a.data());
                EXPECT_TRUE(same_bits(z.data(), ref_zenith.data() + first, count))
                    << first << " " << count;
                EXPECT_TRUE(same_bits(a.data(), ref_azimuth.data() + first, count))
                    << first << " " << count;
            }
        }
    }
}

// A float with the given bits (NaNs of either sign and any payload).
float from_bits(std::uint32_t bits)
{
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Random coordinates, most ordinary and some special: NaNs of both signs and
// several payloads (two of them meeting in one point, or a NaN beside an
// infinity), infinities, the poles, the date line, signed zeros and huge
// values, so that blocks of points mix ordinary and special ones in every
// position.
std::vector<float> random_coordinates(std::mt19937 &rng, float limit, int n)
{
    const float specials[] = {kNaNf,
                              -kNaNf,
                              from_bits(0x7fc12345u),
                              from_bits(0xffc00001u),
                              from_bits(0x7f800001u),
                              kInff,
                              -kInff,
                              90.0f,
                              -90.0f,
                              180.0f,
                              -180.0f,
                              0.0f,
                              -0.0f,
                              3e38f,
                              -1e-40f};
    const int n_specials = static_cast<int>(sizeof specials / sizeof specials[0]);
    std::uniform_real_distribution<float> value(-limit, limit);
    std::uniform_int_distribution<int> pick(0, 4 * n_specials - 1);
    std::vector<float> out;
    for (int k = 0; k < n; ++k) {
        const int which = pick(rng);
        out.push_back(which < n_specials ? specials[which] : value(rng));
    }
    return out;
}

// Random points, special ones among them, against sunangs_r one point at a
// time; every count up to a few blocks and every offset into the arrays, so
// that each partial last block and each lane position of a special point is
// met.  The outputs are bit for bit, the sign and payload of a NaN included.
TEST(SunangsPoints, RandomAndSpecialPointsMatchSunangsRBitForBit)
{
    std::mt19937 rng(20240601);
    const int n = 4099;
    const std::vector<float> lon = random_coordinates(rng, 200.0f, n);
    const std::vector<float> lat = random_coordinates(rng, 95.0f, n);
    const Instant instants[] = {{2023, 172, 6.25f, "June solstice, morning"},
                                {2000, 1, kNaNf, "NaN hours"},
                                {2000, 1, -kNaNf, "negative NaN hours"}};
    for (const Instant &t : instants) {
        SCOPED_TRACE(t.what);
        geonav_nutation cache = GEONAV_NUTATION_INIT;
        std::vector<float> ref_zenith(n), ref_azimuth(n);
        for (int k = 0; k < n; ++k) {
            geonav_nutation entry = cache;
            sunangs_r(&entry, t.year, t.day, t.hours, lon[k], lat[k], &ref_zenith[k],
                      &ref_azimuth[k]);
        }

        std::vector<float> zenith(n, -7.0f), azimuth(n, -7.0f);
        geonav_nutation whole = cache;
        sunangs_points(&whole, t.year, t.day, t.hours, lon.data(), lat.data(), n, zenith.data(),
                       azimuth.data());
        EXPECT_TRUE(same_bits(zenith.data(), ref_zenith.data(), n)) << "zenith";
        EXPECT_TRUE(same_bits(azimuth.data(), ref_azimuth.data(), n)) << "azimuth";

        for (int first = 0; first < 8; ++first) {
            for (int count = 1; count <= 13; ++count) {
                // One past the end of the points stays as it was.
                std::vector<float> z(count + 1, -7.0f), a(count + 1, -7.0f);
                geonav_nutation again = cache;
                sunangs_points(&again, t.year, t.day, t.hours, lon.data() + first,
                               lat.data() + first, count, z.data(), a.data());
                EXPECT_TRUE(same_bits(z.data(), ref_zenith.data() + first, count))
                    << first << " " << count;
                EXPECT_TRUE(same_bits(a.data(), ref_azimuth.data() + first, count))
                    << first << " " << count;
                EXPECT_EQ(z[count], -7.0f);
                EXPECT_EQ(a[count], -7.0f);
            }
        }
    }
}

// No points: nothing written, and the cache is not even consulted.
TEST(SunangsPoints, NoPointsLeavesOutputsAndCacheAlone)
{
    geonav_nutation cache;
    geonav_nutation_init(&cache);
    const float lon[1] = {0}, lat[1] = {0};
    float zenith[1] = {-7}, azimuth[1] = {-7};
    for (int n : {0, -1}) {
        sunangs_points(&cache, 2000, 1, 12.0f, lon, lat, n, zenith, azimuth);
    }
    EXPECT_EQ(zenith[0], -7.0f);
    EXPECT_EQ(azimuth[0], -7.0f);
    EXPECT_EQ(cache.filled, 0);
    EXPECT_EQ(cache.day_key, -9999);
}

// The empty state: the initialiser, the init routine and the reader agree.
TEST(NutationCacheObject, EmptyStateAndReader)
{
    const geonav_nutation from_macro = GEONAV_NUTATION_INIT;
    geonav_nutation from_init;
    from_init.day_key = 5;
    from_init.dpsi = 1.0;
    from_init.eps = 2.0;
    from_init.filled = 1;
    geonav_nutation_init(&from_init);
    const geonav_nutation *const states[] = {&from_macro, &from_init};
    for (const geonav_nutation *c : states) {
        int key = 0, empty = 0;
        double d = 1.0, e = 1.0;
        geonav_nutation_get(c, &key, &d, &e, &empty);
        EXPECT_EQ(key, -9999);
        EXPECT_TRUE(same_bits(d, 0.0));
        EXPECT_TRUE(same_bits(e, 0.0));
        EXPECT_NE(empty, 0);
    }

    // After a refill the reader gives what the cache holds; NULL skips.
    geonav_nutation cache = GEONAV_NUTATION_INIT;
    double gha;
    gha2000_r(&cache, 2000, 1.5, &gha);
    int key = 99;
    double d = 0.0;
    geonav_nutation_get(&cache, &key, &d, nullptr, nullptr);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(same_bits(d, cache.dpsi));
    EXPECT_NE(d, 0.0);
    geonav_nutation_get(&cache, nullptr, nullptr, nullptr, nullptr);
}

// Zero bytes are an empty cache, however they come about: every solar
// routine given one answers as from GEONAV_NUTATION_INIT, and the reader
// says empty.  2000-01-01 12:00 has the day key 0, the one an all-zero
// cache would otherwise pass off as filled with an obliquity of 0.
geonav_nutation g_static_cache;  // zero-initialised static storage

TEST(NutationCacheObject, ZeroBytesAreEmpty)
{
    geonav_nutation braced = {0};
    geonav_nutation *allocated = static_cast<geonav_nutation *>(calloc(1, sizeof *allocated));
    ASSERT_NE(allocated, nullptr);
    geonav_nutation set;
    memset(&set, 0, sizeof set);
    const struct {
        const char *what;
        geonav_nutation *cache;
    } zeroed[] = {{"= {0}", &braced}, {"static", &g_static_cache}, {"calloc", allocated},
                  {"memset", &set}};

    for (const auto &z : zeroed) {
        SCOPED_TRACE(z.what);
        const geonav_nutation zero = *z.cache;
        int key = 0, empty = 0;
        geonav_nutation_get(&zero, &key, nullptr, nullptr, &empty);
        EXPECT_EQ(key, -9999);
        EXPECT_NE(empty, 0);

        geonav_nutation a = zero, b = GEONAV_NUTATION_INIT;
        float sun_a[3], sun_b[3], dist_a, dist_b;
        l_sun_r(&a, 2000, 1, 43200.0, sun_a, &dist_a);
        l_sun_r(&b, 2000, 1, 43200.0, sun_b, &dist_b);
        EXPECT_TRUE(same_bits(sun_a, sun_b, 3)) << "l_sun_r";
        EXPECT_TRUE(same_bits(a.eps, b.eps));

        a = zero;
        b = GEONAV_NUTATION_INIT;
        float zen_a, azi_a, zen_b, azi_b;
        sunangs_r(&a, 2000, 1, 12.0f, 0.0f, 0.0f, &zen_a, &azi_a);
        sunangs_r(&b, 2000, 1, 12.0f, 0.0f, 0.0f, &zen_b, &azi_b);
        EXPECT_TRUE(same_bits(zen_a, zen_b)) << "sunangs_r";
        EXPECT_TRUE(same_bits(azi_a, azi_b)) << "sunangs_r";
        EXPECT_NEAR(zen_a, 23.0465f, 1e-4f);

        a = zero;
        b = GEONAV_NUTATION_INIT;
        double gha_a, gha_b;
        gha2000_r(&a, 2000, 1.5, &gha_a);
        gha2000_r(&b, 2000, 1.5, &gha_b);
        EXPECT_TRUE(same_bits(gha_a, gha_b)) << "gha2000_r";
    }
    free(allocated);
}

}  // namespace
