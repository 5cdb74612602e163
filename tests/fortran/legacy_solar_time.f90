! A legacy caller of the solar and time routines: implicit interfaces, no
! module and no interface blocks, the constants block read through COMMON,
! REAL*4 Sun vectors and angles, REAL*8 times, as older processing programs
! call them.
      PROGRAM LEGACY_SOLAR_TIME
      IMPLICIT NONE
      REAL*8 PI, RADEG, RE, REM, F, OMF2, OMEGAE
      COMMON /GCONST/ PI, RADEG, RE, REM, F, OMF2, OMEGAE
      INTEGER JD
      REAL*8 ESDIST
      INTEGER NFAIL, IYR, IDAY, MSEC, JDAY, IY, IM, ID, IDOY, I
      REAL*8 SEC, DAY, GHA
      REAL*4 SUNR(3), RS, HR, XLON, YLAT, SUNZ, SUNA
!     Solar angles for four instants and places, with a nutation cache that
!     each call refills at its own instant (every day key differs from the
!     one before).
      INTEGER ANGYR(4), ANGDAY(4)
      REAL*4 ANGHR(4), ANGLON(4), ANGLAT(4)
      REAL*8 ANGZEN(4), ANGAZ(4)
      DATA ANGYR  / 2000, 2023, 2024, 2000 /
      DATA ANGDAY / 1, 172, 355, 80 /
      DATA ANGHR  / 12.0, 12.0, 20.5, 6.0 /
      DATA ANGLON / 0.0, 0.0, -122.3, -75.0 /
      DATA ANGLAT / 0.0, 23.44, 37.8, 40.0 /
      DATA ANGZEN / 23.0465D0, 0.4048D0, 61.4719D0, 138.2699D0 /
      DATA ANGAZ  / 178.0717D0, 90.1651D0, 185.9609D0, 19.9642D0 /

      NFAIL = 0

!     The constants block, as the Earth model writes it.
      CALL CDATA
      CALL CHKR8('gconst pi', PI, 3.141592653589793D0, 0.0D0, NFAIL)
      CALL CHKR8('gconst radeg', RADEG, 57.29577951308232D0, 0.0D0, NFAIL)
      CALL CHKR8('gconst re', RE, 6378.137D0, 0.0D0, NFAIL)
      CALL CHKR8('gconst rem', REM, 6371.0D0, 0.0D0, NFAIL)
      CALL CHKR8('gconst f', F, 1.0D0 / 298.257D0, 1.0D-18, NFAIL)
      CALL CHKR8('gconst omf2', OMF2, 0.993305615000412D0, 0.0D0, NFAIL)
      CALL CHKR8('gconst omegae', OMEGAE, 7.29211585494D-05, 0.0D0, &
                 NFAIL)

!     Day numbers from a year and a day of year, and back.
      IYR = 2000
      CALL CHKI('jd(2000, 1, 1)', JD(IYR, 1, 1), 2451545, NFAIL)
      CALL CHKI('jd(2000, 1, 366)', JD(IYR, 1, 366), 2451910, NFAIL)
      JDAY = 2451910
      CALL JDATE(JDAY, IY, IDOY)
      CALL CHKI('jdate year', IY, 2000, NFAIL)
      CALL CHKI('jdate day of year', IDOY, 366, NFAIL)
      JDAY = 2299161
      CALL JDDATE(JDAY, IY, IM, ID)
      CALL CHKI('jddate year', IY, 1582, NFAIL)
      CALL CHKI('jddate month', IM, 10, NFAIL)
      CALL CHKI('jddate day', ID, 15, NFAIL)

