! Geolocates one scan line of a built-in scene and prints a short table: the Fortran program.
!
! The call pattern of a processing program, as in geolocate_scan.cpp (the same scene, the same
! calls in the same order, the same table), through the explicit interfaces of USE geonav:
!
!   once per scan line   nav_gd_orient(pos, vel, angles, orient_mat, coef)
!   once per sample      nav_get_geonav(sun, pos, view, coef, orient_mat, ...)
!
! The row-pointer matrix of those two routines is three C_PTR, each the C_LOC of one row of
! three REAL(C_FLOAT); here the rows are the columns of rows(3, 3), each contiguous.
!
! The scene: a spacecraft 705 km above the equator at 30 W, flying due north at 7.5 km/s with
! zero attitude angles; a cross-track scanner of 1354 samples from -55 to +55 degrees; a fixed
! mid-morning Sun, 10 degrees north and 40 degrees east of the spacecraft's meridian.
program geolocate_scan
    use, intrinsic :: iso_c_binding, only: c_float, c_double, c_ptr, c_loc
    use geonav, only: nav_get_pos, nav_get_vel, nav_gd_orient, nav_get_geonav
    implicit none

    real(c_float), parameter :: sub_satellite_lon = -30.0   ! degrees east
    real(c_float), parameter :: height = 705.0              ! km above the ellipsoid
    real(c_float), parameter :: speed = 7.5                 ! km/s
    integer, parameter :: samples = 1354
    real(c_double), parameter :: half_swath = 55.0d0        ! degrees either side of nadir
    integer, parameter :: print_every = 50
    real(c_double), parameter :: sun_declination = 10.0d0   ! degrees
    real(c_double), parameter :: sun_longitude = 10.0d0     ! degrees east (-30 + 40)
    real(c_double), parameter :: rad_per_deg = 0.017453292519943295d0

    real(c_float) :: pos(3), vel(3), angles(3), sun(3), view(3), coef(10)
    real(c_float), target :: rows(3, 3)
    type(c_ptr) :: orient_mat(3)
    real(c_float) :: lon, lat, solar_zenith, solar_azimuth, sensor_zenith, sensor_azimuth
    real(c_double) :: dec, slon, a
    integer :: i, k

    ! Spacecraft state in the Earth-fixed frame, km and km/s: nav_get_vel gives the unit
    ! direction of increasing latitude (due north), scaled here to the speed.
    call nav_get_pos(pos, 0.0_c_float, sub_satellite_lon, height)
    call nav_get_vel(vel, 0.0_c_float, 1.0_c_float, sub_satellite_lon, 0.0_c_float)
    do k = 1, 3
        vel(k) = vel(k) * speed
    end do

    ! Roll, pitch and yaw of the sensor against the orbit frame, degrees.
    angles = 0.0_c_float

    ! The Earth-fixed Sun direction; only its direction matters.
    dec = sun_declination * rad_per_deg
    slon = sun_longitude * rad_per_deg
    sun(1) = real(cos(dec) * cos(slon), c_float)
    sun(2) = real(cos(dec) * sin(slon), c_float)
    sun(3) = real(sin(dec), c_float)

    ! Once per scan line: the orientation matrix (its rows are the sensor axes) and the ten
    ! ellipsoid coefficients.
    do k = 1, 3
        orient_mat(k) = c_loc(rows(1, k))
    end do
    call nav_gd_orient(pos, vel, angles, orient_mat, coef)

    write (*, '(A,I0,A,F0.1,A,F0.1,A,I0,A,I0,A,I0,A,I0,A)') 'Scene: ', nint(height), &
        ' km above 0.0 N ', sub_satellite_lon, ' E, flying north at ', speed, ' km/s; ', &
        samples, ' samples over +-', nint(half_swath), ' deg cross-track; Sun at ', &
        nint(sun_declination), ' N ', nint(sun_longitude), ' E'
    write (*, '(A6,1X,A11,1X,A10,1X,A14,1X,A14)') 'sample', 'lon (deg)', 'lat (deg)', &
        'sensor zenith', 'sensor azimuth'

    do i = 0, samples - 1
        ! z toward the nadir, x along the flight, y across the track (toward the east): a
        ! cross-track scanner at scan angle a looks along (0, sin a, cos a).
        a = (-half_swath + 2.0d0 * half_swath * dble(i) / dble(samples - 1)) * rad_per_deg
        view = [0.0_c_float, real(sin(a), c_float), real(cos(a), c_float)]

        call nav_get_geonav(sun, pos, view, coef, orient_mat, lon, lat, solar_zenith, &
                            solar_azimuth, sensor_zenith, sensor_azimuth)

        if (mod(i, print_every) == 0 .or. i == samples - 1) then
            write (*, '(I6,1X,F11.5,1X,F10.5,1X,F14.4,1X,F14.4)') i, lon, lat, sensor_zenith, &
                sensor_azimuth
        end if
    end do
end program geolocate_scan
