// Attitude quaternions: the convention table, the norm check, the
// orientation of a line from a quaternion against nav_gd_orient's from the
// equivalent attitude angles, the sensor alignment, and the slerp of an
// attitude table.
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "frames/frames_fixtures.h"
#include "geonav.h"

namespace {

using namespace frames_test;

// A generic attitude: 40 degrees about (1, 2, 3).
const Quat kAttitude = about_axis(40.0 * kDeg, 1.0, 2.0, 3.0);

// Returns the matrix by value and the status through the pointer. A refused quaternion leaves b
// unwritten, so the result means something only when the status is NAV_ATTITUDE_OK.
Mat body_matrix(const double q[4], int layout, int direction, int *status)
{
    double b[3][3];
    *status = nav_quaternion_matrix(q, layout, direction, b);
    Mat m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = b[i][j];
    return m;
}

// The same attitude written in each layout and direction.
std::array<double, 4> written(const Quat &q, int layout, int direction)
{
    // BODY_TO_FRAME is the inverse turn: the conjugate.
    const double s = direction == NAV_QUAT_BODY_TO_FRAME ? -1.0 : 1.0;
    // Only the vector part takes the sign. Negating the scalar as well would give -q, the same
    // attitude, and the inverse would be lost. The quarter turn about z, (0.7071, 0, 0, 0.7071),
    // becomes (0, 0, -0.7071, 0.7071) when written scalar last and body to frame.
    if (layout == NAV_QUAT_SCALAR_FIRST) return {q[0], s * q[1], s * q[2], s * q[3]};
    return {s * q[1], s * q[2], s * q[3], q[0]};
}

// The quarter turn fixes the absolute sense by hand, with expected elements that owe nothing to
// the library. The loop then shows only that the four written forms agree with one another, which
// a sense reversed throughout would also satisfy.
TEST(QuaternionConvention, EveryCorrectReadingGivesOneOrientation)
{
    // FRAME_TO_BODY of a quarter turn about z: body x is the reference y.
    const Quat quarter = about_axis(90.0 * kDeg, 0, 0, 1);
    const auto q = written(quarter, NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY);
    int status;
    const Mat b = body_matrix(q.data(), NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY, &status);
    ASSERT_EQ(status, NAV_ATTITUDE_OK);
    // Rows of b are the body axes in reference components, so b[0][1] is the reference y component
    // of body x.
    EXPECT_NEAR(b[0][1], 1.0, 1e-15);   // body x = reference y
    EXPECT_NEAR(b[1][0], -1.0, 1e-15);  // body y = -reference x
    EXPECT_NEAR(b[2][2], 1.0, 1e-15);

    const auto reference = written(kAttitude, NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY);
    const Mat expected =
        body_matrix(reference.data(), NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY, &status);
    for (int layout : {NAV_QUAT_SCALAR_FIRST, NAV_QUAT_SCALAR_LAST}) {
        for (int direction : {NAV_QUAT_FRAME_TO_BODY, NAV_QUAT_BODY_TO_FRAME}) {
            auto q4 = written(kAttitude, layout, direction);
            const Mat m = body_matrix(q4.data(), layout, direction, &status);
            ASSERT_EQ(status, NAV_ATTITUDE_OK);
            EXPECT_LT(angle_between(m, expected), 1e-15) << layout << " " << direction;
            // -q is the same attitude.
            for (double &c : q4) c = -c;
            EXPECT_LT(angle_between(body_matrix(q4.data(), layout, direction, &status), expected),
                      1e-15);
        }
    }
}

// Swapping components or changing signs keeps the norm at 1, so the norm check accepts these
// misreadings and the status stays NAV_ATTITUDE_OK. Only the size of the error gives them away.
TEST(QuaternionConvention, EachWrongReadingIsAWrongOrientation)
{
    // Each mistake, and its size for this 40-degree attitude.
    struct Mistake {
        const char *what;
        int written_layout, written_direction, read_layout, read_direction;
    };
    // Two unit quaternions differ by a turn of 2 acos|dot|. Either scalar misplacement gives a dot
    // of 0.410, about 131.5 degrees. The conjugate turns by -40 instead of 40 degrees, so it is 80
    // off. Both mistakes together come to about 168, which is why the bound of 10 below has ample
    // room.
    const Mistake mistakes[] = {
        {"scalar last read as first", NAV_QUAT_SCALAR_LAST, NAV_QUAT_FRAME_TO_BODY,
         NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY},
        {"scalar first read as last", NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY,
         NAV_QUAT_SCALAR_LAST, NAV_QUAT_FRAME_TO_BODY},
        {"body-to-frame read as frame-to-body", NAV_QUAT_SCALAR_FIRST, NAV_QUAT_BODY_TO_FRAME,
         NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY},
        {"both wrong", NAV_QUAT_SCALAR_LAST, NAV_QUAT_BODY_TO_FRAME, NAV_QUAT_SCALAR_FIRST,
         NAV_QUAT_FRAME_TO_BODY},
    };
    int status;
    const auto right = written(kAttitude, NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY);
    const Mat expected =
        body_matrix(right.data(), NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY, &status);
    for (const auto &m : mistakes) {
        const auto q = written(kAttitude, m.written_layout, m.written_direction);
        const Mat got = body_matrix(q.data(), m.read_layout, m.read_direction, &status);
        ASSERT_EQ(status, NAV_ATTITUDE_OK);
        const double error = angle_between(got, expected) / kDeg;
        std::printf("%s: attitude off by %.2f degrees\n", m.what, error);
        EXPECT_GT(error, 10.0) << m.what;
    }
}

// Covers the norm, the layout, the direction and the reference, and checks that a refusal leaves
// the output as it was.
TEST(QuaternionConvention, RefusesWhatIsNotAUnitQuaternionOrAConvention)
{
    struct Case {
        double scale;
        int layout, direction, status;
    };
    // kAttitude has norm 1, so scale is the norm passed in. The first three rows bracket the
    // tolerance: 5e-7 off on either side is accepted and 2e-6 is not. The NaN row matters because
    // a test of the form |norm - 1| > tolerance is false for NaN and would let it through.
    const Case cases[] = {
        {1.0 + 5e-7, NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY, NAV_ATTITUDE_OK},
        {1.0 - 5e-7, NAV_QUAT_SCALAR_LAST, NAV_QUAT_BODY_TO_FRAME, NAV_ATTITUDE_OK},
        {1.0 + 2e-6, NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY, NAV_ATTITUDE_NOT_UNIT},
        {0.5, NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY, NAV_ATTITUDE_NOT_UNIT},
        {NAN, NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY, NAV_ATTITUDE_NOT_UNIT},
        {1.0, 2, NAV_QUAT_FRAME_TO_BODY, NAV_ATTITUDE_BAD_CONVENTION},
        {1.0, NAV_QUAT_SCALAR_FIRST, -1, NAV_ATTITUDE_BAD_CONVENTION},
    };
    for (const auto &c : cases) {
        double q[4];
        for (int k = 0; k < 4; ++k) q[k] = kAttitude[k] * c.scale;
        // No element of a rotation matrix exceeds 1 in size, so a 7 that survives can only be the
        // fill.
        double b[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
        EXPECT_EQ(nav_quaternion_matrix(q, c.layout, c.direction, b), c.status) << c.scale;
        if (c.status != NAV_ATTITUDE_OK)
            EXPECT_EQ(b[1][1], 7.0) << "a refused quaternion writes nothing";
    }
    float pos[3] = {7000, 0, 0}, vel[3] = {0, 7.5f, 0};
    FloatOrientation o;
    // Layout and direction are correct in both calls that follow, so the refusals come from the
    // reference: first an inertial one with a null rotation, then a code, 12, that names no
    // reference.
    const auto q = written(kAttitude, NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY);
    EXPECT_EQ(nav_quaternion_orient(q.data(), 0, 0, NAV_FRAME_GCRS, nullptr, nullptr, pos, vel,
                                    o.pointers, o.coef),
              NAV_ATTITUDE_BAD_CONVENTION)
        << "an inertial reference needs its rotation";
    EXPECT_EQ(
        nav_quaternion_orient(q.data(), 0, 0, 12, nullptr, nullptr, pos, vel, o.pointers, o.coef),
        NAV_ATTITUDE_BAD_CONVENTION);
}

// A scene: a line's Earth-fixed state at an instant, its attitude angles,
// and nav_gd_orient's orientation.
struct Scene {
    // The instant is a Julian date in two parts, a midnight (the .5) and a fraction of a day.
    // Keeping them apart preserves digits that a single double near 2.4 million would lose.
    double utc_a = 2460462.5, utc_b = 0.4127;
    geonav_eop eop = {-0.153, 0.1012, 0.4123, 0.00021, -0.00013};
    float pos[3], vel[3];
    float angles[3] = {0.31f, -0.22f, 3.87f};
    FloatOrientation from_angles;
    geonav_frame_rotation rot;

    // The steps depend on one another: nav_gd_orient needs pos and vel, and the direction has to
    // be scaled into vel first. The angles, date and eop already hold their values from the member
    // initialisers.
    Scene()
    {
        nav_get_pos(pos, 35.0f, 20.0f, 705.0f);
        float direction[3];
        nav_get_vel(direction, 35.0f, -1.0f, 20.0f, -0.2f);
        for (int k = 0; k < 3; ++k) vel[k] = 6.76f * direction[k];
        nav_gd_orient(pos, vel, angles, from_angles.pointers, from_angles.coef);
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions return from the function
        // and cannot be used in a constructor.
        EXPECT_EQ(nav_frame_rotation(NAV_FRAME_GCRS, utc_a, utc_b, &eop, &rot), NAV_TIME_OK);
    }

    // The attitude matrix of the angles, (Rz Ry) Rx, in double.
    Mat attitude() const
    {
        // The angles are in degrees, in the order x, y, z. The x turn acts first on an orbit-frame
        // vector and the z turn last; the turns do not commute, so the order must match
        // nav_gd_orient's.
        return mul(mul(axes_z(angles[2] * kDeg), axes_y(angles[1] * kDeg)),
                   axes_x(angles[0] * kDeg));
    }

    // The orbit frame's matrix O (rows x, y, z), nav_gd_orient's at zero angles.
    Mat orbit() const
    {
        // nav_gd_orient gives A O, and with zero angles A is the identity, which leaves O. The
        // result comes through floats, so products with it carry float rounding even though they
        // are computed in double.
        FloatOrientation o;
        const float zero[3] = {0, 0, 0};
        nav_gd_orient(pos, vel, zero, o.pointers, o.coef);
        return o.as_double();
    }

    Mat itrs_from_gcrs() const
    {
        Mat m{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = rot.m[i][j];
        return m;
    }
};

// A FRAME_TO_BODY scalar-first quaternion of a body-from-reference matrix.
std::array<double, 4> frame_to_body(const Mat &body)
{
    // quaternion_of takes the matrix of the turn itself, whose columns are the body axes in the
    // reference. Here those axes are rows, hence the transpose; without it the result would be the
    // conjugate, a body-to-frame quaternion.
    const Quat q = quaternion_of(transposed(body));
    return {q[0], q[1], q[2], q[3]};
}

// Three references times four written forms must all lead back to the orientation that
// nav_gd_orient builds from the angles, compared first element by element and then on the ground.
TEST(QuaternionOrient, OrbitAnglesAndGcrsQuaternionsGiveTheSameGroundPoints)
{
    const Scene scene;
    // body-from-GCRS = A O M_itrs_from_gcrs.
    const Mat body_gcrs = mul(mul(scene.attitude(), scene.orbit()), scene.itrs_from_gcrs());
    const Mat body_orbit = scene.attitude();
    const auto views = scan_views(55.0f, 1354);
    const Ground expected = locate(scene.pos, scene.from_angles, views);

    struct Case {
        const char *what;
        int reference;
        Mat body;
    };
    // Each body matrix stops at its own reference and the call has to supply the remaining
    // factors: O and the GCRS rotation for the orbit, the GCRS rotation undone for the GCRS, and
    // nothing but A O for the ITRS.
    const Case cases[] = {{"GCRS", NAV_FRAME_GCRS, body_gcrs},
                          {"orbit", NAV_ATTITUDE_ORBIT, body_orbit},
                          {"ITRS", NAV_ATTITUDE_ITRS, mul(scene.attitude(), scene.orbit())}};
    for (const auto &c : cases) {
        for (int layout : {NAV_QUAT_SCALAR_FIRST, NAV_QUAT_SCALAR_LAST}) {
            for (int direction : {NAV_QUAT_FRAME_TO_BODY, NAV_QUAT_BODY_TO_FRAME}) {
                const auto f2b = frame_to_body(c.body);
                const auto q = written({f2b[0], f2b[1], f2b[2], f2b[3]}, layout, direction);
                FloatOrientation o;
                ASSERT_EQ(nav_quaternion_orient(q.data(), layout, direction, c.reference,
                                                &scene.rot, nullptr, scene.pos, scene.vel,
                                                o.pointers, o.coef),
                          NAV_ATTITUDE_OK);
                // The matrix within float rounding of nav_gd_orient's.
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        EXPECT_NEAR(o.rows[i][j], scene.from_angles.rows[i][j], 3e-7f)
                            << c.what << " M(" << i << "," << j << ")";
                const Ground g = locate(scene.pos, o, views);
                double worst_km = 0.0, worst_angle = 0.0;
                for (std::size_t k = 0; k < views.size(); ++k) {
                    worst_km =
                        std::max(worst_km, ground_distance(g.lon[k], g.lat[k], expected.lon[k],
                                                           expected.lat[k]));
                    // The explicit double lets std::max take arguments of different floating
                    // types, which it cannot deduce by itself.
                    worst_angle = std::max<double>(
                        worst_angle, std::fabs(g.sensor_zenith[k] - expected.sensor_zenith[k]));
                    worst_angle = std::max<double>(
                        worst_angle, std::fabs(g.solar_zenith[k] - expected.solar_zenith[k]));
                }
                // Prints once for each reference, not for each of its four written forms.
                if (layout == 0 && direction == 0)
                    std::printf("%s quaternion: ground points within %.3f m, zeniths within "
                                "%.2e degrees of the orbit-frame angles\n",
                                c.what, worst_km * 1000.0, worst_angle);
                // An element error of 3e-7 over a height of 705 km is about 0.2 m at nadir and
                // grows with the slant range, so 0.002 km leaves room for the edge of the scan.
                EXPECT_LT(worst_km, 0.002) << c.what;
                EXPECT_LT(worst_angle, 1e-4) << c.what;
            }
        }
    }
}

// A wrong reading is still a valid unit quaternion, so the call succeeds and only the ground
// points reveal it. For the mildest case, 0.33 degrees over 705 km is about 4 km at nadir, above
// the 2 km bound.
TEST(QuaternionOrient, WrongConventionsMoveTheGroundPoints)
{
    const Scene scene;
    const Mat body_gcrs = mul(mul(scene.attitude(), scene.orbit()), scene.itrs_from_gcrs());
    const auto f2b = frame_to_body(body_gcrs);
    const auto views = scan_views(55.0f, 3);
    const Ground expected = locate(scene.pos, scene.from_angles, views);
    struct Case {
        const char *what;
        int layout, direction, reference;
    };
    // Written scalar-first frame-to-body in the GCRS; read wrongly.
    const Case cases[] = {
        {"read as scalar last", NAV_QUAT_SCALAR_LAST, NAV_QUAT_FRAME_TO_BODY, NAV_FRAME_GCRS},
        {"read as body to frame", NAV_QUAT_SCALAR_FIRST, NAV_QUAT_BODY_TO_FRAME, NAV_FRAME_GCRS},
        {"read as ITRS", NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY, NAV_ATTITUDE_ITRS},
        {"read as true of date", NAV_QUAT_SCALAR_FIRST, NAV_QUAT_FRAME_TO_BODY, NAV_FRAME_TOD},
    };
    for (const auto &c : cases) {
        // A copy, so that the true-of-date case can replace the rotation without touching the
        // scene.
        geonav_frame_rotation rot = scene.rot;
        if (c.reference == NAV_FRAME_TOD)
            nav_frame_rotation(NAV_FRAME_TOD, scene.utc_a, scene.utc_b, &scene.eop, &rot);
        FloatOrientation o;
        ASSERT_EQ(nav_quaternion_orient(f2b.data(), c.layout, c.direction, c.reference, &rot,
                                        nullptr, scene.pos, scene.vel, o.pointers, o.coef),
                  NAV_ATTITUDE_OK);
        const Ground g = locate(scene.pos, o, views);
        // Takes the minimum, so the bound holds only if every view has moved, not just one. A view
        // that misses the Earth has no latitude and counts as 1e30, which can never be the point
        // that fails.
        double nearest = 1e30;
        for (std::size_t k = 0; k < views.size(); ++k) {
            const double d =
                std::isfinite(g.lat[k])
                    ? ground_distance(g.lon[k], g.lat[k], expected.lon[k], expected.lat[k])
                    : 1e30;
            nearest = std::min(nearest, d);
        }
        std::printf("quaternion %s: ground points moved by %.4g km or more (or off the Earth)\n",
                    c.what, nearest);
        // True of date for the GCRS is 24 years of precession, about 0.33
        // degrees: kilometres; the others are gross.
        EXPECT_GT(nearest, c.reference == NAV_FRAME_TOD ? 2.0 : 100.0) << c.what;
    }
}

// Passing the alignment separately must equal passing a quaternion that already contains it.
TEST(QuaternionOrient, AlignmentIsComposedIn)
{
    const Scene scene;
    // Sensor turned against the body by 0.5 degrees about x and 1.2 about z.
    const Mat alignment = mul(axes_z(1.2 * kDeg), axes_x(0.5 * kDeg));
    const Mat body = mul(mul(scene.attitude(), scene.orbit()), scene.itrs_from_gcrs());
    const auto q_body = frame_to_body(body);
    // The alignment is sensor from body, so it multiplies the body matrix from the left. The
    // opposite order would turn about the reference axes.
    const auto q_sensor = frame_to_body(mul(alignment, body));
    double s[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s[i][j] = alignment[i][j];
    FloatOrientation aligned, direct;
    ASSERT_EQ(nav_quaternion_orient(q_body.data(), 0, 0, NAV_FRAME_GCRS, &scene.rot, s, scene.pos,
                                    scene.vel, aligned.pointers, aligned.coef),
              NAV_ATTITUDE_OK);
    ASSERT_EQ(nav_quaternion_orient(q_sensor.data(), 0, 0, NAV_FRAME_GCRS, &scene.rot, nullptr,
                                    scene.pos, scene.vel, direct.pointers, direct.coef),
              NAV_ATTITUDE_OK);
    EXPECT_LT(angle_between(aligned.as_double(), direct.as_double()), 1e-6);
    // Guards against an alignment that is ignored. The two small turns combine to about sqrt(0.5^2
    // + 1.2^2) = 1.3 degrees, well over 0.4.
    EXPECT_GT(angle_between(aligned.as_double(), scene.from_angles.as_double()), 0.4 * kDeg);
    // The absolute 1e-6 serves coefficients near zero, where a purely relative tolerance would
    // shrink to nothing.
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(aligned.coef[k], direct.coef[k], 2e-6 * std::fabs(direct.coef[k]) + 1e-6);
}

// A smoothly turning attitude: the orbital pitch (one turn per 5900 s) and
// a yaw that swings by 3.9 degrees over the orbit, with a slow roll.
Quat truth(double t)
{
    // Angular rate in radians per second. At t = 0 the yaw is 3.9 degrees with no pitch or roll; a
    // quarter orbit later, at 1475 s, the pitch is 90 degrees and the yaw has passed to zero.
    const double n = 2.0 * geonav::kPi / 5900.0;
    const Mat m =
        mul(mul(axes_z(3.9 * kDeg * std::cos(n * t)), axes_x(0.2 * kDeg * std::sin(2.0 * n * t))),
            axes_y(n * t));
    return quaternion_of(transposed(m));
}

// Angle in radians of the turn between two unit quaternions, whatever their signs.
double quaternion_angle(const double a[4], const Quat &b)
{
    double dot = 0;
    for (int k = 0; k < 4; ++k) dot += a[k] * b[k];
    // The components hold the half angle, hence the 2. fabs treats q and -q as one attitude, and
    // min keeps a dot that rounds just above 1 from making acos return NaN. Near 1 a double's last
    // step changes the result by about 3e-8 rad, so smaller errors cannot be resolved.
    return 2.0 * std::acos(std::min(1.0, std::fabs(dot)));
}

TEST(AttitudeSlerp, FollowsASmoothlyTurningAttitudeAtOneSecond)
{
    std::vector<double> table_t;
    std::vector<std::array<double, 4>> table_q;
    // 6001 entries span more than one full orbit of 5900 s, so each phase of the pitch and yaw is
    // covered.
    for (int i = 0; i <= 6000; ++i) {
        table_t.push_back(i);
        Quat q = truth(i);
        // Signs as a file may give them: flipped now and then.
        const double s = (i % 7 == 3) ? -1.0 : 1.0;
        // Entries 3, 10, 17 and so on are negated, which makes their dot with either neighbour
        // negative. Interpolating without allowing for that would take the long way round, nearly
        // a full turn, within one second.
        table_q.push_back({s * q[0], s * q[1], s * q[2], s * q[3]});
    }
    std::vector<double> t;
    // A step of 0.37 s falls at varied places within the 1-s intervals. The last time is about
    // 5999.92, inside the table.
    for (double x = 0.0; x <= 6000.0; x += 0.37) t.push_back(x);
    std::vector<std::array<double, 4>> q(t.size());
    // The casts rely on std::array<double, 4> being four packed doubles, so that the vector reads
    // as consecutive rows of double[4].
    ASSERT_EQ(
        nav_attitude_slerp(table_t.data(), reinterpret_cast<const double(*)[4]>(table_q.data()),
                           static_cast<int>(table_t.size()), t.data(), static_cast<int>(t.size()),
                           reinterpret_cast<double(*)[4]>(q.data())),
        NAV_ATTITUDE_OK);
    double worst = 0.0;
    for (std::size_t k = 0; k < t.size(); ++k)
        worst = std::max(worst, quaternion_angle(q[k].data(), truth(t[k])));
    std::printf("slerp at 1-s spacing: worst %.3g rad\n", worst);
    EXPECT_LT(worst, 1e-6);
    // A table time gives its own quaternion, sign kept.
    const double at[1] = {3.0};
    // Entry 3 is one of the negated ones. The comparison is by component and not by angle, so
    // returning the opposite sign would fail.
    double one[1][4];
    nav_attitude_slerp(table_t.data(), reinterpret_cast<const double(*)[4]>(table_q.data()),
                       static_cast<int>(table_t.size()), at, 1, one);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(one[0][c], table_q[3][c], 1e-15);
}

TEST(AttitudeSlerp, RefusesAndWritesNothing)
{
    const double table_t[3] = {0.0, 1.0, 2.0};
    const Quat a = about_axis(0.1, 0, 1, 0), b = about_axis(0.2, 0, 1, 0);
    const double table_q[3][4] = {
        {a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, {a[0], a[1], a[2], a[3]}};
    double bad_q[3][4];
    // Copies all 12 components, 3 rows of 4, so that one can be spoiled without changing the good
    // table.
    std::copy(&table_q[0][0], &table_q[0][0] + 12, &bad_q[0][0]);
    bad_q[1][0] *= 1.01;
    // The first pair is in order and 0.5 falls inside it, so the fault is found only by checking
    // beyond the interval in use.
    const double descending[3] = {0.0, 2.0, 1.0};
    struct Case {
        const char *what;
        const double *table_t;
        const double (*table_q)[4];
        int n;
        double t;
        int status;
    };
    // The range has no slack: 1e-9 s before the start is refused. With one point, the time 0.5
    // also lies outside the table, so that row shows the count being reported ahead of the range.
    const Case cases[] = {
        {"after the table", table_t, table_q, 3, 2.5, NAV_ATTITUDE_OUTSIDE},
        {"before it", table_t, table_q, 3, -1e-9, NAV_ATTITUDE_OUTSIDE},
        {"NaN time", table_t, table_q, 3, NAN, NAV_ATTITUDE_OUTSIDE},
        {"one point", table_t, table_q, 1, 0.0, NAV_ATTITUDE_TOO_FEW_POINTS},
        {"times out of order", descending, table_q, 3, 0.5, NAV_ATTITUDE_NOT_INCREASING},
        {"not unit", table_t, bad_q, 3, 0.5, NAV_ATTITUDE_NOT_UNIT},
    };
    for (const auto &c : cases) {
        // In the three time cases 0.5 is valid and only the second time is bad. The first output
        // must still hold its 9, so the whole request has to be checked before anything is
        // written.
        const double t[2] = {0.5, c.t};
        double q[2][4] = {{9, 9, 9, 9}, {9, 9, 9, 9}};
        EXPECT_EQ(nav_attitude_slerp(c.table_t, c.table_q, c.n, t, 2, q), c.status) << c.what;
        EXPECT_EQ(q[0][0], 9.0) << c.what;
    }
}

}  // namespace
