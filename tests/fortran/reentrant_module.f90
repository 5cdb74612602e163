! The caller-owned nutation cache and the whole-line calls through the
! module's interfaces: each agrees, bit for bit, with the routines it
! stands for.
program reentrant_module
    use, intrinsic :: iso_c_binding, only: c_float, c_double, c_int, c_ptr, c_loc
    use geonav
    use test_checks
    implicit none

    type(geonav_nutation) :: cache, fresh
    integer(c_int) :: key, empty, k, year, day
    real(c_double) :: d, e, gha, gha_shared, fday
    real(c_float) :: sun(3), sun_shared(3), distance, distance_shared
    real(c_float) :: zenith, azimuth, zen(4), azi(4), zen_ref(4), azi_ref(4)
    real(c_float) :: lons(4), lats(4), hours
    real(c_float) :: pos(3), vel(3), angles(3), coef(10), view(3, 5)
    real(c_float) :: out(5, 6), ref(5, 6)
    real(c_float), target :: rows(3, 3)
    type(c_ptr) :: row_ptrs(3)

    ! A new variable is empty, as geonav_nutation_init leaves one.
    call geonav_nutation_get(fresh, key, d, e, empty)
    call check(key == -9999 .and. d == 0 .and. e == 0 .and. empty /= 0, 'default is empty')
    cache%filled = 1
    call geonav_nutation_init(cache)
    call check(cache%day_key == -9999 .and. cache%filled == 0, 'geonav_nutation_init')

    ! Against the routines of the exported cache, on one sequence of calls.
    call geonav_nutation_init(cache)
    year = 2023
    day = 172
    call l_sun_r(cache, year, day, 22500.0d0, sun, distance)
    call l_sun(year, day, 22500.0d0, sun_shared, distance_shared)
    call check(all(sun == sun_shared) .and. distance == distance_shared, 'l_sun_r')
    call check(cache%day_key == nutime .and. cache%dpsi == dpsi .and. cache%eps == eps, &
               'cache after l_sun_r')

    fday = 173.25d0
    call gha2000_r(cache, year, fday, gha)
    call gha2000_(year, fday, gha_shared)
    call check(gha == gha_shared, 'gha2000_r')
    call check(cache%day_key == nutime .and. cache%dpsi == dpsi, 'cache after gha2000_r')

    call sun2000_r(cache, 2024, 60, 45000.0d0, sun, distance)
    call check(cache%day_key == 8825, 'sun2000_r refills for its day key')

    hours = 6.25
    lons = [0.0, -120.5, 33.3, 179.0]
    lats = [0.0, 45.0, -89.5, 89.0]
    do k = 1, 4
        call sunangs(year, day, hours, lons(k), lats(k), zen_ref(k), azi_ref(k))
    end do
    call sunangs_r(cache, year, day, hours, lons(1), lats(1), zenith, azimuth)
    call check(zenith == zen_ref(1) .and. azimuth == azi_ref(1), 'sunangs_r')
    call sunangs_points(cache, year, day, hours, lons, lats, 4, zen, azi)
    call check(all(zen == zen_ref) .and. all(azi == azi_ref), 'sunangs_points')

    ! A scan line over the equator, flying east; the last view looks away.
    pos = [7000.0, 0.0, 0.0]
    vel = [0.0, 7.5, 0.0]
    angles = [0.0, 0.0, 0.0]
    view = reshape([0.0, 0.0, 1.0,  0.0, 0.3, 0.95,  0.2, -0.4, 0.9,  0.0, -0.5, 0.8660254, &
                    0.0, 0.0, -1.0], [3, 5])
    sun = [0.4, -0.75, 0.52]
    do k = 1, 3
        row_ptrs(k) = c_loc(rows(1, k))
    end do
    call nav_gd_orient(pos, vel, angles, row_ptrs, coef)
    do k = 1, 5
        call nav_get_geonav(sun, pos, view(:, k), coef, row_ptrs, ref(k, 1), ref(k, 2), &
                            ref(k, 3), ref(k, 4), ref(k, 5), ref(k, 6))
    end do
    call nav_geolocate_line(sun, pos, vel, angles, view, 5, out(:, 1), out(:, 2), out(:, 3), &
                            out(:, 4), out(:, 5), out(:, 6))
    call check(all(out == ref), 'nav_geolocate_line')
    call nav_geolocate_granule(sun, pos, vel, angles, view, 1, 5, out(:, 1), out(:, 2), &
                               out(:, 3), out(:, 4), out(:, 5), out(:, 6))
    call check(all(out == ref), 'nav_geolocate_granule of one line')

    do k = 1, 4
        call get_zenaz(pos, ref(k, 1), ref(k, 2), zen_ref(k), azi_ref(k))
    end do
    call get_zenaz_points(pos, ref(:, 1), ref(:, 2), 4, zen, azi)
    call check(all(zen == zen_ref) .and. all(azi == azi_ref), 'get_zenaz_points')

    call check(nav_view_meets_earth(coef, view(:, 1)) == 1, 'nadir meets the Earth')
    call check(nav_view_meets_earth(coef, view(:, 5)) == 0, 'a view away from it does not')
    call check(nav_inside_earth(pos) == 0, 'orbit is outside')
    call check(nav_inside_earth([6000.0, 0.0, 0.0]) == 1, '6000 km from the centre is inside')

    if (failed) error stop 1

end program reentrant_module
