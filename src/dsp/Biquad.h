#pragma once

namespace tessivar {

// One second-order section (direct form I) with the cookbook designs that playback uses: a
// low-pass of quality Q and a low shelf of slope S. Coefficients are made on the main
// thread; process() and reset() run on the audio thread and never allocate.
class Biquad {
public:
    // The identity filter until a design is given.
    Biquad() = default;
    // Low-pass at `cutoffHz` with quality `q` (0.7071: Butterworth) for `sampleRate` Hz.
    static Biquad lowPass(double sampleRate, double cutoffHz, double q);
    // Low shelf at `cutoffHz`, `gainDb` below it, shelf slope `slope` (1: steepest without
    // overshoot).
    static Biquad lowShelf(double sampleRate, double cutoffHz, double gainDb, double slope);

    void process(float *samples, long count) noexcept;
    // Forgets the signal history (after a non-finite value).
    void reset() noexcept;
    // The magnitude of the response at `hz` (for tests and plots).
    double magnitudeAt(double sampleRate, double hz) const;

private:
    Biquad(double b0, double b1, double b2, double a0, double a1, double a2);
    double m_b0 = 1.0, m_b1 = 0.0, m_b2 = 0.0, m_a1 = 0.0, m_a2 = 0.0;
    double m_x1 = 0.0, m_x2 = 0.0, m_y1 = 0.0, m_y2 = 0.0;
};

} // namespace tessivar
