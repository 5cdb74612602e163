! The check-and-report helper the module-interface test programs share: a
! failed check prints its description and marks the run as failed, and the
! program ends with ERROR STOP when any check failed.
module test_checks
    implicit none
    private
    public :: failed, check

    logical :: failed = .false.

contains

    subroutine check(ok, what)
        logical, intent(in) :: ok
        character(len=*), intent(in) :: what
        if (.not. ok) then
            print '(2a)', 'FAILED: ', what
            failed = .true.
        end if
    end subroutine check

end module test_checks
