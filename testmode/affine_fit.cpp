#include "testmode/affine_fit.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace {

// Readings this close to one line leave the fit undetermined.
const double DEGENERATE = 1e-9;

// The 3 x 3 system M v = r, solved by Cramer's rule.
double Determinant(const double m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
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

int AffineFitSolve(const double* rawX, const double* rawY, const double* screenX,
                   const double* screenY, int n, AffineFit* fit) {
  if (n < 3) return -1;
  // Centred readings keep the normal equations well scaled for raw values in the thousands.
  double meanX = 0.0, meanY = 0.0;
  for (int i = 0; i < n; ++i) {
    meanX += rawX[i];
    meanY += rawY[i];
  }
  meanX /= n;
  meanY /= n;
  // Normal equations of the least squares: sum of u u^T over the rows u = (x, y, 1).
  double m[3][3] = {};
  double rx[3] = {}, ry[3] = {};
  for (int i = 0; i < n; ++i) {
    const double u[3] = {rawX[i] - meanX, rawY[i] - meanY, 1.0};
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

void AffineFitApply(const AffineFit& fit, double rawX, double rawY, double* screenX, double* screenY) {
  *screenX = fit.a * rawX + fit.b * rawY + fit.c;
  *screenY = fit.d * rawX + fit.e * rawY + fit.f;
}

static long long AffineFitScaled(double value) { return std::llround(value * AFFINE_FIT_SCALE); }

int AffineFitFormat(const AffineFit& fit, char* buffer, size_t size) {
  return snprintf(buffer, size, "%lld %lld %lld %lld %lld %lld %d\n", AffineFitScaled(fit.a),
                  AffineFitScaled(fit.b), AffineFitScaled(fit.c), AffineFitScaled(fit.d),
                  AffineFitScaled(fit.e), AffineFitScaled(fit.f), AFFINE_FIT_SCALE);
}

int AffineFitWrite(const AffineFit& fit, const char* path) {
  char line[160];
  AffineFitFormat(fit, line, sizeof line);
  FILE* file = fopen(path, "w");
  if (file == nullptr) return errno != 0 ? errno : EIO;
  int failed = fputs(line, file) < 0 ? (errno != 0 ? errno : EIO) : 0;
  // A full disk shows only when the buffer is flushed.
  if (fclose(file) != 0 && failed == 0) failed = errno != 0 ? errno : EIO;
  return failed;
}
