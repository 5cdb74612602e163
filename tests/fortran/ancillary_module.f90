! The ancillary-file readers through the geonav module's interfaces: a
! Fortran program writes a small OEM, reads it through its handle, sees the
! arrays in the shape the counts give, interpolates, and gets the line and
! field of a refusal.
program ancillary_module
    use, intrinsic :: iso_c_binding, only: c_ptr, c_int, c_long, c_double, c_char, &
                                           c_null_char, c_associated, c_f_pointer
    use geonav
    use test_checks
    implicit none

    type(c_ptr) :: oem, bad
    type(geonav_ancillary_error) :: error
    real(c_double), pointer :: pos(:, :), seconds(:)
    real(c_double) :: days(1), at(1), p(3, 1), v(3, 1)
    integer(c_long) :: n
    integer :: unit
    character(len=*), parameter :: path = 'fortran_ancillary.oem'
    character(len=*), parameter :: bad_path = 'fortran_ancillary_bad.oem'

    open(newunit=unit, file=path, status='replace', action='write')
    write(unit, '(a)') 'CCSDS_OEM_VERS = 2.0', 'CREATION_DATE = 2027-01-02T00:00:00', &
        'ORIGINATOR = FORTRAN', 'META_START', 'OBJECT_NAME = SAT', 'OBJECT_ID = 2027-001A', &
        'CENTER_NAME = EARTH', 'REF_FRAME = EME2000', 'TIME_SYSTEM = UTC', &
        'START_TIME = 2027-01-02T00:00:00', 'STOP_TIME = 2027-01-02T00:01:00', &
        'INTERPOLATION = HERMITE', 'INTERPOLATION_DEGREE = 3', 'META_STOP', &
        '2027-01-02T00:00:00 7000.0 0.0 0.0 0.0 7.5 0.0', &
        '2027-01-02T00:01:00 6984.1 449.3 0.25 -0.53 7.48 0.001'
    close(unit)

    oem = geonav_oem_read(path // c_null_char, error)
    call check(c_associated(oem), 'geonav_oem_read reads the file')
    call check(geonav_oem_segment_count(oem) == 1, 'one segment')
    n = geonav_oem_record_count(oem, 0_c_int)
    call check(n == 2, 'two records')
    call c_f_pointer(geonav_oem_positions(oem, 0_c_int), pos, [3_c_long, n])
    call c_f_pointer(geonav_oem_epoch_seconds(oem, 0_c_int), seconds, [n])
    call check(pos(2, 2) == 449.3d0, 'positions are 3 x n, record by record')
    call check(seconds(2) == 60.0d0, 'seconds after 0h')

    days(1) = 2461407.5d0
    at(1) = 60.0d0
    call check(geonav_oem_interpolate(oem, 0_c_int, days, at, 1_c_long, p, v) == 0, &
               'interpolation at a record time')
    call check(p(1, 1) == 6984.1d0 .and. v(3, 1) == 0.001d0, 'a record time gives the record')
    at(1) = 61.0d0
    call check(geonav_oem_interpolate(oem, 0_c_int, days, at, 1_c_long, p, v) == 1, &
               'no extrapolation')
    call geonav_oem_free(oem)

    open(newunit=unit, file=bad_path, status='replace', action='write')
    write(unit, '(a)') 'CCSDS_OEM_VERS = 2.0', 'CREATION_DATE = 2027-01-02T00:00:00', &
        'ORIGINATOR = FORTRAN', 'AUTHOR = ME'
    close(unit)
    bad = geonav_oem_read(bad_path // c_null_char, error)
    call check(.not. c_associated(bad), 'an unknown keyword is refused')
    call check(error%line == 4, 'the refusal names the line')
    call check(all(error%field(1:7) == transfer('AUTHOR' // c_null_char, 'a', 7)), &
               'the refusal names the keyword')

    open(newunit=unit, file=path)
    close(unit, status='delete')
    open(newunit=unit, file=bad_path)
    close(unit, status='delete')
    if (failed) error stop 1

end program ancillary_module
