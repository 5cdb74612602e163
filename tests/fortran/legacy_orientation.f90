! A legacy Fortran caller of the flat-matrix orientation routines, through
! implicit interfaces: CROSSP as an INTEGER function, MATMPY and OCORIENT as
! subroutines, every argument by address.  Reports each failure and ends
! with ERROR STOP if there was any.
      PROGRAM LEGACY_ORIENTATION
      IMPLICIT NONE
      INTEGER CROSSP
      EXTERNAL CROSSP, MATMPY, OCORIENT
      INTEGER IERR, NFAIL, I, J
      REAL VA(3), VB(3), VC(3)
      REAL A(3,3), B(3,3), C(3,3), REF(3,3)
      REAL POS(3), VEL(3), ANGLES(3), ORIENT(3,3), COEF(10)
      REAL EXPECT(3,3), EXCOEF(10)

      NFAIL = 0

! --- CROSSP: x cross y is z, and the function value is 0.
      VA = (/ 1.0, 0.0, 0.0 /)
      VB = (/ 0.0, 1.0, 0.0 /)
      VC = 99.0
      IERR = CROSSP(VA, VB, VC)
      IF (IERR .NE. 0) CALL FAIL(NFAIL, 'crossp returned non-zero')
      IF (VC(1) .NE. 0.0 .OR. VC(2) .NE. 0.0 .OR. VC(3) .NE. 1.0) &
         CALL FAIL(NFAIL, 'crossp x cross y is not z')

      VA = (/ 1.0, 2.0, 3.0 /)
      VB = (/ 4.0, 5.0, 6.0 /)
      IERR = CROSSP(VA, VB, VC)
      IF (IERR .NE. 0) CALL FAIL(NFAIL, 'crossp returned non-zero')
      IF (VC(1) .NE. -3.0 .OR. VC(2) .NE. 6.0 .OR. VC(3) .NE. -3.0) &
         CALL FAIL(NFAIL, 'crossp (1,2,3) x (4,5,6)')

! --- MATMPY: C = MATMUL(A, B) for Fortran arrays.  Integer entries make
! every sum exact, so the two must agree exactly.
      A = RESHAPE((/ 1.0, 4.0, 7.0, 2.0, 5.0, 8.0, 3.0, 6.0, 10.0 /), (/ 3, 3 /))
      B = RESHAPE((/ 2.0, -1.0, 4.0, 0.0, 3.0, -2.0, 1.0, 0.0, 5.0 /), (/ 3, 3 /))
      CALL MATMPY(A, B, C)
      REF = MATMUL(A, B)
      DO J = 1, 3
         DO I = 1, 3
            IF (C(I,J) .NE. REF(I,J)) CALL FAIL(NFAIL, 'matmpy integer product')
         END DO
      END DO

! Non-integer entries: agreement to single precision (the intrinsic may sum
! in another order or fuse its products).
      DO J = 1, 3
         DO I = 1, 3
            A(I,J) = 0.1 * REAL(I) - 0.37 * REAL(J) + 0.013 * REAL(I*J)
            B(I,J) = SIN(REAL(I + 2*J))
         END DO
      END DO
      CALL MATMPY(A, B, C)
      REF = MATMUL(A, B)
      DO J = 1, 3
         DO I = 1, 3
            IF (ABS(C(I,J) - REF(I,J)) .GT. 1.0E-6) &
               CALL FAIL(NFAIL, 'matmpy general product')
         END DO
      END DO

! --- OCORIENT: position (7000, 0, 0) km, velocity (0, 7.5, 0) km/s, no
! attitude.  ORIENT(I, J) is element (I, J) of the orientation matrix, whose
! rows are (0, 1, 0), (0, 0, -1) and (-1, 0, 0).
      POS = (/ 7000.0, 0.0, 0.0 /)
      VEL = (/ 0.0, 7.5, 0.0 /)
      ANGLES = (/ 0.0, 0.0, 0.0 /)
      CALL OCORIENT(POS, VEL, ANGLES, ORIENT, COEF)
      EXPECT = RESHAPE((/ 0.0, 0.0, -1.0, 1.0, 0.0, 0.0, 0.0, -1.0, 0.0 /), (/ 3, 3 /))
      DO J = 1, 3
         DO I = 1, 3
            IF (ABS(ORIENT(I,J) - EXPECT(I,J)) .GT. 1.0E-6) &
               CALL FAIL(NFAIL, 'ocorient orientation matrix')
         END DO
      END DO
      IF (ORIENT(1,2) .LT. 0.999999) CALL FAIL(NFAIL, 'ocorient: row 1 is not east')
      IF (ORIENT(3,1) .GT. -0.999999) CALL FAIL(NFAIL, 'ocorient: row 3 is not down')

      EXCOEF = (/ 1.0, 1.0067395, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, -14000.0, 8319368.5 /)
      DO I = 1, 10
         IF (ABS(COEF(I) - EXCOEF(I)) .GT. 2.0E-7 * MAX(1.0, ABS(EXCOEF(I)))) &
            CALL FAIL(NFAIL, 'ocorient coefficients')
      END DO

      IF (NFAIL .GT. 0) THEN
         WRITE (*, '(I0, A)') NFAIL, ' failure(s)'
         ERROR STOP 1
      END IF
      WRITE (*, '(A)') 'legacy orientation caller: all checks passed'
      END PROGRAM LEGACY_ORIENTATION

      SUBROUTINE FAIL(NFAIL, WHAT)
      INTEGER NFAIL
      CHARACTER*(*) WHAT
      NFAIL = NFAIL + 1
      WRITE (*, '(2A)') 'FAILED: ', WHAT
      END
