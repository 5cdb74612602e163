! The swath routines through the geonav module's interfaces: a granule built
! from Fortran arrays (column k of table_pos is line k's position) reaches
! the C struct with its layout, points made by the forward model come back
! to their fractional lines and samples, and a point off the granule is not
! found.
program swath_module
    use, intrinsic :: iso_c_binding, only: c_float, c_double, c_int, c_size_t, c_loc, c_null_ptr
    use geonav
    use test_checks
    implicit none

    integer, parameter :: lines = 400, samples = 201
    real(c_double), parameter :: pi = 3.141592653589793d0
    real(c_double), parameter :: radius = 7083.137d0, rate = 2.0d0 * pi / 5928.0d0
    real(c_double), target :: line_t(lines), table_pos(3, lines), table_vel(3, lines)
    real(c_float), target :: scan(samples), angles(3, lines)
    real(c_double), allocatable, target :: workspace(:)
    type(geonav_swath) :: swath
    type(geonav_dem) :: dem
    real(c_double) :: line(4), sample(4), height(4), lon(4), lat(4), found_line(4), found_sample(4)
    integer(c_int) :: status(4), i

    ! A circular polar orbit over longitude 0, per-line states 0.15 s apart,
    ! a slowly turning yaw, and a scan of +-50 degrees.
    do i = 1, lines
        line_t(i) = 0.15d0 * (i - 1)
        table_pos(:, i) = radius * [cos(rate * line_t(i)), 0.0d0, sin(rate * line_t(i))]
        table_vel(:, i) = radius * rate * [-sin(rate * line_t(i)), 0.0d0, cos(rate * line_t(i))]
        angles(:, i) = [0.0, 0.0, real(2.0d0 + 0.01d0 * i, c_float)]
    end do
    do i = 1, samples
        scan(i) = real(-50.0d0 + 100.0d0 * (i - 1) / (samples - 1), c_float)
    end do
    swath%lines = lines
    swath%line_t = c_loc(line_t)
    swath%table_n = lines
    swath%table_t = c_loc(line_t)
    swath%table_pos = c_loc(table_pos)
    swath%table_vel = c_loc(table_vel)
    swath%angles = c_loc(angles)
    swath%samples = samples
    swath%view = c_null_ptr
    swath%scan_angle = c_loc(scan)
    swath%along_track = 0.0
    swath%prepared = c_null_ptr

    call check(nav_swath_check(swath) == 0, 'nav_swath_check')
    allocate(workspace(nav_swath_workspace(swath)))
    call check(size(workspace) == 19 * lines + 7 * samples + 64 * (lines - 1) + 4, 'nav_swath_workspace')
    call check(nav_swath_inverse(swath, lon, lat, height, 1, found_line, found_sample, status) &
               == GEONAV_SWATH_EPREPARED, 'nav_swath_inverse before nav_swath_prepare')
    call check(nav_swath_prepare(swath, workspace) == 0, 'nav_swath_prepare')

    line = [0.5d0, 123.25d0, 250.0d0, 398.75d0]
    sample = [3.5d0, 100.0d0, 150.125d0, 199.0d0]
    height = [0.0d0, 1500.0d0, -200.0d0, 4000.0d0]
    call check(nav_swath_locate(swath, line, sample, height, 4, lon, lat) == 0, 'nav_swath_locate')
    call check(all(abs(lon) < 15.0d0) .and. all(abs(lat) < 15.0d0), 'points near the track')
    call check(nav_swath_inverse(swath, lon, lat, height, 4, found_line, found_sample, status) &
               == 0, 'nav_swath_inverse')
    call check(all(status == GEONAV_INVERSE_FOUND), 'all found')
    call check(maxval(abs(found_line - line)) < 1d-3, 'lines within 1e-3')
    call check(maxval(abs(found_sample - sample)) < 1d-3, 'samples within 1e-3')

    ! Far north of a granule that spans latitudes 0 to 3.6: off its lines.
    lon(1) = 0.0d0
    lat(1) = 30.0d0
    call check(nav_swath_inverse(swath, lon, lat, height, 1, found_line, found_sample, status) &
               == 0 .and. status(1) == GEONAV_INVERSE_OUTSIDE_LINES, 'a point off the lines')

    ! Over terrain, a source that was never prepared is refused.
    dem%prepared = 0
    call check(nav_swath_inverse_terrain(dem, swath, lon, lat, 1, found_line, found_sample, &
                                         height, status) == GEONAV_TERRAIN_EDEM, &
               'nav_swath_inverse_terrain without a prepared source')

    deallocate(workspace)
    if (failed) error stop 1
    print '(a)', 'swath_module: all checks passed'

end program swath_module
