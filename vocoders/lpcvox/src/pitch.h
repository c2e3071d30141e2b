#pragma once
// Pitch analysis: whitening pre-filter, cross-correlation, two-stage
// decimated period search and the check that prefers a submultiple period.
// Signals are caller-owned float arrays of the lengths given below.

// Filters x[0..length) in place with a five-tap whitening filter.
void lpc__pitch_downsample(float* x, int length);
// ac[k] = sum_{i=k}^{n-1} x[i] x[i-k] for k = 0..lag, after windowing the first
// and last `overlap` samples when overlap > 0. Returns 0.
int lpc___autocorr(const float* x, float* ac, const float* window, int overlap, int lag, int n);
// xcorr[i] = sum_{j<length} x[j] y[i+j], i < max_pitch; y holds length+max_pitch-1 values.
void lpc__pitch_xcorr(const float* x, const float* y, float* xcorr, int length, int max_pitch);
// The two lags of highest normalised correlation, best first.
void find_best_pitch(const float* xcorr, const float* y, int length, int max_pitch, int* best_pitch);
// x holds length/2 and y (length+max_pitch)/2 half-rate values; writes the
// full-rate period.
void lpc__pitch_search(const float* x, float* y, int length, int max_pitch, int* pitch);
// x: half-rate signal of (max_period+length)/2 values, max_period/2 of them
// history. Periods are full-rate. Refines *period and returns the pitch gain.
float lpc__remove_doubling(float* x, int max_period, int min_period, int length, int* period, int previous_period,
                           float previous_gain);
