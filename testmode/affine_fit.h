// The affine correction of a touch panel: the least-squares fit of raw readings to known
// screen points, x' = a*rawX + b*rawY + c and y' = d*rawX + e*rawY + f, and its text in
// the seven-integer "pointercal" form "a b c d e f s" (each coefficient times s).
#pragma once

#include <cstddef>

const int AFFINE_FIT_SCALE = 65536;  // s of the pointercal form

struct AffineFit {
  double a, b, c;  // screen x from raw x, raw y and 1
  double d, e, f;  // screen y
};

// Fits n >= 3 pairs of raw reading and screen point; gives 0, or -1 (fit untouched) when
// the readings lie on one line or there are too few of them.
int AffineFitSolve(const double* rawX, const double* rawY, const double* screenX,
                   const double* screenY, int n, AffineFit* fit);
void AffineFitApply(const AffineFit& fit, double rawX, double rawY, double* screenX, double* screenY);
// "a b c d e f s\n", each coefficient times s rounded to the nearest integer; gives the
// length as snprintf does.
int AffineFitFormat(const AffineFit& fit, char* buffer, size_t size);
// Writes that line as the file at path; gives 0, or the errno of what failed.
int AffineFitWrite(const AffineFit& fit, const char* path);
