// Single-precision helpers on flat 3x3 matrices and three-float vectors.
//
// A flat matrix is nine consecutive floats: element (i, j) sits at 3i + j in
// row order and at i + 3j in column order.  transpose3d and matmpy work in
// row order, matmpy_ in column order for Fortran callers.
//
// Every product is rounded to float before it is added or subtracted and
// every sum is rounded to float: the library is built without fused
// multiply-adds, and each operation below is its own float expression, so
// the results do not depend on the compiler's choice of accumulator.
#include "geonav.h"

// Transpose of a flat matrix (the contract is in geonav.h).
//
// mat_t receives mat[0], mat[3], mat[6], mat[1], mat[4], mat[7], mat[2],
// mat[5], mat[8] in that order.
void transpose3d(const float mat[9], float mat_t[9])
{
    mat_t[0] = mat[0];
    mat_t[1] = mat[3];
    mat_t[2] = mat[6];
    mat_t[3] = mat[1];
    mat_t[4] = mat[4];
    mat_t[5] = mat[7];
    mat_t[6] = mat[2];
    mat_t[7] = mat[5];
    mat_t[8] = mat[8];
}

// Cross product in single precision (the contract is in geonav.h).
//
// Each component is the difference of two float products, written as soon
// as it is formed (x, then y, then z), which is why vc must not overlap an
// input.
int crossp_(const float va[3], const float vb[3], float vc[3])
{
    const float x_plus = va[1] * vb[2];
    const float x_minus = va[2] * vb[1];
    vc[0] = x_plus - x_minus;

    const float y_plus = va[2] * vb[0];
    const float y_minus = va[0] * vb[2];
    vc[1] = y_plus - y_minus;

    const float z_plus = va[0] * vb[1];
    const float z_minus = va[1] * vb[0];
    vc[2] = z_plus - z_minus;

    return 0;
}

// Product of two flat matrices in row order (the contract is in geonav.h).
//
// The elements are formed in index order 0 to 8.  Each starts from +0 in m3
// and receives m1(i,0)*m2(0,j), m1(i,1)*m2(1,j) and m1(i,2)*m2(2,j) in that
// order, each product rounded to float and each partial sum stored in m3
// (hence no overlap).  Starting from +0 is what turns a -0 into +0.
void matmpy(const float m1[9], const float m2[9], float m3[9])
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float &sum = m3[3 * i + j];
            sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                const float product = m1[3 * i + k] * m2[3 * k + j];
                sum = sum + product;
            }
        }
    }
}

// Product of two flat matrices in column order (the contract is in
// geonav.h).
//
// Both inputs are transposed into private copies, multiplied by matmpy and
// the result transposed into m3: the copies are what let m3 be an input.
void matmpy_(const float m1[9], const float m2[9], float m3[9])
{
    float t1[9];
    float t2[9];
    float t3[9];
    transpose3d(m1, t1);
    transpose3d(m2, t2);
    matmpy(t1, t2, t3);
    transpose3d(t3, m3);
}
