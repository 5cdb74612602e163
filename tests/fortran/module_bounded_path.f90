! The geonav module's filenv: the lengths of both arguments are the
! caller's own declarations, so an expansion longer than the output
! variable is answered with blanks and its length, never written past it.
program module_bounded_path
    use, intrinsic :: iso_c_binding, only: c_char, c_int, c_null_char
    use geonav, only: filenv
    use test_checks
    implicit none

    interface
        integer(c_int) function setenv(name, value, overwrite) bind(C, name="setenv")
            import :: c_char, c_int
            character(kind=c_char), intent(in) :: name(*), value(*)
            integer(c_int), value :: overwrite
        end function setenv
    end interface

    ! Sixteen characters for the result, with guards on both sides in one
    ! block of storage, so that a write past the end would show.
    type guarded
        character(len=8) :: before
        character(len=16) :: path
        character(len=8) :: after
    end type guarded

    character(len=*), parameter :: long_value = '/a/forty/character/value/for/the/tests/z'
    character(len=4096) :: wide, wide_out
    type(guarded) :: g
    integer :: length

    if (setenv('GEONAV_FORTRAN_LONG' // c_null_char, long_value // c_null_char, 1) /= 0) &
        error stop 'setenv failed'

    ! The legacy crash: a 40-character value into CHARACTER*16.
    g%before = 'GUARDGUA'
    g%after = 'GUARDGUA'
    g%path = 'x'
    call filenv('$GEONAV_FORTRAN_LONG/x' // c_null_char, g%path, length)
    call check(length == 42, 'the whole length is returned')
    call check(g%path == ' ', 'a result that does not fit leaves blanks, not a cut path')
    call check(g%before == 'GUARDGUA' .and. g%after == 'GUARDGUA', 'nothing written outside')

    ! Blank-padded input (no NUL) and output, as modern Fortran keeps text.
    wide = '$GEONAV_FORTRAN_LONG/x'
    call filenv(wide, wide_out, length)
    call check(length == 42 .and. wide_out == long_value // '/x', 'blank padded')

    ! The length argument may be left out.
    call filenv('data/file', g%path)
    call check(g%path == '/data/file', 'relative path, no length argument')

    if (failed) error stop 1
    print '(a)', 'module_bounded_path: all checks passed'

end program module_bounded_path
