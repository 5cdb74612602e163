! Terrain-corrected geolocation through the module's interfaces: the grid
! and prepared-source types match the C structs (a grid of height 0 gives
! the line call's bits, a grid of 1000 m gives that height, a grid with a
! zero step is refused), and a height function written in Fortran serves
! as the source.
module terrain_module_heights
    use, intrinsic :: iso_c_binding, only: c_int, c_double, c_ptr
    implicit none
contains
    integer(c_int) function plateau(context, lon, lat, height) bind(C)
        type(c_ptr), value :: context
        real(c_double), value :: lon, lat
        real(c_double), intent(out) :: height
        height = 750.0d0
        plateau = 1
        if (abs(lat) > 80.0d0 .or. abs(lon) > 179.0d0) plateau = 0
    end function plateau
end module terrain_module_heights

program terrain_module
    use, intrinsic :: iso_c_binding, only: c_float, c_double, c_int, c_ptr, c_loc, &
                                           c_null_ptr, c_funloc
    use geonav
    use test_checks
    use terrain_module_heights
    implicit none

    integer, parameter :: n = 5
    type(geonav_grid), target :: grid
    type(geonav_dem) :: dem
    real(c_float), target :: zeros(36, 18), thousand(36, 18)
    real(c_float), target :: bounds(2, 64)
    real(c_float) :: sun(3), pos(3), vel(3), angles(3), view(3, n)
    real(c_float) :: out(n, 6), ref(n, 6), height(n)
    integer(c_int) :: status(n), k, rc

    zeros = 0.0
    thousand = 1000.0
    grid%transform = [-180.0d0, 10.0d0, 0.0d0, 90.0d0, 0.0d0, -10.0d0]
    grid%width = 36
    grid%height = 18
    grid%type = GEONAV_GRID_FLOAT32
    grid%values = c_loc(zeros)
    grid%scale = 1.0d0
    grid%offset = 0.0d0
    grid%has_nodata = 0
    grid%nodata = 0.0d0

    sun = [0.6, 0.7, 0.3]
    call nav_get_pos(pos, 10.0, 20.0, 705.0)
    call nav_get_vel(vel, 10.0, 1.0, 20.0, 0.0)
    vel = 7.5 * vel
    angles = 0.0
    do k = 1, n
        view(:, k) = [0.0, sin(0.2 * (k - 3)), cos(0.2 * (k - 3))]
    end do
    call nav_geolocate_line(sun, pos, vel, angles, view, n, ref(:, 1), ref(:, 2), ref(:, 3), &
                            ref(:, 4), ref(:, 5), ref(:, 6))

    rc = nav_dem_init(dem, c_loc(grid), c_null_ptr, 4, c_loc(bounds))
    call check(rc == 0 .and. nav_dem_tile_count(grid, 4) == 45, 'nav_dem_init, tiles')
    rc = nav_terrain_line(dem, sun, pos, vel, angles, view, n, out(:, 1), out(:, 2), height, &
                          out(:, 3), out(:, 4), out(:, 5), out(:, 6), status)
    call check(rc == 0 .and. all(status == GEONAV_TERRAIN_GROUND), 'zero grid: statuses')
    call check(all(out == ref) .and. all(height == 0.0), 'zero grid: the line call''s values')

    grid%values = c_loc(thousand)
    rc = nav_dem_init(dem, c_loc(grid), c_null_ptr, 0, c_null_ptr)
    rc = nav_terrain_line(dem, sun, pos, vel, angles, view, n, out(:, 1), out(:, 2), height, &
                          out(:, 3), out(:, 4), out(:, 5), out(:, 6), status)
    call check(rc == 0 .and. all(status == GEONAV_TERRAIN_GROUND), '1000 m grid: statuses')
    call check(all(abs(height - 1000.0) < 0.5), '1000 m grid: heights')

    rc = nav_dem_init_function(dem, c_funloc(plateau), c_null_ptr, c_null_ptr, 750.0d0, &
                               750.0d0, 0.01d0)
    rc = nav_terrain_line(dem, sun, pos, vel, angles, view, n, out(:, 1), out(:, 2), height, &
                          out(:, 3), out(:, 4), out(:, 5), out(:, 6), status)
    call check(rc == 0 .and. all(status == GEONAV_TERRAIN_GROUND), 'height function: statuses')
    call check(all(abs(height - 750.0) < 0.5), 'height function: heights')

    grid%transform(2) = 0.0d0
    call check(nav_grid_check(grid) == GEONAV_TERRAIN_ESTEP, 'zero step refused')
    rc = nav_dem_init(dem, c_loc(grid), c_null_ptr, 0, c_null_ptr)
    call check(rc == GEONAV_TERRAIN_ESTEP, 'nav_dem_init refuses a zero step')
    rc = nav_terrain_line(dem, sun, pos, vel, angles, view, n, out(:, 1), out(:, 2), height, &
                          out(:, 3), out(:, 4), out(:, 5), out(:, 6), status)
    call check(rc == GEONAV_TERRAIN_EDEM, 'an unprepared source is refused')

    if (failed) error stop 1
    print '(a)', 'terrain_module: all checks passed'

end program terrain_module
