#include "calibrate/affine_fit.h"

#include <cmath>

namespace {

// Readings this close to one line leave the fit undetermined.
const double DEGENERATE = 1e-9;

// The 3 x 3 system M v = r, solved by Cramer's rule.
double Determinant(const double m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

void SolveColumns(const double m[3][3], double det, const double r[3], double v[3]) {
  for (int column = 0; column < 3; ++column) {
    double replaced[3][3];
    for (int row = 0; row < 3; ++row) {
      for (int k = 0; k < 3; ++k) replaced[row][k] = k == column ? r[row] : m[row][k];
    }
    v[column] = Determinant(replaced) / det;
  }
}

}  // namespace

int AffineFitSolve(const double* deviceX, const double* deviceY, const double* screenX, const double* screenY, int n,
                   AffineFit* fit) {
  if (n < 3) return -1;
  // Centred readings keep the normal equations well scaled for device values in the tens of
  // thousands.
  double meanX = 0.0, meanY = 0.0;
  for (int i = 0; i < n; ++i) {
    meanX += deviceX[i];
    meanY += deviceY[i];
  }
  meanX /= n;
  meanY /= n;
  // Normal equations of the least squares: sum of u u^T over the rows u = (x, y, 1).
  double m[3][3] = {};
  double rx[3] = {}, ry[3] = {};
  for (int i = 0; i < n; ++i) {
    const double u[3] = {deviceX[i] - meanX, deviceY[i] - meanY, 1.0};
    for (int row = 0; row < 3; ++row) {
      for (int k = 0; k < 3; ++k) m[row][k] += u[row] * u[k];
      rx[row] += u[row] * screenX[i];
      ry[row] += u[row] * screenY[i];
    }
  }
  double det = Determinant(m);
  double scale = m[0][0] * m[1][1] * m[2][2];
  if (!(scale > 0.0) || std::fabs(det) <= DEGENERATE * scale) return -1;
  double vx[3], vy[3];
  SolveColumns(m, det, rx, vx);
  SolveColumns(m, det, ry, vy);
  // Back from centred readings: c absorbs the means.
  fit->a = vx[0];
  fit->b = vx[1];
  fit->c = vx[2] - vx[0] * meanX - vx[1] * meanY;
  fit->d = vy[0];
  fit->e = vy[1];
  fit->f = vy[2] - vy[0] * meanX - vy[1] * meanY;
  return 0;
}

void AffineFitApply(const AffineFit& fit, double deviceX, double deviceY, double* screenX, double* screenY) {
  *screenX = fit.a * deviceX + fit.b * deviceY + fit.c;
  *screenY = fit.d * deviceX + fit.e * deviceY + fit.f;
}

void AffineFitResiduals(const AffineFit& fit, const double* deviceX, const double* deviceY, const double* screenX,
                        const double* screenY, int n, double* misses) {
  for (int i = 0; i < n; ++i) {
    double x, y;
    AffineFitApply(fit, deviceX[i], deviceY[i], &x, &y);
    misses[i] = std::hypot(x - screenX[i], y - screenY[i]);
  }
}

int AffineFitLeaveOneOut(const double* deviceX, const double* deviceY, const double* screenX, const double* screenY,
                         int n, double* misses) {
  const int MOST = 64;
  if (n < 4 || n > MOST) return -1;
  for (int out = 0; out < n; ++out) {
    double keptX[MOST], keptY[MOST], keptSX[MOST], keptSY[MOST];
    int kept = 0;
    for (int i = 0; i < n; ++i) {
      if (i == out) continue;
      keptX[kept] = deviceX[i];
      keptY[kept] = deviceY[i];
      keptSX[kept] = screenX[i];
      keptSY[kept] = screenY[i];
      kept += 1;
    }
    AffineFit fit;
    if (AffineFitSolve(keptX, keptY, keptSX, keptSY, kept, &fit) != 0) return -1;
    AffineFitResiduals(fit, deviceX + out, deviceY + out, screenX + out, screenY + out, 1, misses + out);
  }
  return 0;
}
