! Earth-fixed to geodetic coordinates from Fortran: through the geonav
! module's interface, and by a legacy CALL without it (the by-reference
! twin), both undoing nav_get_pos and agreeing to the bit.
program geodetic_module
    use, intrinsic :: iso_c_binding, only: c_float, c_double
    use geonav
    use test_checks
    implicit none

    real(c_float) :: pos_f(3)
    real(c_double) :: pos(3), lon, lat, height, lon2, lat2, height2

    call nav_get_pos(pos_f, 45.0, -120.0, 705.0)
    pos = real(pos_f, c_double)
    call nav_ecef_to_geodetic(pos, lon, lat, height)
    call check(abs(lat - 45.0d0) < 1d-5 .and. abs(lon + 120.0d0) < 1d-5, &
               'nav_ecef_to_geodetic undoes nav_get_pos: latitude and longitude')
    call check(abs(height - 705.0d0) < 1d-3, 'nav_ecef_to_geodetic undoes nav_get_pos: height')

    call legacy_geodetic(pos, lon2, lat2, height2)
    call check(lon2 == lon .and. lat2 == lat .and. height2 == height, &
               'the legacy call gives the same bits')

    pos = [0.0d0, 0.0d0, -6356.752298215968d0 - 833.0d0]
    call nav_ecef_to_geodetic(pos, lon, lat, height)
    call check(lat == -90.0d0 .and. abs(height - 833.0d0) < 1d-9, 'above the south pole')

    if (failed) error stop 1

end program geodetic_module

! A legacy caller: no module, every argument by address.
subroutine legacy_geodetic(pos, lon, lat, height)
    implicit none
    real*8 pos(3), lon, lat, height
    call nav_ecef_to_geodetic(pos, lon, lat, height)
end subroutine legacy_geodetic
