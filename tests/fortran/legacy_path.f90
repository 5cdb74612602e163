! A legacy caller of the path expansion: implicit interface, CHARACTER
! arguments ended by CHAR(0), as older processing programs call it.
      PROGRAM LEGACY_PATH
      IMPLICIT NONE
      CHARACTER*4096 INPATH, OUTPATH, BUFFER, PATHVAL
      INTEGER NFAIL, LENVAL, ISTAT

      NFAIL = 0

!     A relative path without references comes back rooted at '/'.
      INPATH = 'data/file'//CHAR(0)
      OUTPATH = ' '
      CALL FILENV(INPATH, OUTPATH)
      CALL CHECK('data/file', OUTPATH, '/data/file', NFAIL)

!     An absolute path gets a doubled leading slash.
      INPATH = '/usr/share/file'//CHAR(0)
      CALL FILENV(INPATH, OUTPATH)
      CALL CHECK('/usr/share/file', OUTPATH, '//usr/share/file', NFAIL)

!     A variable that is not set keeps its component as written.
      INPATH = '$GEONAV_SURELY_UNSET_VAR/x'//CHAR(0)
      CALL FILENV(INPATH, OUTPATH)
      CALL CHECK('unset variable', OUTPATH, &
                 '$GEONAV_SURELY_UNSET_VAR/x', NFAIL)

!     PATH is set in every environment a test runs in.
      CALL GET_ENVIRONMENT_VARIABLE('PATH', PATHVAL, LENVAL, ISTAT)
      IF (ISTAT .NE. 0 .OR. LENVAL .GT. 4000) THEN
         PRINT *, 'FAILED: PATH is not usable here, status ', ISTAT
         NFAIL = NFAIL + 1
      ELSE
         INPATH = '$PATH/x'//CHAR(0)
         CALL FILENV(INPATH, OUTPATH)
         CALL CHECK('$PATH/x', OUTPATH, PATHVAL(1:LENVAL)//'/x', NFAIL)
      END IF

!     The output may be the input array.
      BUFFER = 'a//b/'//CHAR(0)
      CALL FILENV(BUFFER, BUFFER)
      CALL CHECK('in place', BUFFER, '/a//b/', NFAIL)

      IF (NFAIL .NE. 0) ERROR STOP 1
      PRINT *, 'legacy_path: all checks passed'
      END

!     Compares the NUL-terminated text in GOT with WANT.
      SUBROUTINE CHECK(WHAT, GOT, WANT, NFAIL)
      IMPLICIT NONE
      CHARACTER*(*) WHAT, GOT, WANT
      INTEGER NFAIL, NUL
      NUL = INDEX(GOT, CHAR(0))
      IF (NUL .EQ. 0) THEN
         PRINT *, 'FAILED: ', WHAT, ': no terminating NUL'
         NFAIL = NFAIL + 1
      ELSE IF (GOT(1:NUL-1) .NE. WANT .OR. NUL-1 .NE. LEN(WANT)) THEN
         PRINT *, 'FAILED: ', WHAT, ': got "', GOT(1:NUL-1), &
                  '", expected "', WANT, '"'
         NFAIL = NFAIL + 1
      END IF
      END
