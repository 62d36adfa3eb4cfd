// Designs the low-pass rows of the PCM converter once and prints them as a
// C++ source file (media/pcm_lowpass_table.cpp). Each row is an equiripple
// (minimax) linear-phase low-pass of 2N + 1 taps, found with the
// Parks-McClellan exchange, for a pass-band ripple of 0.1 dB and a stop band
// 96 dB down. Run through scripts/make-pcm-lowpass-table.sh.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCutOffScale = 576;        // thresholds count 1/576 of the sample rate
constexpr int kNarrowestThreshold = 22;  // the last row (threshold 0) is designed for 22/576
constexpr double kPassRippleDb = 0.1;
constexpr double kStopAttenuationDb = 96.0;
// The exchange weighs the bands for a slightly tighter pass band than the
// recorded 0.1 dB, so that the DC gain stays within 1 +- 0.0111.
constexpr double kDesignPassRippleDb = 0.09;
constexpr double kPassEdge = 0.82, kStopEdge = 1.02;
constexpr double kWidePassEdge = 0.81, kWideStopEdge = 1.04;
constexpr int kGridDensity = 24;
constexpr int kMaxIterations = 200;

struct Row {
  int threshold;
  int halfLength;
  bool wide;
};

const Row kRows[] = {{264, 18, false}, {240, 21, false}, {235, 21, false}, {216, 25, false}, {208, 25, false},
                     {198, 26, false}, {192, 28, false}, {176, 31, false}, {156, 35, false}, {144, 37, false},
                     {132, 35, true},  {108, 49, false}, {104, 51, false}, {99, 47, true},   {96, 48, true},
                     {88, 61, false},  {78, 68, false},  {72, 65, true},   {66, 76, true},   {54, 98, false},
                     {52, 102, false}, {49, 108, false}, {48, 111, false}, {44, 105, true},  {39, 137, false},
                     {36, 148, false}, {33, 162, false}, {26, 205, false}, {0, 242, false}};

// Barycentric weights of the points, scaled against overflow as in the
// classic exchange programs.
std::vector<double> Weights(const std::vector<double>& x) {
  size_t n = x.size();
  size_t step = (n - 1) / 15 + 1;
  std::vector<double> w(n);
  for (size_t i = 0; i < n; ++i) {
    double d = 1.0;
    for (size_t j = 0; j < step; ++j) {
      for (size_t k = j; k < n; k += step) {
        if (k != i) d *= 2.0 * (x[i] - x[k]);
      }
    }
    if (std::fabs(d) < 1e-300) d = 1e-300;
    w[i] = 1.0 / d;
  }
  return w;
}

// Minimax cosine series A(f) = sum a_k cos(2 pi k f), k = 0..n, for the
// bands [0, pass] (desired 1, weight 1) and [stop, 0.5] (desired 0, weight
// stopWeight); returns the 2n + 1 taps.
std::vector<double> Remez(int n, double pass, double stop, double stopWeight) {
  int r = n + 1;  // cosine terms
  std::vector<double> grid, desired, weight;
  int points = kGridDensity * r;
  double bandwidth = pass + (0.5 - stop);
  int passPoints = std::max(2, static_cast<int>(points * pass / bandwidth));
  int stopPoints = std::max(2, points - passPoints);
  for (int i = 0; i < passPoints; ++i) {
    grid.push_back(pass * i / (passPoints - 1));
    desired.push_back(1.0);
    weight.push_back(1.0);
  }
  for (int i = 0; i < stopPoints; ++i) {
    grid.push_back(stop + (0.5 - stop) * i / (stopPoints - 1));
    desired.push_back(0.0);
    weight.push_back(stopWeight);
  }
  int g = static_cast<int>(grid.size());
  std::vector<int> ext(r + 1);
  for (int i = 0; i <= r; ++i) ext[i] = static_cast<int>(static_cast<long>(i) * (g - 1) / r);

  std::vector<double> x(r + 1), y(r + 1), ad, error(g);
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    for (int i = 0; i <= r; ++i) x[i] = std::cos(2 * kPi * grid[ext[i]]);
    ad = Weights(x);
    double num = 0, den = 0, sign = 1;
    for (int i = 0; i <= r; ++i) {
      num += ad[i] * desired[ext[i]];
      den += sign * ad[i] / weight[ext[i]];
      sign = -sign;
    }
    double delta = num / den;
    sign = 1;
    for (int i = 0; i <= r; ++i) {
      y[i] = desired[ext[i]] - sign * delta / weight[ext[i]];
      sign = -sign;
    }
    auto evaluate = [&](double f) {
      double xc = std::cos(2 * kPi * f);
      double nu = 0, de = 0;
      for (int i = 0; i <= r; ++i) {
        double c = xc - x[i];
        if (std::fabs(c) < 1e-12) return y[i];
        c = ad[i] / c;
        de += c;
        nu += c * y[i];
      }
      return nu / de;
    };
    for (int i = 0; i < g; ++i) error[i] = weight[i] * (desired[i] - evaluate(grid[i]));

    // Local extrema of the error, alternating, r + 1 of the largest.
    std::vector<int> found;
    for (int i = 0; i < g; ++i) {
      double e = error[i];
      // Neighbours count only inside the same band.
      bool hasLeft = i > 0 && (i - 1 < passPoints) == (i < passPoints);
      bool hasRight = i + 1 < g && (i + 1 < passPoints) == (i < passPoints);
      if ((e > 0 && (!hasLeft || e >= error[i - 1]) && (!hasRight || e > error[i + 1])) ||
          (e < 0 && (!hasLeft || e <= error[i - 1]) && (!hasRight || e < error[i + 1]))) {
        found.push_back(i);
      }
    }
    std::vector<int> alternating;
    for (int i : found) {
      if (!alternating.empty() && (error[alternating.back()] > 0) == (error[i] > 0)) {
        if (std::fabs(error[i]) > std::fabs(error[alternating.back()])) alternating.back() = i;
      } else {
        alternating.push_back(i);
      }
    }
    while (static_cast<int>(alternating.size()) > r + 1) {
      if (std::fabs(error[alternating.front()]) < std::fabs(error[alternating.back()])) {
        alternating.erase(alternating.begin());
      } else {
        alternating.pop_back();
      }
    }
    double maxError = 0;
    for (double e : error) maxError = std::max(maxError, std::fabs(e));
    if (static_cast<int>(alternating.size()) < r + 1) break;  // cannot improve further
    bool same = alternating == ext;
    ext = alternating;
    if (same || (maxError - std::fabs(delta)) < 1e-9 * std::fabs(delta)) break;
  }
  // The final series, sampled at 2n + 1 frequencies, gives the taps.
  for (int i = 0; i <= r; ++i) x[i] = std::cos(2 * kPi * grid[ext[i]]);
  ad = Weights(x);
  {
    double num = 0, den = 0, sign = 1;
    for (int i = 0; i <= r; ++i) {
      num += ad[i] * desired[ext[i]];
      den += sign * ad[i] / weight[ext[i]];
      sign = -sign;
    }
    double delta = num / den;
    sign = 1;
    for (int i = 0; i <= r; ++i) {
      y[i] = desired[ext[i]] - sign * delta / weight[ext[i]];
      sign = -sign;
    }
  }
  int m = 2 * n + 1;
  std::vector<double> a(n + 1);
  for (int k = 0; k <= n; ++k) {
    double xc = std::cos(2 * kPi * k / m);
    double nu = 0, de = 0;
    bool exact = false;
    for (int i = 0; i <= r && !exact; ++i) {
      double c = xc - x[i];
      if (std::fabs(c) < 1e-12) {
        a[k] = y[i];
        exact = true;
        break;
      }
      c = ad[i] / c;
      de += c;
      nu += c * y[i];
    }
    if (!exact) a[k] = nu / de;
  }
  std::vector<double> taps(m);
  for (int j = 0; j <= n; ++j) {
    double v = a[0];
    for (int k = 1; k <= n; ++k) v += 2 * a[k] * std::cos(2 * kPi * k * j / m);
    taps[n + j] = taps[n - j] = v / m;
  }
  return taps;
}

