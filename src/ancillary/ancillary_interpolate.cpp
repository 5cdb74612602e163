// Interpolation of the ancillary tables as the files say (the contracts are
// in geonav.h): an OEM segment by its INTERPOLATION and degree, an SP3
// satellite by Lagrange of a stated degree, an AEM segment by spherical
// linear interpolation.
//
// Record times become seconds from 0h of the table's first day, the whole
// days exact and the sum rounded once, so that a record's own time maps to
// the very value its table entry holds.  The degrees the library's table
// routines have (cubic Hermite, Lagrange over NAV_LAGRANGE_POINTS) go to
// them; the others to the general forms below, which pick their window of
// records by the same rule (the points around the interval that holds the
// time, half before it, moved inward at the ends of the table).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "ancillary/ancillary_types.h"

using namespace geonav_ancillary;

namespace {

// The largest block of times handed to the library's routines at once
// (their counts are int).
constexpr long kBlock = 1L << 28;

std::vector<double> table_times(const std::vector<double> &days, const std::vector<double> &seconds)
{
    std::vector<double> t(days.size());
    const double day0 = days.empty() ? 0.0 : days[0];
    for (std::size_t i = 0; i < days.size(); ++i) {
        t[i] = seconds_from(day0, days[i], seconds[i]);
    }
    return t;
}

bool increasing(const std::vector<double> &t)
{
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (!(t[i + 1] > t[i])) {
            return false;
        }
    }
    return true;
}

// The query times in the table's seconds; NAV_TABLE_OUTSIDE when one lies
// outside [first, last] (or is NaN).
int query_times(const std::vector<double> &table_days, const double days[], const double seconds[],
                long m, double first, double last, std::vector<double> &x)
{
    const double day0 = table_days[0];
    x.resize(static_cast<std::size_t>(m));
    for (long k = 0; k < m; ++k) {
        const double t = seconds_from(day0, days[k], seconds[k]);
        if (!(t >= first && t <= last)) {
            return NAV_TABLE_OUTSIDE;
        }
        x[static_cast<std::size_t>(k)] = t;
    }
    return NAV_TABLE_OK;
}

int interval_of(const std::vector<double> &t, double x)
{
    const auto after = std::upper_bound(t.begin(), t.end(), x);
    const int i = static_cast<int>(after - t.begin()) - 1;
    return std::min(std::max(i, 0), static_cast<int>(t.size()) - 2);
}

int window_start(const std::vector<double> &t, double x, int points)
{
    const int n = static_cast<int>(t.size());
    return std::clamp(interval_of(t, x) - (points / 2 - 1), 0, n - points);
}

// The Lagrange basis over the window tw[0..points) at x, and its
// derivative in the form that stays finite at the window's own times.
void lagrange_basis(const double *tw, int points, double x, double basis[], double slope[])
{
    for (int j = 0; j < points; ++j) {
        double product = 1.0;
        for (int q = 0; q < points; ++q) {
            if (q != j) {
                product *= (x - tw[q]) / (tw[j] - tw[q]);
            }
        }
        basis[j] = product;
        if (slope == nullptr) {
            continue;
        }
        double derivative = 0.0;
        for (int q = 0; q < points; ++q) {
            if (q == j) {
                continue;
            }
            double term = 1.0 / (tw[j] - tw[q]);
            for (int r = 0; r < points; ++r) {
                if (r != j && r != q) {
                    term *= (x - tw[r]) / (tw[j] - tw[r]);
                }
            }
            derivative += term;
        }
        slope[j] = derivative;
    }
}

constexpr int kMaxPoints = 33;

// Lagrange over `points` records of a table of 3-vectors: values at x and,
// when slope_out is not NULL, the derivative of the polynomial.
void lagrange(const std::vector<double> &t, const double *table, int points,
              const std::vector<double> &x, double out[][3], double slope_out[][3])
{
    double basis[kMaxPoints];
    double slope[kMaxPoints];
    for (std::size_t k = 0; k < x.size(); ++k) {
        const int first = window_start(t, x[k], points);
        lagrange_basis(t.data() + first, points, x[k], basis,
                       slope_out != nullptr ? slope : nullptr);
        for (int c = 0; c < 3; ++c) {
            double p = 0.0;
            double v = 0.0;
            for (int j = 0; j < points; ++j) {
                const double y = table[3 * static_cast<std::size_t>(first + j) + c];
                p += basis[j] * y;
                if (slope_out != nullptr) {
                    v += slope[j] * y;
                }
            }
            out[k][c] = p;
            if (slope_out != nullptr) {
                slope_out[k][c] = v;
            }
        }
    }
}

