/*
 * Loads raw float samples and measures them: loudness, the strength of one frequency, the
 * strongest frequency in a band and where the sound ends. Positions are sample indexes throughout,
 * so the marks that AudioMarks takes from a game's output can be passed straight to the measuring
 * methods. ToneAmplitude and StrongestFrequency share the Hann and Amplitude helpers and return 0
 * for ranges of fewer than two samples.
 */
#include "tests/support/SoundRecording.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>

namespace testing_support {

SoundRecording SoundRecording::Read(const std::filesystem::path& file) {
  SoundRecording r;
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The division drops an incomplete last sample: 10 bytes give 2 samples, and only 8 bytes are
  // copied.
  r.samples_.resize(bytes.size() / sizeof(float));
  std::copy_n(bytes.data(), r.samples_.size() * sizeof(float), reinterpret_cast<char*>(r.samples_.data()));
  return r;
}

void SoundRecording::WriteTone(const std::filesystem::path& file, double hz, double seconds, float amplitude) {
  std::vector<float> tone(Samples(seconds));
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size() * sizeof(float)));
}

float SoundRecording::Rms(size_t from, size_t to) const {
  to = std::min(to, size());
  if (from >= to) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(samples_[i]) * samples_[i];
  return static_cast<float>(std::sqrt(sum / static_cast<double>(to - from)));
}

float SoundRecording::Peak(size_t from, size_t to) const {
  float peak = 0;
  for (size_t i = from; i < std::min(to, size()); ++i) peak = std::max(peak, std::fabs(samples_[i]));
  return peak;
}

namespace {
std::vector<double> Hann(size_t n) {
  std::vector<double> w(n);
  // Dividing by n - 1 needs n of at least 2, which both callers check first. For n = 5 the weights
  // are 0, 0.5, 1, 0.5, 0.
  for (size_t i = 0; i < n; ++i)
    w[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
  return w;
}

// The windowed Fourier coefficient at hz, scaled so that a sine of amplitude A gives A.
double Amplitude(const float* s, const std::vector<double>& window, double hz) {
  const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi * hz / SoundRecording::kRate);
  std::complex<double> phase = 1, sum = 0;
  double weights = 0;
  for (size_t i = 0; i < window.size(); ++i) {
    sum += window[i] * static_cast<double>(s[i]) * phase;
    weights += window[i];
    // Turning the phase by one fixed step per sample avoids a sine and cosine call for each.
    phase *= turn;
  }
  // A real sine splits evenly between hz and -hz, so the sum holds only half of A times the
  // weights; the 2 restores it.
  return 2 * std::abs(sum) / weights;
}
}  // namespace

float SoundRecording::ToneAmplitude(double hz, size_t from, size_t n) const {
  // from is tested first because size() - from is unsigned and would wrap to a huge count past the
  // end.
  n = from < size() ? std::min(n, size() - from) : 0;
  if (n < 2) return 0;
  return static_cast<float>(Amplitude(samples_.data() + from, Hann(n), hz));
}

double SoundRecording::StrongestFrequency(size_t from, size_t to, double lowHz, double highHz) const {
  to = std::min(to, size());
  if (from + 2 > to) return 0;
  const std::vector<double> window = Hann(to - from);
  auto best = [&](double low, double high, double step) {
    // Starting below zero lets the first frequency win even in silence, where each amplitude is 0;
    // on a tie the lower frequency stays.
    double at = low, strongest = -1;
    for (double hz = low; hz <= high; hz += step) {
      double a = Amplitude(samples_.data() + from, window, hz);
      if (a > strongest) strongest = a, at = hz;
    }
    return at;
  };
  // Steps of one bin (inside the window's main lobe), then a fine look around the best.
  const double bin = static_cast<double>(kRate) / static_cast<double>(window.size());
  double hz = best(lowHz, highHz, bin);
  return best(hz - bin, hz + bin, 0.1);
}

size_t SoundRecording::SilentFrom(size_t from) const {
  size_t end = size();
  while (end > from && samples_[end - 1] == 0.f) --end;
  // Matters when from lies past the end: the result is then from itself, not size().
  return std::max(end, from);
}

std::map<std::string, size_t> AudioMarks(const std::string& output) {
  std::map<std::string, size_t> marks;
  static const std::regex line(R"(^Audio mark (\S+) at sample (\d+)$)");
  std::istringstream lines(output);
  std::smatch m;
  for (std::string l; std::getline(lines, l);) {
    // The whole line must match, and a name printed twice keeps its last position.
    if (std::regex_match(l, m, line)) marks[m[1]] = std::stoul(m[2]);
  }
  return marks;
}

}  // namespace testing_support
