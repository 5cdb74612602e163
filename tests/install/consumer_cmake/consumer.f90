! A Fortran caller of the installed library through its module.
program consumer_fortran
    use geonav
    implicit none
    logical :: failed = .false.

    if (nutime /= -9999) then
        print *, 'FAILED: nutime starts at -9999, got ', nutime
        failed = .true.
    end if
    if (jd(2000, 1, 1) /= 2451545) then
        print *, 'FAILED: jd(2000, 1, 1) = ', jd(2000, 1, 1)
        failed = .true.
    end if
    call cdata()
    if (gconst%eq_radius /= 6378.137d0) then
        print *, 'FAILED: gconst%eq_radius = ', gconst%eq_radius
        failed = .true.
    end if

    if (failed) error stop 1
    print '(a)', 'Fortran consumer: all checks passed'
end program consumer_fortran