// The Hermite polynomial through `points` records matching positions and
// velocities (degree 2 points - 1), in the Lagrange form
//     H(x) = sum_j (1 - 2 c_j (x - t_j)) L_j(x)^2 p_j + (x - t_j) L_j(x)^2 v_j
// with c_j = L_j'(t_j) = sum_{q != j} 1 / (t_j - t_q); and its derivative.
void hermite(const std::vector<double> &t, const double *pos, const double *vel, int points,
             const std::vector<double> &x, double out[][3], double vel_out[][3])
{
    double basis[kMaxPoints];
    double slope[kMaxPoints];
    for (std::size_t k = 0; k < x.size(); ++k) {
        const int first = window_start(t, x[k], points);
        const double *tw = t.data() + first;
        lagrange_basis(tw, points, x[k], basis, slope);
        double a[kMaxPoints];
        double b[kMaxPoints];
        double da[kMaxPoints];
        double db[kMaxPoints];
        for (int j = 0; j < points; ++j) {
            double c = 0.0;
            for (int q = 0; q < points; ++q) {
                if (q != j) {
                    c += 1.0 / (tw[j] - tw[q]);
                }
            }
            const double dx = x[k] - tw[j];
            const double l2 = basis[j] * basis[j];
            const double dl2 = 2.0 * basis[j] * slope[j];
            const double weight = 1.0 - 2.0 * c * dx;
            a[j] = weight * l2;
            b[j] = dx * l2;
            da[j] = weight * dl2 - 2.0 * c * l2;
            db[j] = l2 + dx * dl2;
        }
        for (int comp = 0; comp < 3; ++comp) {
            double p = 0.0;
            double v = 0.0;
            for (int j = 0; j < points; ++j) {
                const std::size_t r = 3 * static_cast<std::size_t>(first + j) + comp;
                p += a[j] * pos[r] + b[j] * vel[r];
                v += da[j] * pos[r] + db[j] * vel[r];
            }
            out[k][comp] = p;
            if (vel_out != nullptr) {
                vel_out[k][comp] = v;
            }
        }
    }
}

void linear(const std::vector<double> &t, const double *pos, const double *vel,
            const std::vector<double> &x, double out[][3], double vel_out[][3])
{
    for (std::size_t k = 0; k < x.size(); ++k) {
        const int i = interval_of(t, x[k]);
        const double s = (x[k] - t[i]) / (t[i + 1] - t[i]);
        for (int c = 0; c < 3; ++c) {
            const std::size_t r0 = 3 * static_cast<std::size_t>(i) + c;
            const std::size_t r1 = r0 + 3;
            out[k][c] = pos[r0] + s * (pos[r1] - pos[r0]);
            if (vel_out != nullptr) {
                vel_out[k][c] = vel[r0] + s * (vel[r1] - vel[r0]);
            }
        }
    }
}

// The library's Lagrange routine over one table of 3-vectors (positions or
// velocities), in blocks of int counts.
void library_lagrange(const std::vector<double> &t, const double *table,
                      const std::vector<double> &x, double out[][3], double slope_out[][3])
{
    const long m = static_cast<long>(x.size());
    for (long k = 0; k < m; k += kBlock) {
        const int count = static_cast<int>(std::min(kBlock, m - k));
        nav_interpolate_lagrange(t.data(), reinterpret_cast<const double(*)[3]>(table),
                                 static_cast<int>(t.size()), x.data() + k, count, out + k,
                                 slope_out != nullptr ? slope_out + k : nullptr);
    }
}

void library_hermite(const std::vector<double> &t, const double *pos, const double *vel,
                     const std::vector<double> &x, double out[][3], double vel_out[][3])
{
    const long m = static_cast<long>(x.size());
    for (long k = 0; k < m; k += kBlock) {
        const int count = static_cast<int>(std::min(kBlock, m - k));
        nav_interpolate_hermite(t.data(), reinterpret_cast<const double(*)[3]>(pos),
                                reinterpret_cast<const double(*)[3]>(vel),
                                static_cast<int>(t.size()), x.data() + k, count, out + k,
                                vel_out != nullptr ? vel_out + k : nullptr);
    }
}

// Results go to scratch first and are copied out whole, so that an error
// found part way writes nothing.
void copy_out(const std::vector<double> &from, double to[][3])
{
    if (to != nullptr && !from.empty()) {
        std::memcpy(&to[0][0], from.data(), from.size() * sizeof(double));
    }
}

