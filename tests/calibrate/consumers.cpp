#include "tests/calibrate/consumers.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// libinput keeps its matrices in floats and sums each product in a double.
struct FloatMatrix {
  float val[3][3];
};

FloatMatrix Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

FloatMatrix Multiply(const FloatMatrix& m1, const FloatMatrix& m2) {
  FloatMatrix m;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      double v = 0;
      for (int i = 0; i < 3; ++i) v += m1.val[row][i] * m2.val[i][col];
      m.val[row][col] = static_cast<float>(v);
    }
  }
  return m;
}

FloatMatrix Translate(double x, double y) {
  FloatMatrix m = Identity();
  m.val[0][2] = static_cast<float>(x);
  m.val[1][2] = static_cast<float>(y);
  return m;
}

FloatMatrix Scale(double x, double y) {
  FloatMatrix m = Identity();
  m.val[0][0] = static_cast<float>(x);
  m.val[1][1] = static_cast<float>(y);
  return m;
}

double Range(const TouchAxis& axis) { return static_cast<double>(axis.maximum - axis.minimum + 1); }

}  // namespace

TslibLinear TslibReadPointercal(const std::string& text) {
  TslibLinear linear = {{1, 0, 0, 0, 1, 0, 1}, 0, 0, 0};
  FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (file == nullptr) return linear;
  for (int index = 0; index < 7; index++) {
    if (fscanf(file, "%d", &linear.a[index]) != 1) break;
  }
  if (fscanf(file, "%u %u", &linear.calResX, &linear.calResY) == 0) linear.calResX = linear.calResY = 0;
  if (fscanf(file, "%d", &linear.rot) != 1) linear.rot = 0;
  fclose(file);
  return linear;
}

// 32-bit products and sums as the machine makes them, wrapping, then the int division.
static int TslibRow(const int* a, int x, int y, int divisor) {
  uint32_t sum = static_cast<uint32_t>(a[2]) + static_cast<uint32_t>(a[0]) * static_cast<uint32_t>(x) +
                 static_cast<uint32_t>(a[1]) * static_cast<uint32_t>(y);
  return static_cast<int32_t>(sum) / divisor;
}

void TslibApply(const TslibLinear& linear, int x, int y, unsigned devResX, unsigned devResY, int* outX, int* outY) {
  int sx = TslibRow(linear.a, x, y, linear.a[6]);
  int sy = TslibRow(linear.a + 3, x, y, linear.a[6]);
  // the module's resolution fields are unsigned: so is this arithmetic
  if (devResX && linear.calResX) sx = static_cast<int>(static_cast<unsigned>(sx) * devResX / linear.calResX);
  if (devResY && linear.calResY) sy = static_cast<int>(static_cast<unsigned>(sy) * devResY / linear.calResY);
  int tmp;
  switch (linear.rot) {
    case 1:
      tmp = sx;
      sx = sy;
      sy = static_cast<int>(linear.calResX) - 1 - tmp;
      break;
    case 2:
      sx = static_cast<int>(linear.calResX) - 1 - sx;
      sy = static_cast<int>(linear.calResY) - 1 - sy;
      break;
    case 3:
      tmp = sx;
      sx = static_cast<int>(linear.calResY) - 1 - sy;
      sy = tmp;
      break;
    default: break;
  }
  *outX = sx;
  *outY = sy;
}

static bool ReadFloats(const std::string& text, const std::string& key, float* values, int count) {
  size_t at = text.find(key);
  if (at == std::string::npos) return false;
  const char* p = text.c_str() + at + key.size();
  for (int i = 0; i < count; ++i) {
    int used = 0;
    if (sscanf(p, "%f%n", &values[i], &used) != 1) return false;
    p += used;
  }
  return true;
}

bool ReadMatrix(const std::string& text, const std::string& key, float matrix[6]) {
  return ReadFloats(text, key, matrix, 6);
}

bool ReadMatrix9(const std::string& text, const std::string& key, float matrix[9]) {
  return ReadFloats(text, key, matrix, 9);
}

void LibinputApply(const float matrix[6], const TouchAxis& xAxis, const TouchAxis& yAxis, int x, int y, int width,
                   int height, double* outX, double* outY) {
  double sx = Range(xAxis), sy = Range(yAxis);
  FloatMatrix transform = {{{matrix[0], matrix[1], matrix[2]}, {matrix[3], matrix[4], matrix[5]}, {0, 0, 1}}};
  FloatMatrix unnormalise = Multiply(Translate(xAxis.minimum, yAxis.minimum), Scale(sx, sy));
  transform = Multiply(unnormalise, transform);
  FloatMatrix normalise = Multiply(Translate(-xAxis.minimum / sx, -yAxis.minimum / sy), Scale(1.0 / sx, 1.0 / sy));
  FloatMatrix m = Multiply(transform, normalise);
  // the calibrated point is kept in whole device units
  int tx = x * m.val[0][0] + y * m.val[0][1] + m.val[0][2];
  int ty = x * m.val[1][0] + y * m.val[1][1] + m.val[1][2];
  *outX = (tx - xAxis.minimum) * static_cast<double>(width) / sx;
  *outY = (ty - yAxis.minimum) * static_cast<double>(height) / sy;
}

void XServerApply(const float matrix[9], const TouchAxis& xAxis, const TouchAxis& yAxis, int x, int y, int width,
                  int height, double* outX, double* outY) {
  double sx = Range(xAxis), sy = Range(yAxis);
  double invScale[3][3] = {
      {sx, 0, static_cast<double>(xAxis.minimum)}, {0, sy, static_cast<double>(yAxis.minimum)}, {0, 0, 1}};
  double scale[3][3] = {{1.0 / sx, 0, -xAxis.minimum / sx}, {0, 1.0 / sy, -yAxis.minimum / sy}, {0, 0, 1}};
  double transform[3][3], left[3][3], m[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) transform[r][c] = matrix[r * 3 + c];
  }
  auto multiply = [](double out[3][3], double a[3][3], double b[3][3]) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        out[r][c] = 0;
        for (int i = 0; i < 3; ++i) out[r][c] += a[r][i] * b[i][c];
      }
    }
  };
  multiply(left, invScale, transform);
  multiply(m, left, scale);
  double v[3] = {static_cast<double>(x), static_cast<double>(y), 1.0};
  double p[3];
  for (int r = 0; r < 3; ++r) p[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
  double tx = p[0] / p[2], ty = p[1] / p[2];
  // the valuator range onto the screen, each end one past the last value
  *outX = (tx - xAxis.minimum) * width / sx;
  *outY = (ty - yAxis.minimum) * height / sy;
}
