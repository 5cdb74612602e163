! The TLE reader and SGP4 through the geonav module's interfaces: lines
! padded as Fortran keeps them reach the reader, the record's layout is the
! C record's (a state of the verification set comes out right), the
! whole-line call is the propagation and frame turn composed by hand, and
! a scan line geolocates from those states.
program sgp4_module
    use, intrinsic :: iso_c_binding, only: c_int, c_float, c_double, c_null_char, c_sizeof
    use geonav
    use test_checks
    implicit none

    character(len=80) :: line1, line2, bad
    type(geonav_tle) :: tle
    type(geonav_tle_fault) :: fault
    type(geonav_sgp4) :: sat
    real(c_double) :: r(3), v(3), r_teme(3), v_teme(3), r_ecef(3), v_ecef(3)
    real(c_double) :: utc_a(3), utc_b(3), pos(3, 3), vel(3, 3)
    real(c_float) :: posf(3, 3), velf(3, 3), sun(3), angles(3), view(3, 1)
    real(c_float) :: lon(1), lat(1), sz(1), sa(1), vz(1), va(1)
    real(c_double), parameter :: dut1 = -0.153d0, xp = 0.1012d0, yp = 0.4123d0
    integer(c_int) :: status, first_failed, i

    line1 = '1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836'
    line2 = '2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550'

    status = nav_tle_parse(line1 // c_null_char, line2 // c_null_char, 0, tle, fault)
    call check(status == nav_tle_ok, 'nav_tle_parse of a padded CHARACTER(80) pair')
    call check(tle%satellite_number == 28057 .and. tle%epoch_year == 2006, 'satellite and year')
    call check(tle%epoch_jd == 2453912.5d0 .and. tle%epoch_jd_frac == 0.78615833d0, 'epoch')

    bad = line2
    bad(9:9) = 'x'
    status = nav_tle_parse(line1 // c_null_char, bad // c_null_char, 0, tle, fault)
    call check(status == nav_tle_field .and. fault%line == 2 .and. fault%first_column == 9 &
               .and. fault%field == nav_tle_field_inclination, 'a bad inclination is named')

    call check(c_sizeof(sat) == 8 * nav_sgp4_record_doubles + 6 * 4, 'record size')
    status = nav_sgp4_init(tle, nav_sgp4_wgs72, nav_sgp4_improved, sat)
    call check(status == nav_sgp4_ok .and. sat%deep_space == 0 .and. sat%satellite_number == 28057, &
               'nav_sgp4_init')

    ! The verification set's state of 28057 one day after its epoch.
    status = nav_sgp4_propagate(sat, 1440.0d0, r, v)
    call check(status == nav_sgp4_ok, 'nav_sgp4_propagate status')
    call check(maxval(abs(r - [688.16056594d0, 4124.87618964d0, 5794.55994449d0])) < 1d-6, &
               'position against the verification set')
    call check(maxval(abs(v - [2.810973665d0, 5.479585563d0, -4.224866316d0])) < 1d-9, &
               'velocity against the verification set')

    ! Three scan lines 1.5 s apart, two days after the epoch.
    do i = 1, 3
        utc_a(i) = sat%epoch_jd + 2.0d0
        utc_b(i) = 0.25d0 + 1.5d0 * (i - 1) / 86400.0d0
    end do
    status = nav_sgp4_line_states(sat, utc_a, utc_b, 3, dut1, xp, yp, pos, vel, first_failed)
    call check(status == nav_sgp4_ok .and. first_failed == -1, 'nav_sgp4_line_states status')
    status = nav_sgp4_line_states_f(sat, utc_a, utc_b, 3, dut1, xp, yp, posf, velf, first_failed)
    call check(status == nav_sgp4_ok, 'nav_sgp4_line_states_f status')
    do i = 1, 3
        status = nav_sgp4_propagate_jd(sat, utc_a(i), utc_b(i), r_teme, v_teme)
        call nav_teme_to_ecef(utc_a(i), utc_b(i), dut1, xp, yp, r_teme, v_teme, r_ecef, v_ecef)
        call check(all(pos(:, i) == r_ecef) .and. all(vel(:, i) == v_ecef), &
                   'line state is the propagation then the frame turn')
        call check(all(posf(:, i) == real(r_ecef, c_float)) .and. &
                   all(velf(:, i) == real(v_ecef, c_float)), 'float state is the rounded one')
    end do

    ! The nadir view of the first line lands under the spacecraft: at its
    ! longitude, seen straight down.
    sun = [1.0, 0.0, 0.0]
    angles = [0.0, 0.0, 0.0]
    view(:, 1) = [0.0, 0.0, 1.0]
    call nav_geolocate_line(sun, posf(:, 1), velf(:, 1), angles, view, 1, lon, lat, sz, sa, vz, va)
    call check(abs(lon(1) - atan2(pos(2, 1), pos(1, 1)) * 57.29577951308232d0) < 0.01, &
               'nadir longitude under the spacecraft')
    call check(vz(1) < 0.01, 'nadir sensor zenith')

    if (failed) error stop 1
    print '(a)', 'sgp4_module: all checks passed'

end program sgp4_module
