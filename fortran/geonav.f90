! Explicit interfaces to the geonav library for Fortran programs.
!
! USE geonav gives every routine of the library with plain arguments an
! interface bound to its C name, so that the compiler checks the kinds,
! ranks and intents of each call.  The module holds interfaces and the
! library's exported data only: it has no object code of its own, and a
! program links libgeonav alone.
!
! Names.  A name that a legacy program calls keeps its meaning under
! USE geonav:
!   - routines that take values (jd, julian, jdate, jddate, ymdhms2jul,
!     gha2000, nav_get_pos, ...) keep their C names, with VALUE arguments;
!     their by-reference twins keep their own names (jd_, julian_, jdate_,
!     jddate_, ymdhms2jul_, gha2000_);
!   - by-reference routines without such a counterpart drop the trailing
!     underscore, as a legacy CALL does (cdata, crossp, esdist, l_sun,
!     sunangs, ocorient);
!   - filenv is the bounded expansion between CHARACTER(LEN=*) variables
!     (last section below); a legacy CALL FILENV without USE geonav still
!     reaches the unbounded by-reference filenv_;
!   - matmpy is the column-order product (C = MATMUL(A, B)) that a legacy
!     CALL MATMPY reaches; the row-order product is matmpy_row_order;
!   - transpose and dmod would hide Fortran intrinsics and are offered as
!     geonav_transpose and geonav_dmod.
! The direction-cosine routines take GSL matrices and have no interface
! here.  The row-pointer matrices of euler, geonav_transpose, nav_gd_orient
! and nav_get_geonav are arrays of three C_PTR, each the C_LOC of one row
! of three REAL(C_FLOAT).
!
! Data: nutime, dpsi and eps are the library's nutation cache and gconst is
! its constants block (COMMON /gconst/ of legacy programs), shared storage,
! not copies.
module geonav
    use, intrinsic :: iso_c_binding, only: c_int, c_float, c_double, c_size_t, c_char, c_ptr, &
                                           c_funptr, c_long
    implicit none
    private :: c_int, c_float, c_double, c_size_t, c_char, c_ptr, c_funptr, c_long

    ! The constants block that cdata fills, in the order of COMMON /gconst/.
    type, bind(C) :: geonav_gconst
        real(c_double) :: pi
        real(c_double) :: deg_per_rad
        real(c_double) :: eq_radius
        real(c_double) :: mean_radius
        real(c_double) :: flattening
        real(c_double) :: axis_ratio_sq
        real(c_double) :: rotation_rate
    end type geonav_gconst

    type(geonav_gconst), bind(C, name="gconst_") :: gconst

    ! The nutation cache: the day key last computed (-9999 before the first
    ! refill), the nutation in longitude and the true obliquity, degrees.
    integer(c_int), bind(C, name="nutime") :: nutime
    real(c_double), bind(C, name="dpsi") :: dpsi
    real(c_double), bind(C, name="eps") :: eps

    interface

        ! ---------------------------------------------------------------
        ! Earth model, spacecraft state, attitude and geolocation
        ! ---------------------------------------------------------------

        subroutine cdata() bind(C, name="cdata_")
        end subroutine cdata

        subroutine nav_get_pos(pos, lat, lon, alt) bind(C, name="nav_get_pos")
            import :: c_float
            real(c_float), intent(out) :: pos(3)
            real(c_float), value :: lat, lon, alt
        end subroutine nav_get_pos

        ! Earth-fixed position, km, to geodetic longitude and latitude,
        ! degrees, and height, km: the inverse of nav_get_pos, in double.
        subroutine nav_ecef_to_geodetic(pos, lon, lat, height) &
            bind(C, name="nav_ecef_to_geodetic")
            import :: c_double
            real(c_double), intent(in) :: pos(3)
            real(c_double), intent(out) :: lon, lat, height
        end subroutine nav_ecef_to_geodetic

        subroutine nav_get_vel(vel, lat, dlat, lon, dlon) bind(C, name="nav_get_vel")
            import :: c_float
            real(c_float), intent(out) :: vel(3)
            real(c_float), value :: lat, dlat, lon, dlon
        end subroutine nav_get_vel

        ! mat and mat_t: three row pointers each; the rows of mat_t are written.
        subroutine geonav_transpose(mat, mat_t) bind(C, name="transpose")
            import :: c_ptr
            type(c_ptr), intent(in) :: mat(3), mat_t(3)
        end subroutine geonav_transpose

        ! mat: three row pointers; the rows are written.
        subroutine euler(angles, mat) bind(C, name="euler")
            import :: c_float, c_ptr
            real(c_float), intent(in) :: angles(3)
            type(c_ptr), intent(in) :: mat(3)
        end subroutine euler

        ! orient_mat: three row pointers; the rows are written.
        subroutine nav_gd_orient(pos, vel, angles, orient_mat, coef) bind(C, name="nav_gd_orient")
            import :: c_float, c_ptr
            real(c_float), intent(in) :: pos(3), vel(3), angles(3)
            type(c_ptr), intent(in) :: orient_mat(3)
            real(c_float), intent(out) :: coef(10)
        end subroutine nav_gd_orient

        ! orient_mat: three row pointers, read only.
        subroutine nav_get_geonav(sun, pos, view, coef, orient_mat, lon, lat, solar_zenith, &
                                  solar_azimuth, sensor_zenith, sensor_azimuth) &
                bind(C, name="nav_get_geonav")
            import :: c_float, c_ptr
            real(c_float), intent(in) :: sun(3), pos(3), view(3), coef(10)
            type(c_ptr), intent(in) :: orient_mat(3)
            real(c_float), intent(out) :: lon, lat, solar_zenith, solar_azimuth
            real(c_float), intent(out) :: sensor_zenith, sensor_azimuth
        end subroutine nav_get_geonav

        subroutine get_zenaz(pos, lon, lat, zenith, azimuth) bind(C, name="get_zenaz")
            import :: c_float
            real(c_float), intent(in) :: pos(3)
            real(c_float), value :: lon, lat
            real(c_float), intent(out) :: zenith, azimuth
        end subroutine get_zenaz

        subroutine compute_alpha(lon, lat, zenith, azimuth, reference, n, alpha) &
                bind(C, name="compute_alpha")
            import :: c_float, c_double, c_int
            real(c_float), intent(in) :: lon(*), lat(*), zenith(*), azimuth(*)
            real(c_double), intent(in) :: reference(3)
            integer(c_int), value :: n
            real(c_float), intent(out) :: alpha(*)
        end subroutine compute_alpha

        ! ---------------------------------------------------------------
        ! Calendar and Julian day conversions
        ! ---------------------------------------------------------------

        integer(c_int) function jd(year, month, day) bind(C, name="jd")
            import :: c_int
            integer(c_int), value :: year, month, day
        end function jd

        real(c_double) function julian(date_time) bind(C, name="julian")
            import :: c_double
            real(c_double), intent(in) :: date_time(2)
        end function julian

        subroutine jdate(jday, year, doy) bind(C, name="jdate")
            import :: c_int
            integer(c_int), value :: jday
            integer(c_int), intent(out) :: year, doy
        end subroutine jdate

        subroutine jddate(jday, year, month, day) bind(C, name="jddate")
            import :: c_int
            integer(c_int), value :: jday
            integer(c_int), intent(out) :: year, month, day
        end subroutine jddate

        subroutine ymdhms2jul(year, month, day, hour, minute, sec, dn) bind(C, name="ymdhms2jul")
            import :: c_int, c_double
            integer(c_int), value :: year, month, day, hour, minute
            real(c_double), value :: sec
            real(c_double), intent(out) :: dn
        end subroutine ymdhms2jul

        integer(c_int) function jd_(year, month, day) bind(C, name="jd_")
            import :: c_int
            integer(c_int), intent(in) :: year, month, day
        end function jd_

        subroutine julian_(date_time, julian_date) bind(C, name="julian_")
            import :: c_double
            real(c_double), intent(in) :: date_time(2)
            real(c_double), intent(out) :: julian_date
        end subroutine julian_

        subroutine jdate_(jday, year, doy) bind(C, name="jdate_")
            import :: c_int
            integer(c_int), intent(in) :: jday
            integer(c_int), intent(out) :: year, doy
        end subroutine jdate_

        subroutine jddate_(jday, year, month, day) bind(C, name="jddate_")
            import :: c_int
            integer(c_int), intent(in) :: jday
            integer(c_int), intent(out) :: year, month, day
        end subroutine jddate_

        subroutine ymdhms2jul_(year, month, day, hour, minute, sec, dn) bind(C, name="ymdhms2jul_")
            import :: c_int, c_double
            integer(c_int), intent(in) :: year, month, day, hour, minute
            real(c_double), intent(in) :: sec
            real(c_double), intent(out) :: dn
        end subroutine ymdhms2jul_

        ! ---------------------------------------------------------------
        ! Solar ephemeris (these use the nutation cache)
        ! ---------------------------------------------------------------

        subroutine ephparms(t, sun_longitude, sun_anomaly, moon_longitude, node_longitude) &
                bind(C, name="ephparms")
            import :: c_double
            real(c_double), value :: t
            real(c_double), intent(out) :: sun_longitude, sun_anomaly, moon_longitude
            real(c_double), intent(out) :: node_longitude
        end subroutine ephparms

        subroutine nutate(t, sun_longitude, sun_anomaly, moon_longitude, node_longitude, &
                          nutation_longitude, obliquity) bind(C, name="nutate")
            import :: c_double
            real(c_double), value :: t, sun_longitude, sun_anomaly, moon_longitude
            real(c_double), value :: node_longitude
            real(c_double), intent(out) :: nutation_longitude, obliquity
        end subroutine nutate

        subroutine sun2000(year, day, sec, sun, distance) bind(C, name="sun2000")
            import :: c_int, c_double, c_float
            integer(c_int), value :: year, day
            real(c_double), value :: sec
            real(c_float), intent(out) :: sun(3), distance
        end subroutine sun2000

        real(c_double) function esdist(year, day, msec) bind(C, name="esdist_")
            import :: c_int, c_double
            integer(c_int), intent(in) :: year, day, msec
        end function esdist

        subroutine gha2000(year, day, gha) bind(C, name="gha2000")
            import :: c_int, c_double
            integer(c_int), value :: year
            real(c_double), value :: day
            real(c_double), intent(out) :: gha
        end subroutine gha2000

        subroutine gha2000_(year, day, gha) bind(C, name="gha2000_")
            import :: c_int, c_double
            integer(c_int), intent(in) :: year
            real(c_double), intent(in) :: day
            real(c_double), intent(out) :: gha
        end subroutine gha2000_

        subroutine l_sun(year, day, sec, sun, distance) bind(C, name="l_sun_")
            import :: c_int, c_double, c_float
            integer(c_int), intent(in) :: year, day
            real(c_double), intent(in) :: sec
            real(c_float), intent(out) :: sun(3), distance
        end subroutine l_sun

        subroutine sunangs(year, day, hours, lon, lat, zenith, azimuth) bind(C, name="sunangs_")
            import :: c_int, c_float
            integer(c_int), intent(in) :: year, day
            real(c_float), intent(in) :: hours, lon, lat
            real(c_float), intent(out) :: zenith, azimuth
        end subroutine sunangs

        ! ---------------------------------------------------------------
        ! Flat-matrix orientation
        ! ---------------------------------------------------------------

        ! The transpose is the same in either storage order.
        subroutine transpose3d(mat, mat_t) bind(C, name="transpose3d")
            import :: c_float
            real(c_float), intent(in) :: mat(3, 3)
            real(c_float), intent(out) :: mat_t(3, 3)
        end subroutine transpose3d

        ! vc = va x vb; returns 0.
        integer(c_int) function crossp(va, vb, vc) bind(C, name="crossp_")
            import :: c_int, c_float
            real(c_float), intent(in) :: va(3), vb(3)
            real(c_float), intent(out) :: vc(3)
        end function crossp

        ! m3 = MATMUL(m1, m2); m3 may be the same array as m1 or m2.
        subroutine matmpy(m1, m2, m3) bind(C, name="matmpy_")
            import :: c_float
            real(c_float), intent(in) :: m1(3, 3), m2(3, 3)
            real(c_float), intent(inout) :: m3(3, 3)
        end subroutine matmpy

        ! Row-order product of nine-element arrays: element (i, j) at
        ! 3i + j + 1.  m3 must not overlap an input.
        subroutine matmpy_row_order(m1, m2, m3) bind(C, name="matmpy")
            import :: c_float
            real(c_float), intent(in) :: m1(9), m2(9)
            real(c_float), intent(out) :: m3(9)
        end subroutine matmpy_row_order

        ! Attitude matrix in row order: element (i, j) at 3i + j + 1, so
        ! RESHAPE(mat, [3, 3]) is its transpose.
        subroutine oceuler(angles, mat) bind(C, name="oceuler")
            import :: c_float
            real(c_float), intent(in) :: angles(3)
            real(c_float), intent(out) :: mat(9)
        end subroutine oceuler

        ! orient_mat(i, j) is element (i, j) of the orientation matrix.
        subroutine ocorient(pos, vel, angles, orient_mat, coef) bind(C, name="ocorient_")
            import :: c_float
            real(c_float), intent(in) :: pos(3), vel(3), angles(3)
            real(c_float), intent(out) :: orient_mat(3, 3), coef(10)
        end subroutine ocorient

        ! ---------------------------------------------------------------
        ! Scalar and vector utilities
        ! ---------------------------------------------------------------

        real(c_double) function deg2rad(degrees) bind(C, name="deg2rad")
            import :: c_double
            real(c_double), value :: degrees
        end function deg2rad

        real(c_double) function rad2deg(radians) bind(C, name="rad2deg")
            import :: c_double
            real(c_double), value :: radians
        end function rad2deg

        ! Great-circle angle in radians.
        real(c_double) function angular_distance(lat1, lon1, lat2, lon2) &
                bind(C, name="angular_distance")
            import :: c_double
            real(c_double), value :: lat1, lon1, lat2, lon2
        end function angular_distance

        real(c_double) function square(v, n) bind(C, name="square")
            import :: c_double, c_size_t
            real(c_double), intent(in) :: v(*)
            integer(c_size_t), value :: n
        end function square

        real(c_double) function norm(v, n) bind(C, name="norm")
            import :: c_double, c_size_t
            real(c_double), intent(in) :: v(*)
            integer(c_size_t), value :: n
        end function norm

        real(c_double) function dot(a, b, n) bind(C, name="dot")
            import :: c_double, c_size_t
            real(c_double), intent(in) :: a(*), b(*)
            integer(c_size_t), value :: n
        end function dot

        real(c_double) function geonav_dmod(a, b) bind(C, name="dmod")
            import :: c_double
            real(c_double), value :: a, b
        end function geonav_dmod

    end interface

    ! -------------------------------------------------------------------
    ! Path expansion into the caller's character variables
    ! -------------------------------------------------------------------

    ! CALL filenv(input, output [, length]) expands the environment-variable
    ! reference of a path.  Both lengths are the variables' own, passed by
    ! the compiler (the arguments are CHARACTER(LEN=*)), so nothing is read
    ! or written past either: input is the path up to its first
    ! C_NULL_CHAR, or the whole variable less its trailing blanks; output
    ! gets the expansion padded with blanks, or all blanks when it does not
    ! fit (never a cut path).  length, when present, is the length of the
    ! whole expansion (more than LEN(output) when it did not fit), or -1
    ! when the expansion failed.  A legacy CALL FILENV without USE geonav
    ! still reaches the unbounded filenv_.
    interface
        subroutine filenv(input, output, length) bind(C, name="filenv_fortran")
            import :: c_char, c_int
            character(kind=c_char, len=*), intent(in) :: input
            character(kind=c_char, len=*), intent(out) :: output
            integer(c_int), intent(out), optional :: length
        end subroutine filenv
    end interface

    ! ---------------------------------------------------------------
    ! Caller-owned nutation cache; whole-line and many-point calls
    ! ---------------------------------------------------------------

    ! A nutation cache of the caller's own, as the C struct geonav_nutation.
    ! A variable of this type starts empty (the state geonav_nutation_init
    ! gives, and also that of all zero bytes); with one per thread the
    ! routines taking it need no lock.  The layout may change before 1.0.
    type, bind(C) :: geonav_nutation
        integer(c_int) :: day_key = -9999  ! day key of the cached values, once filled
        real(c_double) :: dpsi = 0.0_c_double  ! nutation in longitude, degrees
        real(c_double) :: eps = 0.0_c_double   ! true obliquity, degrees
        integer(c_int) :: filled = 0       ! 0 while empty, 1 after the first refill
    end type geonav_nutation

    interface

        subroutine geonav_nutation_init(cache) bind(C, name="geonav_nutation_init")
            import :: geonav_nutation
            type(geonav_nutation), intent(out) :: cache
        end subroutine geonav_nutation_init

        subroutine geonav_nutation_get(cache, day_key, dpsi, eps, empty) &
                bind(C, name="geonav_nutation_get")
            import :: geonav_nutation, c_int, c_double
            type(geonav_nutation), intent(in) :: cache
            integer(c_int), intent(out) :: day_key, empty
            real(c_double), intent(out) :: dpsi, eps
        end subroutine geonav_nutation_get

        subroutine sun2000_r(cache, year, day, sec, sun, distance) bind(C, name="sun2000_r")
            import :: geonav_nutation, c_int, c_double, c_float
            type(geonav_nutation), intent(inout) :: cache
            integer(c_int), value :: year, day
            real(c_double), value :: sec
            real(c_float), intent(out) :: sun(3), distance
        end subroutine sun2000_r

        subroutine gha2000_r(cache, year, day, gha) bind(C, name="gha2000_r")
            import :: geonav_nutation, c_int, c_double
            type(geonav_nutation), intent(inout) :: cache
            integer(c_int), value :: year
            real(c_double), value :: day
            real(c_double), intent(out) :: gha
        end subroutine gha2000_r

        subroutine l_sun_r(cache, year, day, sec, sun, distance) bind(C, name="l_sun_r")
            import :: geonav_nutation, c_int, c_double, c_float
            type(geonav_nutation), intent(inout) :: cache
            integer(c_int), value :: year, day
            real(c_double), value :: sec
            real(c_float), intent(out) :: sun(3), distance
        end subroutine l_sun_r

        subroutine sunangs_r(cache, year, day, hours, lon, lat, zenith, azimuth) &
                bind(C, name="sunangs_r")
            import :: geonav_nutation, c_int, c_float
            type(geonav_nutation), intent(inout) :: cache
            integer(c_int), value :: year, day
            real(c_float), value :: hours, lon, lat
            real(c_float), intent(out) :: zenith, azimuth
        end subroutine sunangs_r

        subroutine sunangs_points(cache, year, day, hours, lon, lat, n, zenith, azimuth) &
                bind(C, name="sunangs_points")
            import :: geonav_nutation, c_int, c_float
            type(geonav_nutation), intent(inout) :: cache
            integer(c_int), value :: year, day, n
            real(c_float), value :: hours
            real(c_float), intent(in) :: lon(*), lat(*)
            real(c_float), intent(out) :: zenith(*), azimuth(*)
        end subroutine sunangs_points

        ! view(:, k) is the view vector of sample k.
        subroutine nav_geolocate_line(sun, pos, vel, angles, view, n, lon, lat, solar_zenith, &
                                      solar_azimuth, sensor_zenith, sensor_azimuth) &
                bind(C, name="nav_geolocate_line")
            import :: c_int, c_float
            real(c_float), intent(in) :: sun(3), pos(3), vel(3), angles(3), view(3, *)
            integer(c_int), value :: n
            real(c_float), intent(out) :: lon(*), lat(*), solar_zenith(*), solar_azimuth(*)
            real(c_float), intent(out) :: sensor_zenith(*), sensor_azimuth(*)
        end subroutine nav_geolocate_line

        ! sun(:, i), pos(:, i), vel(:, i), angles(:, i): line i; view(:, k, i)
        ! and lon(k, i) and the other outputs: sample k of line i.
        subroutine nav_geolocate_granule(sun, pos, vel, angles, view, lines, samples, &
                                         lon, lat, solar_zenith, solar_azimuth, sensor_zenith, &
                                         sensor_azimuth) bind(C, name="nav_geolocate_granule")
            import :: c_int, c_float
            real(c_float), intent(in) :: sun(3, *), pos(3, *), vel(3, *), angles(3, *)
            real(c_float), intent(in) :: view(3, *)
            integer(c_int), value :: lines, samples
            real(c_float), intent(out) :: lon(*), lat(*), solar_zenith(*), solar_azimuth(*)
            real(c_float), intent(out) :: sensor_zenith(*), sensor_azimuth(*)
        end subroutine nav_geolocate_granule

        subroutine get_zenaz_points(pos, lon, lat, n, zenith, azimuth) &
                bind(C, name="get_zenaz_points")
            import :: c_int, c_float
            real(c_float), intent(in) :: pos(3), lon(*), lat(*)
            integer(c_int), value :: n
            real(c_float), intent(out) :: zenith(*), azimuth(*)
        end subroutine get_zenaz_points

        integer(c_int) function nav_view_meets_earth(coef, view) &
                bind(C, name="nav_view_meets_earth")
            import :: c_int, c_float
            real(c_float), intent(in) :: coef(10), view(3)
        end function nav_view_meets_earth

        integer(c_int) function nav_inside_earth(pos) bind(C, name="nav_inside_earth")
            import :: c_int, c_float
            real(c_float), intent(in) :: pos(3)
        end function nav_inside_earth

    end interface

    ! ---------------------------------------------------------------
    ! Orbit input: sidereal time, TEME to Earth-fixed, ephemeris tables,
    ! scan views
    ! ---------------------------------------------------------------

    ! What nav_interpolate_hermite and nav_interpolate_lagrange return.
    integer(c_int), parameter :: nav_table_ok = 0
    integer(c_int), parameter :: nav_table_outside = 1
    integer(c_int), parameter :: nav_table_not_increasing = 2
    integer(c_int), parameter :: nav_table_too_few_points = 3
    integer(c_int), parameter :: nav_lagrange_points = 8

    interface

        ! Mean sidereal time, degrees, at the UT1 Julian date ut1_a + ut1_b.
        real(c_double) function gmst1982(ut1_a, ut1_b) bind(C, name="gmst1982")
            import :: c_double
            real(c_double), value :: ut1_a, ut1_b
        end function gmst1982

        subroutine nav_teme_to_ecef(utc_a, utc_b, dut1, xp, yp, r_teme, v_teme, r_ecef, v_ecef) &
                bind(C, name="nav_teme_to_ecef")
            import :: c_double
            real(c_double), value :: utc_a, utc_b, dut1, xp, yp
            real(c_double), intent(in) :: r_teme(3), v_teme(3)
            real(c_double), intent(out) :: r_ecef(3), v_ecef(3)
        end subroutine nav_teme_to_ecef

        ! table_pos(:, i), table_vel(:, i): point i; pos(:, k), vel(:, k): time k.
        ! On an error code nothing is written.
        integer(c_int) function nav_interpolate_hermite(table_t, table_pos, table_vel, n, t, m, &
                                                        pos, vel) &
                bind(C, name="nav_interpolate_hermite")
            import :: c_int, c_double
            real(c_double), intent(in) :: table_t(*), table_pos(3, *), table_vel(3, *), t(*)
            integer(c_int), value :: n, m
            real(c_double), intent(inout) :: pos(3, *), vel(3, *)
        end function nav_interpolate_hermite

        integer(c_int) function nav_interpolate_lagrange(table_t, table_pos, n, t, m, pos, vel) &
                bind(C, name="nav_interpolate_lagrange")
            import :: c_int, c_double
            real(c_double), intent(in) :: table_t(*), table_pos(3, *), t(*)
            integer(c_int), value :: n, m
            real(c_double), intent(inout) :: pos(3, *), vel(3, *)
        end function nav_interpolate_lagrange

        ! view(:, k) is the view vector of sample k.
        subroutine nav_cross_track_views(scan_angle, n, along_track, view) &
                bind(C, name="nav_cross_track_views")
            import :: c_int, c_float
            real(c_float), intent(in) :: scan_angle(*)
            integer(c_int), value :: n
            real(c_float), value :: along_track
            real(c_float), intent(out) :: view(3, *)
        end subroutine nav_cross_track_views

    end interface

    ! ---------------------------------------------------------------
    ! Terrain-corrected geolocation
    ! ---------------------------------------------------------------

    ! Value types of a grid, terrain statuses of a sample and error codes,
    ! as in geonav.h.
    integer(c_int), parameter :: GEONAV_GRID_FLOAT32 = 0, GEONAV_GRID_INT16 = 1
    integer(c_int), parameter :: GEONAV_TERRAIN_GROUND = 0, GEONAV_TERRAIN_NO_DATA = 1, &
                                 GEONAV_TERRAIN_OCCLUDED = 2, GEONAV_TERRAIN_LIMITS = 3, &
                                 GEONAV_TERRAIN_MISS = 4
    integer(c_int), parameter :: GEONAV_TERRAIN_EGRID = -1, GEONAV_TERRAIN_ESTEP = -2, &
                                 GEONAV_TERRAIN_EDEM = -3

    ! A regular longitude/latitude grid, as the C struct geonav_grid: values
    ! is the C_LOC of the caller's REAL(C_FLOAT) or INTEGER(C_INT16_T) array
    ! of width x height values, row by row (the first index along a row).
    type, bind(C) :: geonav_grid
        real(c_double) :: transform(6)
        integer(c_int) :: width, height, type
        type(c_ptr) :: values
        real(c_double) :: scale, offset
        integer(c_int) :: has_nodata
        real(c_double) :: nodata
    end type geonav_grid

    ! A prepared height source, as the C struct geonav_dem: filled by
    ! nav_dem_init or nav_dem_init_function and not changed afterwards.
    type, bind(C) :: geonav_dem
        type(c_ptr) :: heights, geoid
        type(c_funptr) :: height_fn
        type(c_ptr) :: context
        real(c_double) :: step, min_height, max_height
        integer(c_int) :: tile, tiles_x, tiles_y
        type(c_ptr) :: tile_bounds
        integer(c_int) :: complete, prepared
    end type geonav_dem

    interface

        integer(c_int) function nav_grid_check(grid) bind(C, name="nav_grid_check")
            import :: c_int, geonav_grid
            type(geonav_grid), intent(in) :: grid
        end function nav_grid_check

        integer(c_int) function nav_grid_value(grid, lon, lat, value) &
                bind(C, name="nav_grid_value")
            import :: c_int, c_double, geonav_grid
            type(geonav_grid), intent(in) :: grid
            real(c_double), value :: lon, lat
            real(c_double), intent(out) :: value
        end function nav_grid_value

        integer(c_size_t) function nav_dem_tile_count(heights, tile) &
                bind(C, name="nav_dem_tile_count")
            import :: c_int, c_size_t, geonav_grid
            type(geonav_grid), intent(in) :: heights
            integer(c_int), value :: tile
        end function nav_dem_tile_count

        ! heights and geoid: C_LOC of TARGET grids (geoid C_NULL_PTR for
        ! none); tile_bounds: C_LOC of 2 * nav_dem_tile_count REAL(C_FLOAT),
        ! or C_NULL_PTR with tile 0.  The grids and bounds must stay alive
        ! and in place while dem is used.
        integer(c_int) function nav_dem_init(dem, heights, geoid, tile, tile_bounds) &
                bind(C, name="nav_dem_init")
            import :: c_int, c_ptr, geonav_dem
            type(geonav_dem), intent(out) :: dem
            type(c_ptr), value :: heights, geoid, tile_bounds
            integer(c_int), value :: tile
        end function nav_dem_init

        ! height_fn: C_FUNLOC of a BIND(C) function
        ! integer(c_int) function f(context, lon, lat, height) with context
        ! TYPE(C_PTR), VALUE; lon, lat REAL(C_DOUBLE), VALUE; height
        ! REAL(C_DOUBLE), INTENT(OUT).
        integer(c_int) function nav_dem_init_function(dem, height_fn, context, geoid, &
                                                      min_height, max_height, step) &
                bind(C, name="nav_dem_init_function")
            import :: c_int, c_ptr, c_funptr, c_double, geonav_dem
            type(geonav_dem), intent(out) :: dem
            type(c_funptr), value :: height_fn
            type(c_ptr), value :: context, geoid
            real(c_double), value :: min_height, max_height, step
        end function nav_dem_init_function

        integer(c_int) function nav_dem_height(dem, lon, lat, height) &
                bind(C, name="nav_dem_height")
            import :: c_int, c_double, geonav_dem
            type(geonav_dem), intent(in) :: dem
            real(c_double), value :: lon, lat
            real(c_double), intent(out) :: height
        end function nav_dem_height

        ! orient_mat: three C_PTR to the rows, as for nav_get_geonav.
        integer(c_int) function nav_terrain_geonav(dem, sun, pos, view, coef, orient_mat, lon, &
                                                   lat, height, solar_zenith, solar_azimuth, &
                                                   sensor_zenith, sensor_azimuth) &
                bind(C, name="nav_terrain_geonav")
            import :: c_int, c_float, c_ptr, geonav_dem
            type(geonav_dem), intent(in) :: dem
            real(c_float), intent(in) :: sun(3), pos(3), view(3), coef(10)
            type(c_ptr), intent(in) :: orient_mat(3)
            real(c_float), intent(out) :: lon, lat, height, solar_zenith, solar_azimuth
            real(c_float), intent(out) :: sensor_zenith, sensor_azimuth
        end function nav_terrain_geonav

        integer(c_int) function nav_terrain_line(dem, sun, pos, vel, angles, view, n, lon, lat, &
                                                 height, solar_zenith, solar_azimuth, &
                                                 sensor_zenith, sensor_azimuth, status) &
                bind(C, name="nav_terrain_line")
            import :: c_int, c_float, geonav_dem
            type(geonav_dem), intent(in) :: dem
            real(c_float), intent(in) :: sun(3), pos(3), vel(3), angles(3), view(3, *)
            integer(c_int), value :: n
            real(c_float), intent(out) :: lon(*), lat(*), height(*), solar_zenith(*)
            real(c_float), intent(out) :: solar_azimuth(*), sensor_zenith(*), sensor_azimuth(*)
            integer(c_int), intent(out) :: status(*)
        end function nav_terrain_line

    end interface

    ! ---------------------------------------------------------------
    ! Time scales, Earth orientation, inertial frames, attitude
    ! quaternions and yaw steering
    ! ---------------------------------------------------------------
    ! C's row-major 3x3 matrices arrive transposed: m(j, i) of a Fortran
    ! real(c_double) :: m(3, 3) is the C element [i][j], so m(:, i) is row i.
    ! States are r(3, n), v(3, n); quaternions q(4, n).  The optional
    ! arguments (eop, v, alignment, rot) are passed as NULL when absent.

    ! nav_time_scale
    integer(c_int), parameter :: nav_time_utc = 0, nav_time_tai = 1, nav_time_tt = 2
    integer(c_int), parameter :: nav_time_gps = 3, nav_time_ut1 = 4
    ! nav_time_status
    integer(c_int), parameter :: nav_time_ok = 0, nav_time_stale = 1
    integer(c_int), parameter :: nav_time_before_utc = -1, nav_time_bad_date = -2
    integer(c_int), parameter :: nav_time_bad_scale = -3
    ! nav_eop_method
    integer(c_int), parameter :: nav_eop_linear = 0, nav_eop_lagrange = 1
    integer(c_int), parameter :: nav_eop_lagrange_points = 4, nav_eop_bad_method = 4
    ! nav_frame
    integer(c_int), parameter :: nav_frame_gcrs = 0, nav_frame_j2000 = 1, nav_frame_mod = 2
    integer(c_int), parameter :: nav_frame_tod = 3, nav_frame_teme = 4
    ! Quaternion conventions and attitude references
    integer(c_int), parameter :: nav_quat_scalar_first = 0, nav_quat_scalar_last = 1
    integer(c_int), parameter :: nav_quat_frame_to_body = 0, nav_quat_body_to_frame = 1
    integer(c_int), parameter :: nav_attitude_itrs = 10, nav_attitude_orbit = 11
    ! nav_attitude_status
    integer(c_int), parameter :: nav_attitude_ok = 0, nav_attitude_outside = 1
    integer(c_int), parameter :: nav_attitude_not_increasing = 2
    integer(c_int), parameter :: nav_attitude_too_few_points = 3
    integer(c_int), parameter :: nav_attitude_not_unit = 4
    integer(c_int), parameter :: nav_attitude_bad_convention = 5
    integer(c_int), parameter :: nav_attitude_degenerate = 6

    ! geonav_eop: UT1 - UTC (s), x_p, y_p, dX, dY (arc seconds).
    type, bind(C) :: geonav_eop
        real(c_double) :: dut1 = 0.0d0, xp = 0.0d0, yp = 0.0d0, dx = 0.0d0, dy = 0.0d0
    end type geonav_eop

    ! geonav_frame_rotation: m(:, i) is row i of M, m_dot(:, i) of dM/dt.
    type, bind(C) :: geonav_frame_rotation
        real(c_double) :: m(3, 3), m_dot(3, 3)
    end type geonav_frame_rotation

    interface

        integer(c_int) function nav_time_convert(from, to, a, b, dut1, out_a, out_b) &
                bind(C, name="nav_time_convert")
            import :: c_int, c_double
            integer(c_int), value :: from, to
            real(c_double), value :: a, b, dut1
            real(c_double), intent(out) :: out_a, out_b
        end function nav_time_convert

        integer(c_int) function nav_tai_minus_utc(utc_a, utc_b, seconds) &
                bind(C, name="nav_tai_minus_utc")
            import :: c_int, c_double
            real(c_double), value :: utc_a, utc_b
            real(c_double), intent(out) :: seconds
        end function nav_tai_minus_utc

        ! On an error code nothing is written.
        integer(c_int) function nav_eop_interpolate(table_mjd, table, n, method, mjd_utc, m, out) &
                bind(C, name="nav_eop_interpolate")
            import :: c_int, c_double, geonav_eop
            real(c_double), intent(in) :: table_mjd(*), mjd_utc(*)
            type(geonav_eop), intent(in) :: table(*)
            integer(c_int), value :: n, method, m
            type(geonav_eop), intent(inout) :: out(*)
        end function nav_eop_interpolate

        integer(c_int) function nav_frame_rotation(frame, utc_a, utc_b, eop, rot) &
                bind(C, name="nav_frame_rotation")
            import :: c_int, c_double, geonav_eop, geonav_frame_rotation
            integer(c_int), value :: frame
            real(c_double), value :: utc_a, utc_b
            type(geonav_eop), intent(in), optional :: eop
            type(geonav_frame_rotation), intent(inout) :: rot
        end function nav_frame_rotation

        integer(c_int) function nav_frame_rotations(frame, utc_a, utc_b, eop, n, rot) &
                bind(C, name="nav_frame_rotations")
            import :: c_int, c_double, geonav_eop, geonav_frame_rotation
            integer(c_int), value :: frame, n
            real(c_double), intent(in) :: utc_a(*), utc_b(*)
            type(geonav_eop), intent(in), optional :: eop(*)
            type(geonav_frame_rotation), intent(inout) :: rot(*)
        end function nav_frame_rotations

        subroutine nav_frame_apply(rot, r, v, r_itrs, v_itrs) bind(C, name="nav_frame_apply")
            import :: c_double, geonav_frame_rotation
            type(geonav_frame_rotation), intent(in) :: rot
            real(c_double), intent(in) :: r(3)
            real(c_double), intent(in), optional :: v(3)
            real(c_double), intent(out) :: r_itrs(3)
            real(c_double), intent(out), optional :: v_itrs(3)
        end subroutine nav_frame_apply

        subroutine nav_frame_unapply(rot, r_itrs, v_itrs, r, v) bind(C, name="nav_frame_unapply")
            import :: c_double, geonav_frame_rotation
            type(geonav_frame_rotation), intent(in) :: rot
            real(c_double), intent(in) :: r_itrs(3)
            real(c_double), intent(in), optional :: v_itrs(3)
            real(c_double), intent(out) :: r(3)
            real(c_double), intent(out), optional :: v(3)
        end subroutine nav_frame_unapply

        integer(c_int) function nav_frame_to_itrs(frame, utc_a, utc_b, eop, n, r, v, r_itrs, &
                                                  v_itrs) bind(C, name="nav_frame_to_itrs")
            import :: c_int, c_double, geonav_eop
            integer(c_int), value :: frame, n
            real(c_double), intent(in) :: utc_a(*), utc_b(*), r(3, *)
            type(geonav_eop), intent(in), optional :: eop(*)
            real(c_double), intent(in), optional :: v(3, *)
            real(c_double), intent(inout) :: r_itrs(3, *)
            real(c_double), intent(inout), optional :: v_itrs(3, *)
        end function nav_frame_to_itrs

        integer(c_int) function nav_frame_from_itrs(frame, utc_a, utc_b, eop, n, r_itrs, v_itrs, &
                                                    r, v) bind(C, name="nav_frame_from_itrs")
            import :: c_int, c_double, geonav_eop
            integer(c_int), value :: frame, n
            real(c_double), intent(in) :: utc_a(*), utc_b(*), r_itrs(3, *)
            type(geonav_eop), intent(in), optional :: eop(*)
            real(c_double), intent(in), optional :: v_itrs(3, *)
            real(c_double), intent(inout) :: r(3, *)
            real(c_double), intent(inout), optional :: v(3, *)
        end function nav_frame_from_itrs

        ! body(:, i) is row i of B (body axis i in reference components).
        integer(c_int) function nav_quaternion_matrix(q, layout, direction, body) &
                bind(C, name="nav_quaternion_matrix")
            import :: c_int, c_double
            real(c_double), intent(in) :: q(4)
            integer(c_int), value :: layout, direction
            real(c_double), intent(inout) :: body(3, 3)
        end function nav_quaternion_matrix

        ! orient_mat: three C_PTR to the rows, as for nav_gd_orient;
        ! alignment(:, i) is row i of S.
        integer(c_int) function nav_quaternion_orient(q, layout, direction, reference, rot, &
                                                      alignment, pos, vel, orient_mat, coef) &
                bind(C, name="nav_quaternion_orient")
            import :: c_int, c_float, c_double, c_ptr, geonav_frame_rotation
            real(c_double), intent(in) :: q(4)
            integer(c_int), value :: layout, direction, reference
            type(geonav_frame_rotation), intent(in), optional :: rot
            real(c_double), intent(in), optional :: alignment(3, 3)
            real(c_float), intent(in) :: pos(3), vel(3)
            type(c_ptr), intent(in) :: orient_mat(3)
            real(c_float), intent(inout) :: coef(10)
        end function nav_quaternion_orient

        ! table_q(:, i): quaternion i; q(:, k): time k.
        integer(c_int) function nav_attitude_slerp(table_t, table_q, n, t, m, q) &
                bind(C, name="nav_attitude_slerp")
            import :: c_int, c_double
            real(c_double), intent(in) :: table_t(*), table_q(4, *), t(*)
            integer(c_int), value :: n, m
            real(c_double), intent(inout) :: q(4, *)
        end function nav_attitude_slerp

        real(c_double) function nav_yaw_steering(pos, vel) bind(C, name="nav_yaw_steering")
            import :: c_float, c_double
            real(c_float), intent(in) :: pos(3), vel(3)
        end function nav_yaw_steering

    end interface

    ! ---------------------------------------------------------------
    ! Ancillary files: CCSDS OEM and AEM (KVN), SP3-c and SP3-d.  A read
    ! gives a handle (TYPE(C_PTR), C_NULL_PTR when the file is refused, with
    ! the reason in a geonav_ancillary_error); the accessors give C_PTR to the
    ! handle's arrays, for C_F_POINTER with the shape the counts give (3 x n
    ! for positions).  Paths, keywords and identifiers are passed as
    ! TRIM(text) // C_NULL_CHAR; the text returned by the metadata accessors
    ! is a C_PTR to a NUL-terminated string.
    type, bind(C) :: geonav_ancillary_error
        integer(c_long) :: line
        character(kind=c_char) :: field(64)
        character(kind=c_char) :: message(1024)
    end type geonav_ancillary_error

    interface

        type(c_ptr) function geonav_oem_read(path, error) bind(C, name="geonav_oem_read")
            import :: c_ptr, c_char, geonav_ancillary_error
            character(kind=c_char), intent(in) :: path(*)
            type(geonav_ancillary_error), intent(out) :: error
        end function geonav_oem_read

        subroutine geonav_oem_free(oem) bind(C, name="geonav_oem_free")
            import :: c_ptr
            type(c_ptr), value :: oem
        end subroutine geonav_oem_free

        type(c_ptr) function geonav_oem_header(oem, keyword) bind(C, name="geonav_oem_header")
            import :: c_ptr, c_char
            type(c_ptr), value :: oem
            character(kind=c_char), intent(in) :: keyword(*)
        end function geonav_oem_header

        integer(c_int) function geonav_oem_segment_count(oem) &
                bind(C, name="geonav_oem_segment_count")
            import :: c_int, c_ptr
            type(c_ptr), value :: oem
        end function geonav_oem_segment_count

        type(c_ptr) function geonav_oem_metadata(oem, segment, keyword) &
                bind(C, name="geonav_oem_metadata")
            import :: c_ptr, c_int, c_char
            type(c_ptr), value :: oem
            integer(c_int), value :: segment
            character(kind=c_char), intent(in) :: keyword(*)
        end function geonav_oem_metadata

        integer(c_long) function geonav_oem_record_count(oem, segment) &
                bind(C, name="geonav_oem_record_count")
            import :: c_long, c_ptr, c_int
            type(c_ptr), value :: oem
            integer(c_int), value :: segment
        end function geonav_oem_record_count

        type(c_ptr) function geonav_oem_epoch_days(oem, segment) &
                bind(C, name="geonav_oem_epoch_days")
            import :: c_ptr, c_int
            type(c_ptr), value :: oem
            integer(c_int), value :: segment
        end function geonav_oem_epoch_days

        type(c_ptr) function geonav_oem_epoch_seconds(oem, segment) &
                bind(C, name="geonav_oem_epoch_seconds")
            import :: c_ptr, c_int
            type(c_ptr), value :: oem
            integer(c_int), value :: segment
        end function geonav_oem_epoch_seconds

        type(c_ptr) function geonav_oem_positions(oem, segment) &
                bind(C, name="geonav_oem_positions")
            import :: c_ptr, c_int
            type(c_ptr), value :: oem
            integer(c_int), value :: segment
        end function geonav_oem_positions

        type(c_ptr) function geonav_oem_velocities(oem, segment) &
                bind(C, name="geonav_oem_velocities")
            import :: c_ptr, c_int
            type(c_ptr), value :: oem
            integer(c_int), value :: segment
        end function geonav_oem_velocities

        integer(c_int) function geonav_oem_write(oem, path, error) bind(C, name="geonav_oem_write")
            import :: c_int, c_ptr, c_char, geonav_ancillary_error
            type(c_ptr), value :: oem
            character(kind=c_char), intent(in) :: path(*)
            type(geonav_ancillary_error), intent(out) :: error
        end function geonav_oem_write

        ! days, seconds: m times; pos, vel: 3 x m.  vel may not be omitted.
        integer(c_int) function geonav_oem_interpolate(oem, segment, days, seconds, m, pos, vel) &
                bind(C, name="geonav_oem_interpolate")
            import :: c_int, c_long, c_ptr, c_double
            type(c_ptr), value :: oem
            integer(c_int), value :: segment
            real(c_double), intent(in) :: days(*), seconds(*)
            integer(c_long), value :: m
            real(c_double), intent(inout) :: pos(3, *), vel(3, *)
        end function geonav_oem_interpolate

        type(c_ptr) function geonav_aem_read(path, error) bind(C, name="geonav_aem_read")
            import :: c_ptr, c_char, geonav_ancillary_error
            character(kind=c_char), intent(in) :: path(*)
            type(geonav_ancillary_error), intent(out) :: error
        end function geonav_aem_read

        subroutine geonav_aem_free(aem) bind(C, name="geonav_aem_free")
            import :: c_ptr
            type(c_ptr), value :: aem
        end subroutine geonav_aem_free

        type(c_ptr) function geonav_aem_metadata(aem, segment, keyword) &
                bind(C, name="geonav_aem_metadata")
            import :: c_ptr, c_int, c_char
            type(c_ptr), value :: aem
            integer(c_int), value :: segment
            character(kind=c_char), intent(in) :: keyword(*)
        end function geonav_aem_metadata

        integer(c_long) function geonav_aem_record_count(aem, segment) &
                bind(C, name="geonav_aem_record_count")
            import :: c_long, c_ptr, c_int
            type(c_ptr), value :: aem
            integer(c_int), value :: segment
        end function geonav_aem_record_count

        type(c_ptr) function geonav_aem_quaternions(aem, segment) &
                bind(C, name="geonav_aem_quaternions")
            import :: c_ptr, c_int
            type(c_ptr), value :: aem
            integer(c_int), value :: segment
        end function geonav_aem_quaternions

        integer(c_int) function geonav_aem_interpolate(aem, segment, days, seconds, m, q) &
                bind(C, name="geonav_aem_interpolate")
            import :: c_int, c_long, c_ptr, c_double
            type(c_ptr), value :: aem
            integer(c_int), value :: segment
            real(c_double), intent(in) :: days(*), seconds(*)
            integer(c_long), value :: m
            real(c_double), intent(inout) :: q(4, *)
        end function geonav_aem_interpolate

        type(c_ptr) function geonav_sp3_read(path, error) bind(C, name="geonav_sp3_read")
            import :: c_ptr, c_char, geonav_ancillary_error
            character(kind=c_char), intent(in) :: path(*)
            type(geonav_ancillary_error), intent(out) :: error
        end function geonav_sp3_read

        subroutine geonav_sp3_free(sp3) bind(C, name="geonav_sp3_free")
            import :: c_ptr
            type(c_ptr), value :: sp3
        end subroutine geonav_sp3_free

        integer(c_int) function geonav_sp3_satellite_index(sp3, id) &
                bind(C, name="geonav_sp3_satellite_index")
            import :: c_int, c_ptr, c_char
            type(c_ptr), value :: sp3
            character(kind=c_char), intent(in) :: id(*)
        end function geonav_sp3_satellite_index

        integer(c_long) function geonav_sp3_epoch_count(sp3) bind(C, name="geonav_sp3_epoch_count")
            import :: c_long, c_ptr
            type(c_ptr), value :: sp3
        end function geonav_sp3_epoch_count

        type(c_ptr) function geonav_sp3_positions(sp3, k) bind(C, name="geonav_sp3_positions")
            import :: c_ptr, c_int
            type(c_ptr), value :: sp3
            integer(c_int), value :: k
        end function geonav_sp3_positions

        integer(c_int) function geonav_sp3_interpolate(sp3, satellite, degree, days, seconds, m, &
                                                       pos, vel) &
                bind(C, name="geonav_sp3_interpolate")
            import :: c_int, c_long, c_ptr, c_double
            type(c_ptr), value :: sp3
            integer(c_int), value :: satellite, degree
            real(c_double), intent(in) :: days(*), seconds(*)
            integer(c_long), value :: m
            real(c_double), intent(inout) :: pos(3, *), vel(3, *)
        end function geonav_sp3_interpolate

    end interface

    ! ---------------------------------------------------------------
    ! Swath model and inverse geolocation
    ! ---------------------------------------------------------------

    ! Inverse statuses and swath errors, as in geonav.h.
    integer(c_int), parameter :: GEONAV_INVERSE_FOUND = 0, GEONAV_INVERSE_OUTSIDE_LINES = 1, &
                                 GEONAV_INVERSE_OUTSIDE_SCAN = 2, GEONAV_INVERSE_HIDDEN = 3, &
                                 GEONAV_INVERSE_NO_CONVERGENCE = 4
    integer(c_int), parameter :: GEONAV_SWATH_ELINES = -1, GEONAV_SWATH_ETABLE = -2, &
                                 GEONAV_SWATH_ESCAN = -3, GEONAV_SWATH_EPREPARED = -4

    ! A granule, as the C struct geonav_swath: each pointer is the C_LOC of
    ! the caller's TARGET array (line_t(lines), table_t(table_n),
    ! table_pos(3, table_n), table_vel(3, table_n), angles(3, lines) or
    ! C_NULL_PTR, view(3, samples) or C_NULL_PTR, scan_angle(samples));
    ! prepared is set by nav_swath_prepare.
    type, bind(C) :: geonav_swath
        integer(c_int) :: lines
        type(c_ptr) :: line_t
        integer(c_int) :: table_n
        type(c_ptr) :: table_t, table_pos, table_vel, angles
        integer(c_int) :: samples
        type(c_ptr) :: view, scan_angle
        real(c_float) :: along_track
        type(c_ptr) :: prepared
    end type geonav_swath

    interface

        integer(c_int) function nav_swath_check(swath) bind(C, name="nav_swath_check")
            import :: c_int, geonav_swath
            type(geonav_swath), intent(in) :: swath
        end function nav_swath_check

        integer(c_size_t) function nav_swath_workspace(swath) bind(C, name="nav_swath_workspace")
            import :: c_size_t, geonav_swath
            type(geonav_swath), intent(in) :: swath
        end function nav_swath_workspace

        ! workspace: nav_swath_workspace(swath) REAL(C_DOUBLE), TARGET, kept
        ! alive and in place while swath is used.
        integer(c_int) function nav_swath_prepare(swath, workspace) bind(C, name="nav_swath_prepare")
            import :: c_int, c_double, geonav_swath
            type(geonav_swath), intent(inout) :: swath
            real(c_double), intent(out) :: workspace(*)
        end function nav_swath_prepare

        ! height: metres, one per point (pass an array of zeros for none).
        integer(c_int) function nav_swath_locate(swath, line, sample, height, n, lon, lat) &
                bind(C, name="nav_swath_locate")
            import :: c_int, c_double, geonav_swath
            type(geonav_swath), intent(in) :: swath
            real(c_double), intent(in) :: line(*), sample(*), height(*)
            integer(c_int), value :: n
            real(c_double), intent(out) :: lon(*), lat(*)
        end function nav_swath_locate

        ! Lines and samples count from 0, as in C.
        integer(c_int) function nav_swath_inverse(swath, lon, lat, height, n, line, sample, &
                                                  status) bind(C, name="nav_swath_inverse")
            import :: c_int, c_double, geonav_swath
            type(geonav_swath), intent(in) :: swath
            real(c_double), intent(in) :: lon(*), lat(*), height(*)
            integer(c_int), value :: n
            real(c_double), intent(out) :: line(*), sample(*)
            integer(c_int), intent(out) :: status(*)
        end function nav_swath_inverse

        ! height: out, the DEM's heights used, metres.
        integer(c_int) function nav_swath_inverse_terrain(dem, swath, lon, lat, n, line, sample, &
                                                          height, status) &
                bind(C, name="nav_swath_inverse_terrain")
            import :: c_int, c_double, geonav_dem, geonav_swath
            type(geonav_dem), intent(in) :: dem
            type(geonav_swath), intent(in) :: swath
            real(c_double), intent(in) :: lon(*), lat(*)
            integer(c_int), value :: n
            real(c_double), intent(out) :: line(*), sample(*), height(*)
            integer(c_int), intent(out) :: status(*)
        end function nav_swath_inverse_terrain

    end interface

    ! ---------------------------------------------------------------
    ! Two-line element sets and SGP4/SDP4
    ! ---------------------------------------------------------------
    ! The lines are passed to nav_tle_parse NUL-terminated:
    ! nav_tle_parse(line1 // c_null_char, line2 // c_null_char, ...); blanks
    ! after column 69 (a CHARACTER(80) line) are allowed.  The record
    ! geonav_sgp4 has the C record's layout: its public fields, then the
    ! model's terms as one array, which callers leave alone.

    ! What nav_tle_parse returns, and the fields it names.
    integer(c_int), parameter :: nav_tle_ok = 0
    integer(c_int), parameter :: nav_tle_length = 1
    integer(c_int), parameter :: nav_tle_line_number = 2
    integer(c_int), parameter :: nav_tle_field = 3
    integer(c_int), parameter :: nav_tle_checksum = 4
    integer(c_int), parameter :: nav_tle_satellite_mismatch = 5
    integer(c_int), parameter :: nav_tle_field_none = 0, nav_tle_field_line = 1, &
        nav_tle_field_line_number = 2, nav_tle_field_satellite = 3, &
        nav_tle_field_classification = 4, nav_tle_field_designator = 5, &
        nav_tle_field_epoch_year = 6, nav_tle_field_epoch_day = 7, &
        nav_tle_field_mean_motion_dot = 8, nav_tle_field_mean_motion_ddot = 9, &
        nav_tle_field_bstar = 10, nav_tle_field_ephemeris_type = 11, &
        nav_tle_field_element_number = 12, nav_tle_field_inclination = 13, &
        nav_tle_field_raan = 14, nav_tle_field_eccentricity = 15, &
        nav_tle_field_argument_of_perigee = 16, nav_tle_field_mean_anomaly = 17, &
        nav_tle_field_mean_motion = 18, nav_tle_field_revolution = 19, &
        nav_tle_field_checksum = 20, nav_tle_field_separator = 21
    integer(c_int), parameter :: nav_tle_ignore_checksum = 1

    ! What nav_sgp4_init and the propagations return; gravity models; modes.
    integer(c_int), parameter :: nav_sgp4_ok = 0
    integer(c_int), parameter :: nav_sgp4_mean_elements = 1
    integer(c_int), parameter :: nav_sgp4_mean_motion = 2
    integer(c_int), parameter :: nav_sgp4_perturbed_elements = 3
    integer(c_int), parameter :: nav_sgp4_semi_latus_rectum = 4
    integer(c_int), parameter :: nav_sgp4_suborbital = 5
    integer(c_int), parameter :: nav_sgp4_decayed = 6
    integer(c_int), parameter :: nav_sgp4_time_not_finite = 7
    integer(c_int), parameter :: nav_sgp4_unknown_model = -1
    integer(c_int), parameter :: nav_sgp4_wgs72 = 0, nav_sgp4_wgs84 = 1, nav_sgp4_wgs72_old = 2
    integer(c_int), parameter :: nav_sgp4_improved = 0, nav_sgp4_afspc = 1
    integer, parameter :: nav_sgp4_record_doubles = 96

    type, bind(C) :: geonav_tle_fault
        integer(c_int) :: line, first_column, last_column, field
    end type geonav_tle_fault

    type, bind(C) :: geonav_tle
        character(kind=c_char) :: satellite(6)
        character(kind=c_char) :: classification
        character(kind=c_char) :: designator(9)
        integer(c_long) :: satellite_number
        integer(c_int) :: epoch_year
        real(c_double) :: epoch_day, epoch_jd, epoch_jd_frac
        real(c_double) :: mean_motion_dot, mean_motion_ddot, bstar
        integer(c_int) :: ephemeris_type, element_number
        real(c_double) :: inclination, raan, eccentricity, argument_of_perigee, mean_anomaly
        real(c_double) :: mean_motion
        integer(c_long) :: revolution_number
    end type geonav_tle

    type, bind(C) :: geonav_sgp4
        real(c_double) :: epoch_jd, epoch_jd_frac, mean_motion, semi_major_axis
        real(c_double) :: terms(nav_sgp4_record_doubles - 4)
        integer(c_int) :: satellite_number, deep_space, gravity, mode, isimp, irez
    end type geonav_sgp4

    interface

        ! tle is written only with nav_tle_ok; fault always.
        integer(c_int) function nav_tle_parse(line1, line2, options, tle, fault) &
                bind(C, name="nav_tle_parse")
            import :: c_int, c_char, geonav_tle, geonav_tle_fault
            character(kind=c_char), intent(in) :: line1(*), line2(*)
            integer(c_int), value :: options
            type(geonav_tle), intent(inout) :: tle
            type(geonav_tle_fault), intent(out) :: fault
        end function nav_tle_parse

        ! A NUL-terminated C string: c_f_pointer it, or compare by hand.
        type(c_ptr) function nav_tle_field_name(field) bind(C, name="nav_tle_field_name")
            import :: c_int, c_ptr
            integer(c_int), value :: field
        end function nav_tle_field_name

        ! Phrases for messages, as NUL-terminated C strings.
        type(c_ptr) function nav_tle_status_text(status) bind(C, name="nav_tle_status_text")
            import :: c_int, c_ptr
            integer(c_int), value :: status
        end function nav_tle_status_text

        type(c_ptr) function nav_sgp4_status_text(status) bind(C, name="nav_sgp4_status_text")
            import :: c_int, c_ptr
            integer(c_int), value :: status
        end function nav_sgp4_status_text

        ! sat is written only with nav_sgp4_ok.
        integer(c_int) function nav_sgp4_init(tle, gravity, mode, sat) &
                bind(C, name="nav_sgp4_init")
            import :: c_int, geonav_tle, geonav_sgp4
            type(geonav_tle), intent(in) :: tle
            integer(c_int), value :: gravity, mode
            type(geonav_sgp4), intent(inout) :: sat
        end function nav_sgp4_init

        ! TEME r (km) and v (km/s), written only with nav_sgp4_ok.
        integer(c_int) function nav_sgp4_propagate(sat, minutes, r, v) &
                bind(C, name="nav_sgp4_propagate")
            import :: c_int, c_double, geonav_sgp4
            type(geonav_sgp4), intent(in) :: sat
            real(c_double), value :: minutes
            real(c_double), intent(inout) :: r(3), v(3)
        end function nav_sgp4_propagate

        integer(c_int) function nav_sgp4_propagate_jd(sat, utc_a, utc_b, r, v) &
                bind(C, name="nav_sgp4_propagate_jd")
            import :: c_int, c_double, geonav_sgp4
            type(geonav_sgp4), intent(in) :: sat
            real(c_double), value :: utc_a, utc_b
            real(c_double), intent(inout) :: r(3), v(3)
        end function nav_sgp4_propagate_jd

        ! pos(:, i), vel(:, i): Earth-fixed state of time i; failed is the
        ! 0-based index of the first failing time (states before it are
        ! written), or -1.
        integer(c_int) function nav_sgp4_line_states(sat, utc_a, utc_b, n, dut1, xp, yp, pos, &
                                                     vel, failed) &
                bind(C, name="nav_sgp4_line_states")
            import :: c_int, c_double, geonav_sgp4
            type(geonav_sgp4), intent(in) :: sat
            real(c_double), intent(in) :: utc_a(*), utc_b(*)
            integer(c_int), value :: n
            real(c_double), value :: dut1, xp, yp
            real(c_double), intent(inout) :: pos(3, *), vel(3, *)
            integer(c_int), intent(out) :: failed
        end function nav_sgp4_line_states

        integer(c_int) function nav_sgp4_line_states_f(sat, utc_a, utc_b, n, dut1, xp, yp, pos, &
                                                       vel, failed) &
                bind(C, name="nav_sgp4_line_states_f")
            import :: c_int, c_float, c_double, geonav_sgp4
            type(geonav_sgp4), intent(in) :: sat
            real(c_double), intent(in) :: utc_a(*), utc_b(*)
            integer(c_int), value :: n
            real(c_double), value :: dut1, xp, yp
            real(c_float), intent(inout) :: pos(3, *), vel(3, *)
            integer(c_int), intent(out) :: failed
        end function nav_sgp4_line_states_f

    end interface

end module geonav