// The times of a segment's records, in seconds from the day of its first,
// in t, and the query times likewise in x: NAV_TABLE_NOT_INCREASING when
// the records are not in order, NAV_TABLE_OUTSIDE for a query outside the
// segment's useable span, else NAV_TABLE_OK.
template <typename Segment>
int segment_times(const Segment &s, const double days[], const double seconds[], long m,
                  std::vector<double> &t, std::vector<double> &x)
{
    t = table_times(s.days, s.seconds);
    if (!increasing(t)) {
        return NAV_TABLE_NOT_INCREASING;
    }
    const Span span = useable_span(s.metadata, Epoch{s.days.front(), s.seconds.front()},
                                   Epoch{s.days.back(), s.seconds.back()});
    const double day0 = s.days[0];
    return query_times(s.days, days, seconds, m,
                       seconds_from(day0, span.first.day, span.first.seconds),
                       seconds_from(day0, span.last.day, span.last.seconds), x);
}

}  // namespace

extern "C" {

int geonav_oem_interpolate(const geonav_oem *oem, int segment, const double days[],
                           const double seconds[], long m, double pos[][3], double vel[][3])
{
    if (oem == nullptr || segment < 0 || segment >= static_cast<int>(oem->segments.size())) {
        return GEONAV_ANCILLARY_NO_SUCH_TABLE;
    }
    const OemSegment &s = oem->segments[static_cast<std::size_t>(segment)];
    if (m <= 0) {
        return NAV_TABLE_OK;
    }
    const char *method_text = s.metadata.find("INTERPOLATION");
    const std::string_view method = method_text != nullptr ? method_text : "HERMITE";
    const char *degree_text = s.metadata.find("INTERPOLATION_DEGREE");
    int degree = method == "LAGRANGE" ? 7 : method == "LINEAR" ? 1 : 3;
    if (degree_text != nullptr) {
        parse_int(degree_text, degree);
    }
    int points = 0;
    if (method == "HERMITE") {
        points = std::max(2, (degree + 2) / 2);
    } else if (method == "LAGRANGE") {
        points = degree + 1;
    } else if (method == "LINEAR") {
        if (degree != 1) {
            return GEONAV_ANCILLARY_NO_METHOD;
        }
        points = 2;
    } else {
        return GEONAV_ANCILLARY_NO_METHOD;
    }
    if (points > kMaxPoints) {
        return GEONAV_ANCILLARY_NO_METHOD;
    }
    if (s.size() < points) {
        return NAV_TABLE_TOO_FEW_POINTS;
    }
    std::vector<double> t;
    std::vector<double> x;
    const int status = segment_times(s, days, seconds, m, t, x);
    if (status != NAV_TABLE_OK) {
        return status;
    }
    std::vector<double> p(3 * static_cast<std::size_t>(m));
    std::vector<double> v(vel != nullptr ? 3 * static_cast<std::size_t>(m) : 0);
    auto *p3 = reinterpret_cast<double(*)[3]>(p.data());
    auto *v3 = vel != nullptr ? reinterpret_cast<double(*)[3]>(v.data()) : nullptr;
    if (method == "HERMITE" && points == 2) {
        library_hermite(t, s.pos.data(), s.vel.data(), x, p3, v3);
    } else if (method == "HERMITE") {
        hermite(t, s.pos.data(), s.vel.data(), points, x, p3, v3);
    } else if (method == "LAGRANGE" && points == NAV_LAGRANGE_POINTS) {
        library_lagrange(t, s.pos.data(), x, p3, nullptr);
        if (v3 != nullptr) {
            library_lagrange(t, s.vel.data(), x, v3, nullptr);
        }
    } else if (method == "LAGRANGE") {
        lagrange(t, s.pos.data(), points, x, p3, nullptr);
        if (v3 != nullptr) {
            lagrange(t, s.vel.data(), points, x, v3, nullptr);
        }
    } else {
        linear(t, s.pos.data(), s.vel.data(), x, p3, v3);
    }
    copy_out(p, pos);
    copy_out(v, vel);
    return NAV_TABLE_OK;
}

int geonav_sp3_interpolate(const geonav_sp3 *sp3, int satellite, int degree, const double days[],
                           const double seconds[], long m, double pos[][3], double vel[][3])
{
    if (sp3 == nullptr || satellite < 0 || satellite >= static_cast<int>(sp3->satellites.size())) {
        return GEONAV_ANCILLARY_NO_SUCH_TABLE;
    }
    if (degree < 1 || degree + 1 > kMaxPoints) {
        return GEONAV_ANCILLARY_NO_METHOD;
    }
    if (m <= 0) {
        return NAV_TABLE_OK;
    }
    const Sp3Satellite &s = sp3->satellites[static_cast<std::size_t>(satellite)];
    const int points = degree + 1;
    if (static_cast<long>(sp3->days.size()) < points) {
        return NAV_TABLE_TOO_FEW_POINTS;
    }
    const std::vector<double> t = table_times(sp3->days, sp3->seconds);
    if (!increasing(t)) {
        return NAV_TABLE_NOT_INCREASING;
    }
    std::vector<double> x;
    const int status = query_times(sp3->days, days, seconds, m, t.front(), t.back(), x);
    if (status != NAV_TABLE_OK) {
        return status;
    }
    std::vector<double> p(3 * static_cast<std::size_t>(m));
    std::vector<double> v(vel != nullptr ? 3 * static_cast<std::size_t>(m) : 0);
    auto *p3 = reinterpret_cast<double(*)[3]>(p.data());
    auto *v3 = vel != nullptr ? reinterpret_cast<double(*)[3]>(v.data()) : nullptr;
    const bool file_velocities = !s.vel.empty();
    if (points == NAV_LAGRANGE_POINTS) {
        library_lagrange(t, s.pos.data(), x, p3, file_velocities ? nullptr : v3);
        if (file_velocities && v3 != nullptr) {
            library_lagrange(t, s.vel.data(), x, v3, nullptr);
        }
    } else {
        lagrange(t, s.pos.data(), points, x, p3, file_velocities ? nullptr : v3);
        if (file_velocities && v3 != nullptr) {
            lagrange(t, s.vel.data(), points, x, v3, nullptr);
        }
    }
    copy_out(p, pos);
    copy_out(v, vel);
    return NAV_TABLE_OK;
}

int geonav_aem_interpolate(const geonav_aem *aem, int segment, const double days[],
                           const double seconds[], long m, double q[][4])
{
    if (aem == nullptr || segment < 0 || segment >= static_cast<int>(aem->segments.size())) {
        return GEONAV_ANCILLARY_NO_SUCH_TABLE;
    }
    const AemSegment &s = aem->segments[static_cast<std::size_t>(segment)];
    const char *method = s.metadata.find("INTERPOLATION_METHOD");
    if (method != nullptr && std::string_view(method) != "LINEAR" &&
        std::string_view(method) != "SLERP") {
        return GEONAV_ANCILLARY_NO_METHOD;
    }
    if (m <= 0) {
        return NAV_TABLE_OK;
    }
    if (s.size() < 2) {
        return NAV_TABLE_TOO_FEW_POINTS;
    }
    std::vector<double> t;
    std::vector<double> x;
    const int status = segment_times(s, days, seconds, m, t, x);
    if (status != NAV_TABLE_OK) {
        return status;
    }
    // Beyond this cosine the two records are so close that the chord is the
    // arc to rounding, and the sine of the angle too small to divide by.
    constexpr double kChordCosine = 0.9995;
    std::vector<double> out(4 * static_cast<std::size_t>(m));
    for (long k = 0; k < m; ++k) {
        const int i = interval_of(t, x[static_cast<std::size_t>(k)]);
        const double f = (x[static_cast<std::size_t>(k)] - t[i]) / (t[i + 1] - t[i]);
        const double *q0 = &s.q[4 * static_cast<std::size_t>(i)];
        const double *q1 = q0 + 4;
        double dot = ((q0[0] * q1[0] + q0[1] * q1[1]) + q0[2] * q1[2]) + q0[3] * q1[3];
        const double sign = dot < 0.0 ? -1.0 : 1.0;
        dot = std::fabs(dot);
        double w0 = 1.0 - f;
        double w1 = f;
        if (dot < kChordCosine) {
            const double angle = std::acos(dot);
            const double sine = std::sin(angle);
            w0 = std::sin((1.0 - f) * angle) / sine;
            w1 = std::sin(f * angle) / sine;
        }
        double r[4];
        for (int c = 0; c < 4; ++c) {
            r[c] = w0 * q0[c] + w1 * sign * q1[c];
        }
        const double norm = std::sqrt(((r[0] * r[0] + r[1] * r[1]) + r[2] * r[2]) + r[3] * r[3]);
        for (int c = 0; c < 4; ++c) {
            out[4 * static_cast<std::size_t>(k) + c] = r[c] / norm;
        }
    }
    std::memcpy(&q[0][0], out.data(), out.size() * sizeof(double));
    return NAV_TABLE_OK;
}

}  // extern "C"
