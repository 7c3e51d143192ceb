// The affine correction of a touch panel in the device's own units: the least-squares fit
// of device readings to known screen points, x' = a*X + b*Y + c and y' = d*X + e*Y + f,
// with how well it holds: its miss at each point it was fitted on, and its miss at each
// point when that point is left out of the fit (what a new touch there would see).
#pragma once

struct AffineFit {
  double a, b, c;  // screen x from device X, device Y and 1
  double d, e, f;  // screen y
};

// Fits n >= 3 pairs of device reading and screen point; gives 0, or -1 (fit untouched) when
// the readings lie on one line or there are too few of them.
int AffineFitSolve(const double* deviceX, const double* deviceY, const double* screenX, const double* screenY, int n,
                   AffineFit* fit);
void AffineFitApply(const AffineFit& fit, double deviceX, double deviceY, double* screenX, double* screenY);
// The distance in pixels from each fitted point to its screen point, into misses[n].
void AffineFitResiduals(const AffineFit& fit, const double* deviceX, const double* deviceY, const double* screenX,
                        const double* screenY, int n, double* misses);
// For each point, the distance from its screen point of the fit made on the other n - 1
// points, into misses[n]; -1 when those others give no fit (then misses is incomplete).
int AffineFitLeaveOneOut(const double* deviceX, const double* deviceY, const double* screenX, const double* screenY,
                         int n, double* misses);
