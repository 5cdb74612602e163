! The orbit-input routines through the geonav module's interfaces: the
! kinds, ranks and values a Fortran caller passes reach the C routines, and
! a refused table leaves the caller's arrays as they were.
program orbit_module
    use, intrinsic :: iso_c_binding, only: c_float, c_double, c_int
    use geonav
    use test_checks
    implicit none

    real(c_double), parameter :: omega = 7.29211585494d-5
    real(c_double) :: r(3), v_rest(3), r_ecef(3), v_ecef(3)
    real(c_double) :: table_t(7), table_pos(3, 7), table_vel(3, 7), t(2), pos(3, 2), vel(3, 2)
    real(c_float) :: scan(3), view(3, 3)
    integer(c_int) :: status, i

    call check(abs(gmst1982(2451545.0d0, 0.0d0) - 280.460618375d0) < 1d-8, 'gmst1982 at J2000.0')

    ! A point at rest on the turning Earth has no Earth-relative velocity.
    r = [4382.12d0, 1410.77d0, -5543.31d0]
    v_rest = [-omega * r(2), omega * r(1), 0.0d0]
    call nav_teme_to_ecef(2460462.5d0, 0.545d0, -0.153d0, 0.1012d0, 0.4123d0, r, v_rest, &
                          r_ecef, v_ecef)
    call check(maxval(abs(v_ecef)) < 1d-15, 'nav_teme_to_ecef: at rest')
    call check(abs(norm2(r_ecef) - norm2(r)) < 1d-9, 'nav_teme_to_ecef keeps the radius')

    ! Seven points of a straight track: Hermite reads them, Lagrange needs
    ! eight and writes nothing.
    do i = 1, 7
        table_t(i) = 60.0d0 * (i - 1)
        table_pos(:, i) = [7000.0d0 + 2.0d0 * table_t(i), -1.0d0 * table_t(i), 5.0d0]
        table_vel(:, i) = [2.0d0, -1.0d0, 0.0d0]
    end do
    t = [90.0d0, 360.0d0]
    status = nav_interpolate_hermite(table_t, table_pos, table_vel, 7, t, 2, pos, vel)
    call check(status == nav_table_ok, 'nav_interpolate_hermite status')
    call check(abs(pos(1, 1) - 7180.0d0) < 1d-9 .and. abs(pos(2, 2) + 360.0d0) < 1d-9, &
               'nav_interpolate_hermite on a straight track')
    pos = -1.0d0
    vel = -1.0d0
    status = nav_interpolate_lagrange(table_t, table_pos, 7, t, 2, pos, vel)
    call check(status == nav_table_too_few_points, 'nav_interpolate_lagrange: too few points')
    call check(all(pos == -1.0d0) .and. all(vel == -1.0d0), 'a refused table writes nothing')

    ! view(:, k) of sample k; +-angles mirror in y.
    scan = [-20.0, 0.0, 20.0]
    call nav_cross_track_views(scan, 3, 0.0, view)
    call check(all(view(:, 2) == [0.0, 0.0, 1.0]), 'nav_cross_track_views at 0')
    call check(view(2, 1) == -view(2, 3) .and. view(3, 1) == view(3, 3), &
               'nav_cross_track_views mirror')

    if (failed) error stop 1
    print '(a)', 'orbit_module: all checks passed'

end program orbit_module