struct Check {
  double rippleDb;
  double stopDb;
};

Check Measure(const std::vector<double>& taps, double pass, double stop) {
  int n = static_cast<int>(taps.size() / 2);
  double lo = 1e9, hi = -1e9, worstStop = 0;
  const int kSamples = 20000;
  for (int i = 0; i <= kSamples; ++i) {
    double f = 0.5 * i / kSamples;
    double a = taps[n];
    for (int k = 1; k <= n; ++k) a += 2 * taps[n + k] * std::cos(2 * kPi * k * f);
    if (f <= pass) {
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    } else if (f >= stop) {
      worstStop = std::max(worstStop, std::fabs(a));
    }
  }
  return {std::max(20 * std::log10(hi), -20 * std::log10(lo)), -20 * std::log10(worstStop)};
}

}  // namespace

int main() {
  double passDeviation = std::pow(10.0, kDesignPassRippleDb / 20.0) - 1.0;
  double stopDeviation = std::pow(10.0, -kStopAttenuationDb / 20.0);
  std::printf(
      "// Generated once by scripts/make-pcm-lowpass-table.sh (tools/pcm_lowpass/design.cpp);\n"
      "// do not edit. Equiripple low-pass rows of the PCM converter, each stored\n"
      "// from the outermost tap to the centre tap.\n"
      "#include \"media/pcm_lowpass_table.h\"\n\nnamespace {\n\n");
  int index = 0;
  std::vector<Check> checks;
  for (const Row& row : kRows) {
    double c = static_cast<double>(row.threshold ? row.threshold : kNarrowestThreshold) / kCutOffScale;
    double pass = (row.wide ? kWidePassEdge : kPassEdge) * c;
    double stop = (row.wide ? kWideStopEdge : kStopEdge) * c;
    std::vector<double> taps = Remez(row.halfLength, pass, stop, passDeviation / stopDeviation);
    Check check = Measure(taps, pass, stop);
    checks.push_back(check);
    std::fprintf(stderr, "row %2d T %3d N %3d: ripple %.4f dB, stop %.2f dB, centre %.9f\n", index, row.threshold,
                 row.halfLength, check.rippleDb, check.stopDb, taps[row.halfLength]);
    std::printf("// ripple %.4f dB, stop band %.2f dB down\nconst double kRow%d[%d] = {\n", check.rippleDb,
                check.stopDb, index, row.halfLength + 1);
    for (int i = 0; i <= row.halfLength; ++i) {
      std::printf("    %.17g,\n", taps[i]);
    }
    std::printf("};\n\n");
    ++index;
  }
  std::printf("}  // namespace\n\nconst PcmLowPassRow kPcmLowPassTable[kPcmLowPassRows] = {\n");
  index = 0;
  for (const Row& row : kRows) {
    std::printf("    {%d, %d, %s, %.1f, %.1f, kRow%d},\n", row.threshold, row.halfLength, row.wide ? "true" : "false",
                kPassRippleDb, kStopAttenuationDb, index);
    ++index;
  }
  std::printf("};\n");
  return 0;
}