!     Earth-fixed Sun vector and distance; the first call of the process
!     fills the nutation cache at this instant.
      IYR = 2000
      IDAY = 1
      SEC = 43200.0D0
      CALL L_SUN(IYR, IDAY, SEC, SUNR, RS)
      CALL CHKR8('l_sun 2000-001 x', DBLE(SUNR(1)), 0.9201871D0, 2.0D-7, &
                 NFAIL)
      CALL CHKR8('l_sun 2000-001 y', DBLE(SUNR(2)), 0.0131728D0, 2.0D-7, &
                 NFAIL)
      CALL CHKR8('l_sun 2000-001 z', DBLE(SUNR(3)), -0.3912571D0, &
                 2.0D-7, NFAIL)
      CALL CHKR8('l_sun 2000-001 distance', DBLE(RS), 0.9833061D0, &
                 2.0D-7, NFAIL)
      CALL CHKI('l_sun keeps the year', IYR, 2000, NFAIL)
      CALL CHKI('l_sun keeps the day', IDAY, 1, NFAIL)
      CALL CHKR8('l_sun keeps the seconds', SEC, 43200.0D0, 0.0D0, NFAIL)

      IYR = 2023
      IDAY = 172
      CALL L_SUN(IYR, IDAY, SEC, SUNR, RS)
      CALL CHKR8('l_sun 2023-172 x', DBLE(SUNR(1)), 0.9174623D0, 2.0D-7, &
                 NFAIL)
      CALL CHKR8('l_sun 2023-172 y', DBLE(SUNR(2)), 0.0070646D0, 2.0D-7, &
                 NFAIL)
      CALL CHKR8('l_sun 2023-172 z', DBLE(SUNR(3)), 0.3977599D0, 2.0D-7, &
                 NFAIL)
      CALL CHKR8('l_sun 2023-172 distance', DBLE(RS), 1.0162364D0, &
                 2.0D-7, NFAIL)

!     Greenwich hour angle, REAL*8 fractional day of year.
      IYR = 2000
      DAY = 1.5D0
      CALL GHA2000(IYR, DAY, GHA)
      CALL CHKR8('gha2000(2000, 1.5)', GHA, 280.4570423D0, 1.0D-7, NFAIL)
      IYR = 1999
      DAY = 365.0D0
      CALL GHA2000(IYR, DAY, GHA)
      CALL CHKR8('gha2000(1999, 365.0)', GHA, 98.9785789D0, 1.0D-7, &
                 NFAIL)

!     Solar zenith and azimuth at a ground point, REAL*4 throughout.
      DO I = 1, 4
         HR = ANGHR(I)
         XLON = ANGLON(I)
         YLAT = ANGLAT(I)
         CALL SUNANGS(ANGYR(I), ANGDAY(I), HR, XLON, YLAT, SUNZ, SUNA)
         CALL CHKR8('sunangs zenith', DBLE(SUNZ), ANGZEN(I), 1.0D-4, &
                    NFAIL)
         CALL CHKR8('sunangs azimuth', DBLE(SUNA), ANGAZ(I), 1.0D-4, &
                    NFAIL)
      END DO

!     Earth-Sun distance from INTEGER milliseconds of the day.
      IYR = 2000
      IDAY = 1
      MSEC = 43200000
      CALL CHKR8('esdist 2000-001 noon', ESDIST(IYR, IDAY, MSEC), &
                 0.98330607D0, 1.0D-8, NFAIL)
      IYR = 2023
      IDAY = 185
      MSEC = 0
      CALL CHKR8('esdist 2023-185 midnight', ESDIST(IYR, IDAY, MSEC), &
                 1.0167038D0, 1.0D-7, NFAIL)

      IF (NFAIL .NE. 0) THEN
         PRINT *, 'legacy_solar_time: ', NFAIL, ' checks failed'
         ERROR STOP 1
      END IF
      PRINT *, 'legacy_solar_time: all checks passed'
      END

!     Compares GOT with WANT to within TOL.
      SUBROUTINE CHKR8(WHAT, GOT, WANT, TOL, NFAIL)
      IMPLICIT NONE
      CHARACTER*(*) WHAT
      REAL*8 GOT, WANT, TOL
      INTEGER NFAIL
      IF (.NOT. (ABS(GOT - WANT) .LE. TOL)) THEN
         PRINT '(A, A, A, ES24.16, A, ES24.16, A, ES9.2)', 'FAILED: ', &
               WHAT, ': got ', GOT, ', expected ', WANT, ' within ', TOL
         NFAIL = NFAIL + 1
      END IF
      END

!     Compares the integer GOT with WANT.
      SUBROUTINE CHKI(WHAT, GOT, WANT, NFAIL)
      IMPLICIT NONE
      CHARACTER*(*) WHAT
      INTEGER GOT, WANT, NFAIL
      IF (GOT .NE. WANT) THEN
         PRINT *, 'FAILED: ', WHAT, ': got ', GOT, ', expected ', WANT
         NFAIL = NFAIL + 1
      END IF
      END
