! Geolocates scan lines from a two-line element set: the Fortran program.
!
! The call pattern of a processing chain that holds a TLE and the times of its scan lines:
!
!   once per element set   nav_tle_parse(line1, line2, options, tle, fault)
!                          nav_sgp4_init(tle, nav_sgp4_wgs72, nav_sgp4_improved, sat)
!   once per granule       nav_sgp4_line_states_f(sat, utc_a, utc_b, n, dut1, xp, yp,
!                                                 pos, vel, failed)
!   once per scan line     l_sun_r(cache, year, day, seconds, sun, distance)
!                          nav_geolocate_line(sun, pos, vel, angles, view, samples, lon, ...)
!
! The states come Earth-fixed and in float, as nav_geolocate_line takes them; each line's Sun
! is computed from an empty nutation cache of its own, so that a line's answer depends on its
! own time alone (as the tool and the Python package compute it).
!
! The scene: a sun-synchronous orbit about 830 km up (epoch 2024-06-01 12:00 UTC), five scan
! lines 1.5 s apart from 13:00 UTC, a cross-track scanner of 11 samples from -55 to +55
! degrees, zero attitude angles, UT1 - UTC and polar motion of an IERS bulletin.
program tle_scan
    use, intrinsic :: iso_c_binding, only: c_int, c_float, c_double, c_char, c_null_char
    use geonav, only: geonav_tle, geonav_tle_fault, geonav_sgp4, geonav_nutation, &
        nav_tle_parse, nav_tle_ok, nav_sgp4_init, nav_sgp4_wgs72, nav_sgp4_improved, &
        nav_sgp4_ok, nav_sgp4_line_states_f, geonav_nutation_init, l_sun_r, nav_geolocate_line
    implicit none

    character(len=69), parameter :: line1 = &
        '1 59051U 24042A   24153.50000000  .00000045  00000-0  41233-4 0  9998'
    character(len=69), parameter :: line2 = &
        '2 59051  98.7213 208.4521 0001384  92.1530 267.9812 14.21612345 15280'
    integer, parameter :: lines = 5, samples = 11
    integer(c_int), parameter :: year = 2024, day = 153        ! 2024-06-01
    real(c_double), parameter :: midnight = 2460462.5d0         ! its Julian date at 0 h UTC
    real(c_double), parameter :: first_second = 46800.0d0       ! 13:00:00 UTC
    real(c_double), parameter :: line_interval = 1.5d0          ! seconds
    real(c_double), parameter :: seconds_per_day = 86400.0d0
    real(c_double), parameter :: dut1 = -0.153d0                ! s
    real(c_double), parameter :: xp = 0.0127d0, yp = 0.3811d0   ! arc seconds
    real(c_double), parameter :: half_swath = 55.0d0            ! degrees either side of nadir
    real(c_double), parameter :: rad_per_deg = 0.017453292519943295d0

    type(geonav_tle) :: tle
    type(geonav_tle_fault) :: fault
    type(geonav_sgp4) :: sat
    type(geonav_nutation) :: cache
    real(c_double) :: utc_a(lines), utc_b(lines), seconds(lines), a
    real(c_float) :: pos(3, lines), vel(3, lines), angles(3), view(3, samples), sun(3), distance
    real(c_float), dimension(samples) :: lon, lat, solar_zenith, solar_azimuth, sensor_zenith, &
        sensor_azimuth
    integer(c_int) :: status, failed
    integer :: i, k

    ! The element set, read and checked once; its record, made once.
    status = nav_tle_parse(line1 // c_null_char, line2 // c_null_char, 0_c_int, tle, fault)
    if (status /= nav_tle_ok) then
        write (*, '(A,I0,A,I0,A,I0,A,I0)') 'TLE refused: status ', status, ', line ', &
            fault%line, ', columns ', fault%first_column, '-', fault%last_column
        error stop 1
    end if
    status = nav_sgp4_init(tle, nav_sgp4_wgs72, nav_sgp4_improved, sat)
    if (status /= nav_sgp4_ok) then
        write (*, '(A,I0)') 'SGP4 record refused: status ', status
        error stop 1
    end if

    ! The Earth-fixed states of every line at once, as two-part UTC Julian dates.
    do i = 1, lines
        seconds(i) = first_second + dble(i - 1) * line_interval
        utc_a(i) = midnight
        utc_b(i) = seconds(i) / seconds_per_day
    end do
    status = nav_sgp4_line_states_f(sat, utc_a, utc_b, lines, dut1, xp, yp, pos, vel, failed)
    if (status /= nav_sgp4_ok) then
        write (*, '(A,I0,A,I0)') 'SGP4 failed at line ', failed + 1, ': status ', status
        error stop 1
    end if

    ! z toward the nadir, x along the flight, y across the track: a cross-track scanner at
    ! scan angle a looks along (0, sin a, cos a).
    do k = 1, samples
        a = (-half_swath + 2.0d0 * half_swath * dble(k - 1) / dble(samples - 1)) * rad_per_deg
        view(:, k) = [0.0_c_float, real(sin(a), c_float), real(cos(a), c_float)]
    end do
    angles = 0.0_c_float

    write (*, '(A,I0,A,I0,A)') 'TLE of satellite ', tle%satellite_number, ', epoch day ', &
        int(tle%epoch_day), ' of 2024; lines from 13:00:00 UTC'
    write (*, '(A4,1X,A8,1X,A12,1X,A12,1X,A12,1X,A6,1X,A11,1X,A10,1X,A8,1X,A8)') 'line', &
        'second', 'x (km)', 'y (km)', 'z (km)', 'sample', 'lon (deg)', 'lat (deg)', &
        'sensor', 'solar'
    do i = 1, lines
        call geonav_nutation_init(cache)
        call l_sun_r(cache, year, day, seconds(i), sun, distance)
        call nav_geolocate_line(sun, pos(:, i), vel(:, i), angles, view, samples, lon, lat, &
                                solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth)
        do k = 1, samples, 5
            write (*, '(I4,1X,F8.1,1X,F12.5,1X,F12.5,1X,F12.5,1X,I6,1X,F11.5,1X,F10.5,1X,F8.4,' &
                   // '1X,F8.4)') i - 1, seconds(i), pos(:, i), k - 1, lon(k), lat(k), &
                sensor_zenith(k), solar_zenith(k)
        end do
    end do
end program tle_scan
