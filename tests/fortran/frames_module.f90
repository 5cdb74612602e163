! The time-scale, frame and attitude routines through the geonav module's
! interfaces: kinds, ranks, optional arguments and the transposed matrices
! reach the C routines as documented.
program frames_module
    use, intrinsic :: iso_c_binding, only: c_float, c_double, c_int, c_ptr, c_loc
    use geonav
    use test_checks
    implicit none

    real(c_double) :: a, b, seconds, body(3, 3), q(4), table_t(2), table_q(4, 2), t(1), qi(4, 1)
    real(c_double) :: r(3), v(3), r_itrs(3), v_itrs(3), r_back(3), v_back(3)
    real(c_double) :: rs(3, 2), vs(3, 2), rs_itrs(3, 2), vs_itrs(3, 2), utc_a(2), utc_b(2)
    real(c_double) :: table_mjd(2)
    type(geonav_eop) :: eop, table(2), out(1)
    type(geonav_eop) :: eops(2)
    type(geonav_frame_rotation) :: rot
    real(c_float), target :: rows(3, 3)
    type(c_ptr) :: row_ptrs(3)
    real(c_float) :: pos(3), vel(3), coef(10), angles(3), ref_coef(10)
    real(c_float), target :: ref_rows(3, 3)
    type(c_ptr) :: ref_ptrs(3)
    integer(c_int) :: status, i
    real(c_double) :: psi

    ! Time scales: TT - UTC is 69.184 s in 2024; before 1960 is refused.
    status = nav_time_convert(nav_time_utc, nav_time_tt, 2460462.5d0, 0.25d0, 0.0d0, a, b)
    call check(status == nav_time_ok, 'nav_time_convert status')
    call check(abs(((a - 2460462.5d0) + (b - 0.25d0)) * 86400d0 - 69.184d0) < 1d-6, &
               'nav_time_convert UTC to TT')
    status = nav_time_convert(nav_time_utc, nav_time_tt, 2436000.5d0, 0.0d0, 0.0d0, a, b)
    call check(status == nav_time_before_utc, 'nav_time_convert before 1960')
    status = nav_tai_minus_utc(2460462.5d0, 0.25d0, seconds)
    call check(status == nav_time_ok .and. seconds == 37.0d0, 'nav_tai_minus_utc')

    ! EOP: linear between two days.
    table_mjd = [60000.0d0, 60001.0d0]
    table(1) = geonav_eop(-0.1d0, 0.1d0, 0.3d0, 0.0d0, 0.0d0)
    table(2) = geonav_eop(-0.2d0, 0.2d0, 0.4d0, 0.0d0, 0.0d0)
    status = nav_eop_interpolate(table_mjd, table, 2, nav_eop_linear, [60000.5d0], 1, out)
    call check(status == nav_table_ok .and. abs(out(1)%xp - 0.15d0) < 1d-12 .and. &
               abs(out(1)%dut1 + 0.15d0) < 1d-12, 'nav_eop_interpolate')

    ! A rotation, with and without the optional EOP; apply and back.
    eop = geonav_eop(-0.153d0, 0.1012d0, 0.4123d0, 0.0d0, 0.0d0)
    status = nav_frame_rotation(nav_frame_gcrs, 2460462.5d0, 0.545d0, eop, rot)
    call check(status == nav_time_ok, 'nav_frame_rotation')
    r = [4382.12d0, 1410.77d0, -5543.31d0]
    v = [1.2d0, 7.1d0, 0.9d0]
    call nav_frame_apply(rot, r, v, r_itrs, v_itrs)
    call check(abs(norm2(r_itrs) - norm2(r)) < 1d-9, 'nav_frame_apply keeps the radius')
    ! m(:, i) is row i: r_itrs(i) = dot(m(:, i), r).
    call check(abs(r_itrs(2) - dot_product(rot%m(:, 2), r)) < 1d-9, 'rows are m(:, i)')
    call nav_frame_unapply(rot, r_itrs, v_itrs, r_back, v_back)
    call check(maxval(abs(r_back - r)) < 1d-9 .and. maxval(abs(v_back - v)) < 1d-12, &
               'nav_frame_unapply')
    call nav_frame_apply(rot, r, r_itrs=r_back)
    call check(maxval(abs(r_back - r_itrs)) == 0.0d0, 'nav_frame_apply without velocity')
    status = nav_frame_rotation(nav_frame_gcrs, 2460462.5d0, 0.545d0, rot=rot)
    call check(status == nav_time_ok, 'nav_frame_rotation without EOP')

    ! Two states through the array call equal the rotation of each.
    utc_a = 2460462.5d0
    utc_b = [0.545d0, 0.545d0]
    eops = eop
    rs(:, 1) = r
    rs(:, 2) = -r
    vs(:, 1) = v
    vs(:, 2) = -v
    status = nav_frame_to_itrs(nav_frame_gcrs, utc_a, utc_b, eops, 2, rs, vs, rs_itrs, vs_itrs)
    call check(status == nav_time_ok .and. maxval(abs(rs_itrs(:, 1) + rs_itrs(:, 2))) < 1d-9, &
               'nav_frame_to_itrs')

    ! A quaternion: a quarter turn about z, frame to body; body(:, 1), the
    ! first row of B, is the reference y axis.
    q = [cos(atan(1.0d0) / 2d0 * 2d0), 0.0d0, 0.0d0, sin(atan(1.0d0) / 2d0 * 2d0)]
    status = nav_quaternion_matrix(q, nav_quat_scalar_first, nav_quat_frame_to_body, body)
    call check(status == nav_attitude_ok .and. abs(body(2, 1) - 1.0d0) < 1d-15, &
               'nav_quaternion_matrix')
    status = nav_quaternion_matrix(2.0d0 * q, nav_quat_scalar_first, nav_quat_frame_to_body, body)
    call check(status == nav_attitude_not_unit, 'nav_quaternion_matrix refuses a norm of 2')

    ! The identity in the orbit frame is nav_gd_orient at zero angles.
    call nav_get_pos(pos, 35.0, 20.0, 705.0)
    vel = [-6.0, 1.0, 3.0]
    do i = 1, 3
        row_ptrs(i) = c_loc(rows(1, i))
        ref_ptrs(i) = c_loc(ref_rows(1, i))
    end do
    status = nav_quaternion_orient([1.0d0, 0.0d0, 0.0d0, 0.0d0], nav_quat_scalar_first, &
                                   nav_quat_frame_to_body, nav_attitude_orbit, pos=pos, &
                                   vel=vel, orient_mat=row_ptrs, coef=coef)
    angles = 0.0
    call nav_gd_orient(pos, vel, angles, ref_ptrs, ref_coef)
    call check(status == nav_attitude_ok .and. all(rows == ref_rows) .and. &
               all(coef == ref_coef), 'nav_quaternion_orient in the orbit frame')

    ! Slerp halfway between the identity and the quarter turn.
    table_t = [0.0d0, 1.0d0]
    table_q(:, 1) = [1.0d0, 0.0d0, 0.0d0, 0.0d0]
    table_q(:, 2) = q
    t = [0.5d0]
    status = nav_attitude_slerp(table_t, table_q, 2, t, 1, qi)
    call check(status == nav_attitude_ok .and. abs(qi(4, 1) - sin(atan(1.0d0) / 2d0)) < 1d-15, &
               'nav_attitude_slerp')
    t = [1.5d0]
    status = nav_attitude_slerp(table_t, table_q, 2, t, 1, qi)
    call check(status == nav_attitude_outside, 'nav_attitude_slerp outside')

    psi = nav_yaw_steering(pos, vel)
    call check(abs(psi) > 0.1d0 .and. abs(psi) < 10.0d0, 'nav_yaw_steering')

    if (failed) error stop 1
    print '(a)', 'frames_module: all checks passed'

end program frames_module
