! A modern caller: every call goes through the explicit interfaces of the
! geonav module, and the library's data are read through the module.
program modern_module
    use, intrinsic :: iso_c_binding, only: c_float, c_double, c_int, c_size_t, c_ptr, c_loc, &
                                           c_null_char
    use geonav
    use test_checks
    implicit none

    real(c_float) :: pos(3), vc(3), zenith, azimuth
    real(c_float) :: a(3, 3), b(3, 3), c(3, 3)
    real(c_float), target :: rows(3, 3)
    type(c_ptr) :: row_ptrs(3)
    real(c_double) :: v(3)
    integer(c_int) :: year, doy, status, i
    character(len=64) :: path

    ! Shared storage: the cache key as the library initialised it.
    call check(nutime == -9999, 'nutime starts at -9999')

    call nav_get_pos(pos, 0.0, 0.0, 0.0)
    call check(abs(pos(1) - 6378.1372) < 1e-3 .and. pos(2) == 0.0 .and. pos(3) == 0.0, &
               'nav_get_pos(0, 0, 0)')

    call check(jd(2000, 1, 1) == 2451545, 'jd(2000, 1, 1)')
    call check(jd_(2000, 3, 1) == jd(2000, 3, 1), 'jd_ agrees with jd')
    call jdate(2451545 + 59, year, doy)
    call check(year == 2000 .and. doy == 60, 'jdate')

    call sunangs(2000, 1, 12.0, 0.0, 0.0, zenith, azimuth)
    call check(abs(zenith - 23.0465) < 1e-3, 'sunangs zenith at noon, 2000-01-01, (0, 0)')
    call check(nutime /= -9999, 'nutime refilled by sunangs')

    call cdata()
    call check(gconst%eq_radius == 6378.137d0 .and. gconst%mean_radius == 6371.0d0, &
               'gconst after cdata')

    call check(geonav_dmod(-7.5d0, 2.0d0) == -1.5d0, 'geonav_dmod keeps the sign of a')
    call check(abs(deg2rad(180.0d0) - 3.141592653589793d0) < 1d-15, 'deg2rad(180)')
    v = [3.0d0, 4.0d0, 12.0d0]
    call check(norm(v, 3_c_size_t) == 13.0d0, 'norm')

    status = crossp([1.0, 0.0, 0.0], [0.0, 1.0, 0.0], vc)
    call check(status == 0 .and. all(vc == [0.0, 0.0, 1.0]), 'crossp x by y')

    ! Column order: matmpy is MATMUL, also when the result replaces an input.
    a = reshape([1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 10.0], [3, 3])
    b = reshape([2.0, 0.0, 1.0, -1.0, 3.0, 0.0, 0.0, 1.0, 4.0], [3, 3])
    call matmpy(a, b, c)
    call check(all(c == matmul(a, b)), 'matmpy is MATMUL(a, b)')
    c = a
    call matmpy(c, b, c)
    call check(all(c == matmul(a, b)), 'matmpy in place')

    ! Row-pointer matrices: rows(:, i) holds row i.  A quarter turn about z
    ! has the rows (0, 1, 0), (-1, 0, 0), (0, 0, 1).
    do i = 1, 3
        row_ptrs(i) = c_loc(rows(1, i))
    end do
    call euler([0.0, 0.0, 90.0], row_ptrs)
    call check(all(abs(rows - reshape([0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0], [3, 3])) &
                   < 1e-6), 'euler through row pointers')

    call filenv('data/file' // c_null_char, path)
    call check(path == '/data/file', 'filenv')

    if (failed) error stop 1
    print '(a)', 'modern_module: all checks passed'

end program modern_module
