// soundgen: makes the game's sound effects from tones and noise.
//
//   soundgen <out folder>            writes every sound of the table below
//   soundgen <out folder> <name>...  only the named ones ("dig_loop", ...)
//   soundgen --voice <out folder> <name>...
//                                    a voice line per name: syllable bursts,
//                                    their count and pitch drawn from the name
//
// Every sound is mono, 16-bit, 22050 Hz WAV, short enough to stay small. The
// noise comes from our own generator with a fixed seed, so each run writes
// the same bytes. Looping sounds are made to wrap without a click: their tones
// complete whole cycles over the loop and their noise is cross-faded into its
// own start. "/Tovik/Audio/sounds.xml" lists which file plays for which group.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

const int kRate = 22050;
const double kTwoPi = 6.283185307179586;

typedef std::vector<float> Samples;

// Deterministic white noise in [-1, 1].
class Noise {
public:
    explicit Noise(uint32_t seed) : mState(seed) {}
    float next() {
        mState = mState * 1664525u + 1013904223u;
        return float(mState >> 8) / float(1u << 23) - 1.0f;
    }

private:
    uint32_t mState;
};

int frames(double seconds) { return int(seconds * kRate + 0.5); }

double timeOf(int i) { return double(i) / kRate; }

// A frequency that fits a whole number of cycles into a loop of that length.
double loopFrequency(double wanted, double seconds) { return std::max(1.0, std::round(wanted * seconds)) / seconds; }

// Attack and release in seconds, linear; 1 in between.
float envelope(int i, int count, double attack, double release) {
    const double t = timeOf(i);
    const double left = timeOf(count - i);
    double e = 1.0;
    if (attack > 0.0 && t < attack) e = t / attack;
    if (release > 0.0 && left < release) e = std::min(e, left / release);
    return float(e);
}

// Falls away exponentially after a short attack: a pluck or a hit.
float decay(int i, double attack, double halfLife) {
    const double t = timeOf(i);
    if (t < attack) return float(t / attack);
    return float(std::pow(0.5, (t - attack) / halfLife));
}

// One-pole low pass; cutoff in Hz.
void lowPass(Samples& s, double cutoff, int passes = 1) {
    const float a = float(1.0 - std::exp(-kTwoPi * cutoff / kRate));
    for (int p = 0; p < passes; ++p) {
        float y = 0.0f;
        for (float& x : s) {
            y += a * (x - y);
            x = y;
        }
    }
}

void highPass(Samples& s, double cutoff) {
    Samples low = s;
    lowPass(low, cutoff);
    for (size_t i = 0; i < s.size(); ++i) s[i] -= low[i];
}

Samples noise(int count, uint32_t seed) {
    Noise n(seed);
    Samples s(size_t(count), 0.0f);
    for (float& x : s) x = n.next();
    return s;
}

// Noise of that length whose end runs into its start, for loops: the last
// fade frames are blended with the noise that precedes the loop's start.
Samples loopNoise(int count, uint32_t seed, double cutoffLow, double cutoffHigh) {
    const int fade = std::min(count / 4, frames(0.05));
    Samples s = noise(count + fade, seed);
    if (cutoffHigh > 0.0) lowPass(s, cutoffHigh, 2);
    if (cutoffLow > 0.0) highPass(s, cutoffLow);
    Samples out(s.begin() + fade, s.end());
    for (int i = 0; i < fade; ++i) {
        const float w = float(i) / float(fade);
        out[size_t(count - fade + i)] = out[size_t(count - fade + i)] * (1.0f - w) + s[size_t(i)] * w;
    }
    return out;
}

void normalise(Samples& s, float peak) {
    float most = 0.0f;
    for (float x : s) most = std::max(most, std::fabs(x));
    if (most <= 0.0f) return;
    for (float& x : s) x *= peak / most;
}

// A tone of sine partials (frequency multiple, weight), with an optional
// vibrato; freq(t) gives the fundamental over time.
Samples partials(int count, const std::function<double(double)>& freq,
                 const std::vector<std::pair<double, double>>& parts) {
    Samples s(size_t(count), 0.0f);
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
        double v = 0.0;
        for (const auto& part : parts) v += part.second * std::sin(phase * part.first);
        s[size_t(i)] = float(v);
        phase += kTwoPi * freq(timeOf(i)) / kRate;
    }
    return s;
}

Samples steady(int count, double f, const std::vector<std::pair<double, double>>& parts) {
    return partials(count, [f](double) { return f; }, parts);
}

void mix(Samples& into, const Samples& add, float gain) {
    for (size_t i = 0; i < into.size() && i < add.size(); ++i) into[i] += add[i] * gain;
}

void shape(Samples& s, const std::function<float(int)>& e) {
    for (size_t i = 0; i < s.size(); ++i) s[i] *= e(int(i));
}

// A hum that wraps: whole cycles of its partials and a gentle wobble of
// loudness that also completes whole cycles.
Samples loopHum(double seconds, double wanted, const std::vector<std::pair<double, double>>& parts, double wobble,
                double wobbleDepth) {
    const int n = frames(seconds);
    const double f = loopFrequency(wanted, seconds);
    const double w = loopFrequency(wobble, seconds);
    Samples s = steady(n, f, parts);
    shape(s, [&](int i) { return float(1.0 - wobbleDepth * 0.5 * (1.0 - std::cos(kTwoPi * w * timeOf(i)))); });
    return s;
}

// The sounds, each named after its file.
struct SoundDef {
    std::string name;
    std::function<Samples()> make;
};

Samples digTap() {
    const int n = frames(0.16);
    Samples s = noise(n, 11);
    lowPass(s, 1800.0, 2);
    shape(s, [](int i) { return decay(i, 0.004, 0.03); });
    Samples thump = partials(n, [](double t) { return 140.0 - 200.0 * t; }, {{1.0, 1.0}});
    shape(thump, [](int i) { return decay(i, 0.003, 0.04); });
    mix(s, thump, 0.6f);
    return s;
}

Samples digLoop() {
    const double seconds = 0.5;
    Samples s = loopNoise(frames(seconds), 12, 120.0, 1400.0);
    // Grains of crunch, eight to the loop, so the loop wraps on a grain.
    const double rate = loopFrequency(16.0, seconds);
    shape(s, [&](int i) {
        const double grain = 0.5 + 0.5 * std::cos(kTwoPi * rate * timeOf(i));
        return float(0.45 + 0.55 * grain * grain * grain);
    });
    return s;
}

Samples chime(double base, double seconds, uint32_t sparkleSeed) {
    const int n = frames(seconds);
    Samples s = steady(n, base, {{1.0, 1.0}, {2.0, 0.5}, {3.0, 0.25}, {4.2, 0.15}});
    Samples upper = steady(n, base * 1.5, {{1.0, 0.6}, {2.0, 0.2}});
    shape(upper, [&](int i) { return timeOf(i) < 0.08 ? 0.0f : decay(i - frames(0.08), 0.004, 0.12); });
    shape(s, [](int i) { return decay(i, 0.005, 0.12); });
    mix(s, upper, 0.8f);
    if (sparkleSeed != 0) {
        Samples air = noise(n, sparkleSeed);
        highPass(air, 4000.0);
        shape(air, [](int i) { return decay(i, 0.01, 0.08); });
        mix(s, air, 0.25f);
    }
    return s;
}

Samples starDead() {
    const int n = frames(0.45);
    Samples s = partials(n, [](double t) { return 520.0 * std::pow(0.35, t / 0.45); }, {{1.0, 1.0}, {2.0, 0.3}});
    shape(s, [n](int i) { return envelope(i, n, 0.01, 0.15); });
    return s;
}

Samples blip() {
    const int n = frames(0.12);
    Samples s = partials(n, [](double t) { return 700.0 + 2500.0 * t; }, {{1.0, 1.0}, {3.0, 0.2}});
    shape(s, [](int i) { return decay(i, 0.003, 0.03); });
    return s;
}

Samples boil() {
    const int n = frames(0.55);
    Samples s(size_t(n), 0.0f);
    Noise pick(51);
    // Bubbles: short rising blips at scattered times.
    for (int b = 0; b < 14; ++b) {
        const int start = int((pick.next() * 0.5f + 0.5f) * float(n - frames(0.06)));
        const double f = 300.0 + 250.0 * (pick.next() * 0.5 + 0.5);
        Samples bubble = partials(frames(0.06), [f](double t) { return f * (1.0 + 6.0 * t); }, {{1.0, 1.0}});
        shape(bubble, [](int i) { return decay(i, 0.002, 0.012); });
        for (size_t i = 0; i < bubble.size(); ++i) s[size_t(start) + i] += bubble[i];
    }
    Samples hiss = noise(n, 52);
    lowPass(hiss, 2500.0);
    mix(s, hiss, 0.15f);
    shape(s, [n](int i) { return envelope(i, n, 0.02, 0.15); });
    return s;
}

Samples crack() {
    const int n = frames(0.3);
    Samples s = noise(n, 61);
    highPass(s, 1500.0);
    shape(s, [](int i) { return decay(i, 0.001, 0.025); });
    Samples tail = noise(n, 62);
    lowPass(tail, 900.0);
    shape(tail, [](int i) { return decay(i, 0.01, 0.07); });
    mix(s, tail, 0.7f);
    return s;
}

Samples freeze() {
    const int n = frames(0.5);
    Samples s(size_t(n), 0.0f);
    const double notes[] = {1760.0, 2349.3, 2637.0, 3136.0, 3520.0};
    for (int k = 0; k < 5; ++k) {
        Samples tone = steady(n, notes[k], {{1.0, 1.0}});
        const int start = frames(0.05 * k);
        shape(tone, [start](int i) { return i < start ? 0.0f : decay(i - start, 0.002, 0.06); });
        mix(s, tone, 0.5f);
    }
    return s;
}

Samples condense() {
    const int n = frames(0.4);
    Samples s = noise(n, 71);
    lowPass(s, 3000.0, 2);
    highPass(s, 400.0);
    shape(s, [n](int i) { return envelope(i, n, 0.12, 0.2); });
    return s;
}

// The spouts: steam hisses, water gurgles, ooze glugs.
Samples spoutLoop(int fluid) {
    const double seconds = 0.5;
    const int n = frames(seconds);
    if (fluid == 0) return loopNoise(n, 81, 2000.0, 7000.0);
    Samples s = loopNoise(n, uint32_t(82 + fluid), 150.0, fluid == 1 ? 1600.0 : 600.0);
    const double rate = loopFrequency(fluid == 1 ? 10.0 : 6.0, seconds);
    Samples body = loopHum(seconds, fluid == 1 ? 220.0 : 90.0, {{1.0, 1.0}, {2.0, 0.3}}, rate, 0.8);
    mix(s, body, 0.35f);
    return s;
}

Samples spoutStart(int fluid) {
    const int n = frames(0.22);
    Samples s = noise(n, uint32_t(91 + fluid));
    lowPass(s, fluid == 0 ? 6000.0 : (fluid == 1 ? 1800.0 : 700.0), 2);
    shape(s, [](int i) { return decay(i, 0.005, 0.05); });
    const double f = fluid == 0 ? 900.0 : (fluid == 1 ? 420.0 : 160.0);
    Samples pop = partials(n, [f](double t) { return f * (1.0 + 2.0 * t); }, {{1.0, 1.0}});
    shape(pop, [](int i) { return decay(i, 0.002, 0.03); });
    mix(s, pop, 0.6f);
    return s;
}

Samples motorLoop() {
    Samples s = loopHum(0.5, 110.0, {{1.0, 1.0}, {2.0, 0.5}, {3.0, 0.3}, {5.0, 0.1}}, 8.0, 0.25);
    mix(s, loopNoise(frames(0.5), 111, 200.0, 1200.0), 0.15f);
    return s;
}

Samples impact() {
    const int n = frames(0.2);
    Samples s = partials(n, [](double t) { return 95.0 - 120.0 * t; }, {{1.0, 1.0}, {2.3, 0.3}});
    shape(s, [](int i) { return decay(i, 0.002, 0.035); });
    Samples knock = noise(n, 121);
    lowPass(knock, 1200.0);
    shape(knock, [](int i) { return decay(i, 0.001, 0.012); });
    mix(s, knock, 0.5f);
    return s;
}

Samples switchLoop() {
    Samples s = loopHum(0.5, 60.0, {{1.0, 0.6}, {2.0, 0.5}, {3.0, 0.4}, {5.0, 0.3}, {7.0, 0.2}}, 4.0, 0.3);
    mix(s, loopNoise(frames(0.5), 131, 3000.0, 0.0), 0.08f);
    return s;
}

// Pops grow with the balloon: 0 small, 1 medium, 2 large.
Samples balloonPop(int size, bool steam) {
    const double seconds = 0.18 + 0.08 * size;
    const int n = frames(seconds);
    Samples s = noise(n, uint32_t(141 + size + (steam ? 10 : 0)));
    lowPass(s, steam ? 5000.0 : 2500.0 - 500.0 * size);
    shape(s, [size](int i) { return decay(i, 0.001, 0.02 + 0.01 * size); });
    if (!steam) {
        const double f = 260.0 - 60.0 * size;
        Samples splash = partials(n, [f](double t) { return f * (1.0 - 0.6 * t); }, {{1.0, 1.0}, {1.5, 0.4}});
        shape(splash, [size](int i) { return decay(i, 0.004, 0.04 + 0.02 * size); });
        mix(s, splash, 0.6f);
    } else {
        Samples hiss = noise(n, uint32_t(161 + size));
        highPass(hiss, 3000.0);
        shape(hiss, [n](int i) { return envelope(i, n, 0.02, 0.1); });
        mix(s, hiss, 0.4f);
    }
    return s;
}

// Fans: blowing is a broad rush, sucking a narrower, rising one.
Samples fanLoop(bool sucking) {
    const double seconds = 0.6;
    Samples s = loopNoise(frames(seconds), sucking ? 171u : 172u, sucking ? 500.0 : 150.0, sucking ? 3500.0 : 1500.0);
    const double w = loopFrequency(sucking ? 5.0 : 3.0, seconds);
    shape(s, [&](int i) { return float(0.8 + 0.2 * std::cos(kTwoPi * w * timeOf(i))); });
    mix(s, loopHum(seconds, sucking ? 180.0 : 75.0, {{1.0, 1.0}, {2.0, 0.4}}, w, 0.0), 0.15f);
    return s;
}

// The results tube's wind: a soft, low rush that swells and ebbs twice per
// loop, whole cycles so the loop never jumps.
Samples windLoop() {
    const double seconds = 3.0;
    Samples s = loopNoise(frames(seconds), 390u, 80.0, 900.0);
    const double w = loopFrequency(0.66, seconds);
    shape(s, [&](int i) { return float(0.55 + 0.45 * std::sin(kTwoPi * w * timeOf(i))); });
    return s;
}

Samples ambientSuction() {
    Samples s = loopHum(0.6, 55.0, {{1.0, 1.0}, {2.0, 0.6}, {4.0, 0.2}}, 1.7, 0.3);
    mix(s, loopNoise(frames(0.6), 181, 80.0, 500.0), 0.3f);
    return s;
}

// Temperature rays: cold rings high and glassy, hot roars, matter hums
// deep, sludge bubbles, turf rustles.
Samples rayLoop(int type) {
    const double seconds = 0.5;
    switch (type) {
        case 0: return loopHum(seconds, 880.0, {{1.0, 1.0}, {2.01, 0.4}, {3.0, 0.2}}, 6.0, 0.3);
        case 1: {
            Samples s = loopNoise(frames(seconds), 191, 100.0, 900.0);
            mix(s, loopHum(seconds, 130.0, {{1.0, 1.0}, {2.0, 0.5}}, 10.0, 0.4), 0.5f);
            return s;
        }
        case 2: return loopHum(seconds, 65.0, {{1.0, 1.0}, {2.0, 0.7}, {3.0, 0.5}, {4.0, 0.3}}, 2.0, 0.2);
        case 3: {
            Samples s = loopHum(seconds, 98.0, {{1.0, 1.0}, {1.5, 0.5}}, 8.0, 0.7);
            mix(s, loopNoise(frames(seconds), 193, 60.0, 400.0), 0.4f);
            return s;
        }
        default: {
            Samples s = loopNoise(frames(seconds), 194, 1500.0, 6000.0);
            const double w = loopFrequency(12.0, seconds);
            shape(s, [&](int i) { return float(0.5 + 0.5 * std::fabs(std::sin(kTwoPi * w * 0.5 * timeOf(i)))); });
            return s;
        }
    }
}

Samples portalDoor(bool closing) {
    const int n = frames(0.6);
    Samples s = partials(n, [closing](double t) { return closing ? 180.0 - 100.0 * t : 80.0 + 140.0 * t; },
                         {{1.0, 1.0}, {2.0, 0.5}, {3.0, 0.3}});
    shape(s, [n](int i) { return envelope(i, n, 0.05, 0.25); });
    Samples rumble = noise(n, closing ? 201u : 202u);
    lowPass(rumble, 300.0, 2);
    mix(s, rumble, 1.5f);
    return s;
}

// A touch spout's valve: a click and a short hiss opening (falling pitch
// closing).
Samples valveTurn(bool closing) {
    const int n = frames(0.16);
    Samples s = partials(n, [closing](double t) { return closing ? 900.0 - 400.0 * t : 500.0 + 400.0 * t; },
                         {{1.0, 1.0}, {2.0, 0.3}});
    shape(s, [](int i) { return decay(i, 0.002, 0.05); });
    return s;
}

// The spray device's first feed: a rising whirr.
Samples particlotronStart() {
    const int n = frames(0.5);
    Samples s = partials(n, [](double t) { return 220.0 + 660.0 * t * t; }, {{1.0, 1.0}, {1.5, 0.4}, {3.0, 0.2}});
    shape(s, [](int i) { return decay(i, 0.02, 0.25); });
    return s;
}

// Goal doors: a light coming on (the door raises its pitch as it fills), the
// hum of a full door while fluid keeps coming, and the door sliding open.
// A bomb's fuse hissing up to its flash: noise rising in pitch.
Samples bombFlash() {
    const int n = frames(0.5);
    Samples s = noise(n, 601);
    lowPass(s, 3000.0, 2);
    shape(s, [n](int i) { return envelope(i, n, 0.05, 0.05) * float(0.4 + 0.6 * double(i) / n); });
    Samples tick = partials(n, [](double t) { return 900.0 + 900.0 * t; }, {{1.0, 0.4}});
    shape(tick, [n](int i) { return envelope(i, n, 0.01, 0.05); });
    mix(s, tick, 0.5f);
    return s;
}

// The blast: a deep thump under a burst of noise.
Samples bombExplode() {
    const int n = frames(0.7);
    Samples s = noise(n, 611);
    lowPass(s, 900.0, 2);
    shape(s, [](int i) { return decay(i, 0.002, 0.18); });
    Samples boom = partials(n, [](double t) { return 70.0 - 40.0 * t; }, {{1.0, 1.0}, {1.5, 0.4}});
    shape(boom, [](int i) { return decay(i, 0.004, 0.2); });
    mix(s, boom, 0.9f);
    return s;
}

// A momentary switch's button going in and coming back out.
Samples switchClick(bool press) {
    const int n = frames(0.1);
    const double base = press ? 1300.0 : 900.0;
    Samples s = partials(n, [base](double) { return base; }, {{1.0, 1.0}, {2.7, 0.3}});
    shape(s, [](int i) { return decay(i, 0.001, 0.015); });
    return s;
}

Samples doorLight() {
    const int n = frames(0.14);
    Samples s = steady(n, 1046.5, {{1.0, 1.0}, {2.0, 0.35}, {3.0, 0.1}});
    shape(s, [](int i) { return decay(i, 0.002, 0.035); });
    return s;
}

Samples doorFullLoop() {
    const double seconds = 0.5;
    Samples s = loopHum(seconds, 220.0, {{1.0, 1.0}, {1.5, 0.5}, {2.0, 0.35}}, 4.0, 0.35);
    mix(s, loopNoise(frames(seconds), 211, 2000.0, 6000.0), 0.08f);
    return s;
}

Samples doorOpen() {
    const int n = frames(0.6);
    Samples s = noise(n, 221);
    lowPass(s, 1200.0, 2);
    shape(s, [n](int i) { return envelope(i, n, 0.05, 0.3); });
    Samples rise = partials(n, [](double t) { return 260.0 + 400.0 * t; }, {{1.0, 1.0}, {2.0, 0.4}});
    shape(rise, [n](int i) { return envelope(i, n, 0.02, 0.35); });
    mix(s, rise, 0.6f);
    return s;
}

// Temperature rays: each kind switching on (rising) and off (falling) in
// its own register, a matter beam breaking ice, a beam turning to sludge.
Samples raySwitch(int kind, bool on) {
    const double bases[] = {880.0, 330.0, 523.3, 196.0, 246.9};
    const double f0 = bases[kind];
    const int n = frames(0.25);
    Samples s = partials(n, [=](double t) { return on ? f0 * (0.6 + 1.6 * t) : f0 * (1.0 - 1.6 * t); },
                         {{1.0, 1.0}, {2.0, 0.3}, {3.0, 0.1}});
    shape(s, [n](int i) { return envelope(i, n, 0.01, 0.08); });
    return s;
}

Samples rayIceBreak() {
    const int n = frames(0.2);
    Samples s = noise(n, 341);
    highPass(s, 2500.0);
    shape(s, [](int i) { return decay(i, 0.002, 0.03); });
    Samples ping = steady(n, 2093.0, {{1.0, 1.0}, {2.7, 0.4}});
    shape(ping, [](int i) { return decay(i, 0.002, 0.05); });
    mix(s, ping, 0.5f);
    return s;
}

Samples rayCorrupted() {
    const int n = frames(0.5);
    Samples s = partials(n, [](double t) { return 150.0 - 120.0 * t + 20.0 * std::sin(kTwoPi * 9.0 * t); },
                         {{1.0, 1.0}, {1.5, 0.5}, {2.0, 0.3}});
    Samples murk = noise(n, 342);
    lowPass(murk, 600.0, 2);
    mix(s, murk, 0.5f);
    shape(s, [n](int i) { return envelope(i, n, 0.03, 0.2); });
    return s;
}

// The interface clicks: a short low tick as a finger goes down on a button,
// a higher one as it lifts.
Samples uiClick(bool down) {
    const int n = frames(0.06);
    const double base = down ? 700.0 : 1500.0;
    Samples s = partials(n, [base](double) { return base; }, {{1.0, 1.0}, {3.1, 0.2}});
    shape(s, [](int i) { return decay(i, 0.001, 0.008); });
    return s;
}

// The win jingles: a rising run of plucked notes, longer for more stars, in
// a bright major key for the hero and a cooler minor one for the agents.
Samples winJingle(int stars, bool agents) {
    const double major[] = {523.25, 659.25, 783.99, 1046.5};
    const double minor[] = {440.0, 523.25, 659.25, 880.0};
    const double* scale = agents ? minor : major;
    const int count = 1 + std::clamp(stars, 1, 3);
    Samples s;
    for (int k = 0; k < count; ++k) {
        const bool last = k == count - 1;
        const int n = frames(last ? 0.45 : 0.12);
        const double f = scale[k];
        Samples tone = partials(n, [f](double) { return f; }, {{1.0, 1.0}, {2.0, 0.35}, {3.0, 0.12}});
        shape(tone, [n, last](int i) { return decay(i, 0.004, last ? 0.25 : 0.07) * envelope(i, n, 0.0, 0.02); });
        s.insert(s.end(), tone.begin(), tone.end());
    }
    return s;
}

// The menu music: a short tune of eight plucked notes that loops. Every note
// holds whole cycles and starts and ends silent, so the loop never clicks.
// Each storyline has its own tune: the notes of the scale and their length.
Samples musicLoop(const std::vector<double>& scale, double note) {
    Samples s;
    for (double wanted : scale) {
        const int n = frames(note);
        Samples tone = steady(n, loopFrequency(wanted, note), {{1.0, 1.0}, {2.0, 0.3}, {3.0, 0.1}});
        shape(tone, [n](int i) { return decay(i, 0.01, 0.08) * envelope(i, n, 0.0, 0.02); });
        Samples bass = steady(n, loopFrequency(wanted / 4.0, note), {{1.0, 1.0}});
        shape(bass, [n](int i) { return envelope(i, n, 0.02, 0.02); });
        mix(tone, bass, 0.25f);
        s.insert(s.end(), tone.begin(), tone.end());
    }
    return s;
}

Samples musicLoop() {
    return musicLoop({261.63, 329.63, 392.00, 523.25, 440.00, 392.00, 329.63, 293.66}, 0.25);
}

// The villain story's menu: slower, in a minor key, falling.
Samples musicZorbLoop() {
    return musicLoop({220.00, 261.63, 329.63, 311.13, 293.66, 261.63, 246.94, 207.65}, 0.3);
}

// The agents' menu: quick and jumpy.
Samples musicAgentsLoop() {
    return musicLoop({392.00, 493.88, 587.33, 493.88, 440.00, 587.33, 659.25, 392.00}, 0.2);
}

// A calendar gift unwrapping: three rising chimes a fifth apart, close together.
Samples giftUnwrap() {
    Samples s = chime(784.0, 0.55, 0);
    const double notes[2][3] = {{1046.5, 0.07, 0.8}, {1568.0, 0.14, 0.6}};
    for (const auto& note : notes) {
        Samples later(size_t(frames(note[1])), 0.0f);
        const Samples tone = chime(note[0], 0.4, 0);
        later.insert(later.end(), tone.begin(), tone.end());
        mix(s, later, float(note[2]));
    }
    return s;
}

// The level tunes: the menu loop's voice over another run of notes, a bass
// two octaves down. Each story has its own key and pace.
Samples levelLoop(const std::vector<double>& notes, double note, double bassShare) {
    Samples s;
    for (double wanted : notes) {
        const int n = frames(note);
        Samples tone = steady(n, loopFrequency(wanted, note), {{1.0, 1.0}, {2.0, 0.25}, {4.0, 0.05}});
        shape(tone, [n](int i) { return decay(i, 0.02, 0.12) * envelope(i, n, 0.0, 0.02); });
        Samples bass = steady(n, loopFrequency(wanted / 4.0, note), {{1.0, 1.0}, {2.0, 0.2}});
        shape(bass, [n](int i) { return envelope(i, n, 0.02, 0.02); });
        mix(tone, bass, float(bassShare));
        s.insert(s.end(), tone.begin(), tone.end());
    }
    return s;
}

// The title menu: a leaf rustle behind the finger, the gnome's squeaks as he
// pops up, sinks and slides, and a rising slide-whistle when play is tapped.
Samples leafRustle() {
    const int n = frames(0.25);
    Samples s = noise(n, 3371);
    lowPass(s, 5000.0);
    highPass(s, 1500.0);
    shape(s, [n](int i) { return envelope(i, n, 0.02, 0.15); });
    normalise(s, 0.5f);
    return s;
}

Samples gnomeSqueak(double from, double to, double seconds) {
    const int n = frames(seconds);
    Samples s = partials(n, [=](double t) { return from + (to - from) * t / seconds; }, {{1.0, 1.0}, {2.0, 0.25}});
    shape(s, [n](int i) { return envelope(i, n, 0.01, 0.05); });
    normalise(s, 0.6f);
    return s;
}

Samples menuPlay() {
    const int n = frames(0.6);
    Samples s = partials(n, [](double t) { return 300.0 * std::pow(3.0, t / 0.6); }, {{1.0, 1.0}, {2.0, 0.15}});
    shape(s, [n](int i) { return envelope(i, n, 0.02, 0.2); });
    normalise(s, 0.7f);
    return s;
}

std::vector<SoundDef> soundTable() {
    std::vector<SoundDef> table = {
        {"dig_tap", digTap},
        {"dig_loop", digLoop},
        {"star_filled", [] { return chime(659.3, 0.6, 0); }},
        {"star_filled_steam", [] { return chime(783.99, 0.6, 31); }},
        {"star_dead", starDead},
        {"star_partial", blip},
        {"pool_boil", boil},
        {"block_crack", crack},
        {"pool_freeze", freeze},
        {"pool_condense", condense},
        {"motor_loop", motorLoop},
        {"impact", impact},
        {"switch_loop", switchLoop},
        {"fan_blow_loop", [] { return fanLoop(false); }},
        {"fan_suck_loop", [] { return fanLoop(true); }},
        {"suction_loop", ambientSuction},
        {"portal_open", [] { return portalDoor(false); }},
        {"portal_close", [] { return portalDoor(true); }},
        {"touch_spout_open", [] { return valveTurn(false); }},
        {"touch_spout_close", [] { return valveTurn(true); }},
        {"particlotron_start", particlotronStart},
    };
    const char* fluids[] = {"steam", "water", "ooze"};
    for (int f = 0; f < 3; ++f) {
        table.push_back({std::string("spout_") + fluids[f] + "_loop", [f] { return spoutLoop(f); }});
        table.push_back({std::string("spout_") + fluids[f] + "_start", [f] { return spoutStart(f); }});
    }
    const char* sizes[] = {"small", "medium", "large"};
    for (int k = 0; k < 3; ++k) {
        table.push_back({std::string("balloon_pop_") + sizes[k], [k] { return balloonPop(k, false); }});
        table.push_back({std::string("balloon_steam_") + sizes[k], [k] { return balloonPop(k, true); }});
    }
    const char* rays[] = {"cold", "hot", "matter", "sludge", "turf"};
    for (int k = 0; k < 5; ++k) table.push_back({std::string("ray_") + rays[k] + "_loop", [k] { return rayLoop(k); }});
    for (int k = 0; k < 5; ++k) {
        table.push_back({std::string("ray_") + rays[k] + "_on", [k] { return raySwitch(k, true); }});
        table.push_back({std::string("ray_") + rays[k] + "_off", [k] { return raySwitch(k, false); }});
    }
    table.push_back({"ray_ice_break", rayIceBreak});
    table.push_back({"ray_corrupted", rayCorrupted});
    table.push_back({"door_light", doorLight});
    table.push_back({"door_full_loop", doorFullLoop});
    table.push_back({"door_open", doorOpen});
    table.push_back({"bomb_flash", bombFlash});
    table.push_back({"bomb_explode", bombExplode});
    table.push_back({"switch_press", [] { return switchClick(true); }});
    table.push_back({"switch_release", [] { return switchClick(false); }});
    table.push_back({"music_menu_loop", [] { return musicLoop(); }});
    table.push_back({"ui_click_down", [] { return uiClick(true); }});
    table.push_back({"ui_click_up", [] { return uiClick(false); }});
    table.push_back({"music_zorb_loop", musicZorbLoop});
    table.push_back({"music_agents_loop", musicAgentsLoop});
    table.push_back({"music_level_dig_a", [] {
                         return levelLoop({293.66, 369.99, 440.0, 369.99, 329.63, 440.0, 493.88, 440.0}, 0.25, 0.25);
                     }});
    table.push_back({"music_level_dig_b", [] {
                         return levelLoop({392.0, 329.63, 293.66, 329.63, 392.0, 440.0, 392.0, 293.66}, 0.25, 0.25);
                     }});
    table.push_back({"music_level_ooze", [] {
                         return levelLoop({220.0, 261.63, 246.94, 207.65, 220.0, 329.63, 311.13, 246.94}, 0.3, 0.4);
                     }});
    table.push_back({"music_level_agents_a", [] {
                         return levelLoop({246.94, 293.66, 246.94, 369.99, 349.23, 293.66, 246.94, 220.0}, 0.2, 0.35);
                     }});
    table.push_back({"music_level_agents_b", [] {
                         return levelLoop({329.63, 246.94, 277.18, 329.63, 369.99, 329.63, 277.18, 246.94}, 0.2, 0.35);
                     }});
    // The story shows' soundtrack: a slow, wandering tune under the puppets.
    table.push_back({"music_puppet_show", [] {
                         return levelLoop({261.63, 329.63, 392.0, 349.23, 293.66, 349.23, 440.0, 392.0}, 0.4, 0.3);
                     }});
    table.push_back({"gift_unwrap", giftUnwrap});
    table.push_back({"menu_play", menuPlay});
    table.push_back({"menu_leaf_rustle", leafRustle});
    // The story hub: the monitors' static hiss (looped) and the tick of a desk lamp.
    table.push_back({"hub_static_loop", [] {
                         Samples s = loopNoise(frames(1.0), 395, 200.0, 6000.0);
                         normalise(s, 0.5f);
                         return s;
                     }});
    table.push_back({"hub_light_tick", [] {
                         const int n = frames(0.08);
                         Samples s = partials(n, [](double) { return 1900.0; }, {{1.0, 1.0}, {2.7, 0.3}});
                         shape(s, [](int i) { return decay(i, 0.001, 0.012); });
                         normalise(s, 0.6f);
                         return s;
                     }});
    table.push_back({"gnome_up", [] { return gnomeSqueak(500.0, 900.0, 0.18); }});
    table.push_back({"gnome_down", [] { return gnomeSqueak(900.0, 400.0, 0.2); }});
    table.push_back({"gnome_slide_out", [] { return gnomeSqueak(700.0, 500.0, 0.25); }});
    table.push_back({"gnome_slide_in", [] { return gnomeSqueak(500.0, 700.0, 0.25); }});
    table.push_back({"music_menu_snow", [] {
                         return levelLoop({392.0, 440.0, 493.88, 587.33, 493.88, 440.0, 392.0, 329.63}, 0.3, 0.3);
                     }});
    // A low double buzz: a wrong tap on a lock pad.
    table.push_back({"ui_error_buzz", [] {
                         const int n = frames(0.3);
                         Samples s = partials(n, [](double) { return 140.0; }, {{1.0, 1.0}, {3.0, 0.5}, {5.0, 0.25}});
                         shape(s, [n](int i) {
                             const int half = n / 2;
                             return i < half ? envelope(i, half, 0.01, 0.05) : envelope(i - half, n - half, 0.01, 0.05);
                         });
                         normalise(s, 0.6f);
                         return s;
                     }});
    table.push_back({"Liquids/JAWWDP01", [] { return spoutStart(1); }});
    // The results music by story: a short rising tune played once.
    table.push_back({"music_results_tovik", [] {
                         return musicLoop({392.0, 493.88, 587.33, 783.99, 659.25, 587.33, 783.99, 1046.5}, 0.22);
                     }});
    table.push_back({"music_results_zorb", [] {
                         return musicLoop({220.0, 329.63, 261.63, 392.0, 311.13, 415.3, 392.0, 440.0}, 0.28);
                     }});
    table.push_back({"music_results_agents", [] {
                         return musicLoop({293.66, 349.23, 440.0, 349.23, 523.25, 440.0, 587.33, 698.46}, 0.2);
                     }});
    table.push_back({"results_wind_loop", windLoop});
    for (int stars = 1; stars <= 3; ++stars) {
        table.push_back({"win_tovik_" + std::to_string(stars), [stars] { return winJingle(stars, false); }});
        table.push_back({"win_agents_" + std::to_string(stars), [stars] { return winJingle(stars, true); }});
    }
    return table;
}

// A made-up voice line: two to five syllables, each a voiced vowel (a
// gliding fundamental with two formant-like partials) behind a short
// consonant of filtered noise, with small gaps. Everything is drawn from the
// name, so each line keeps its own voice and rhythm run after run; the whole
// line stays under a second.
Samples voiceLine(const std::string& name) {
    uint32_t seed = 2166136261u;
    for (char c : name) seed = (seed ^ uint8_t(c)) * 16777619u;
    Noise draw(seed);
    auto uniform = [&draw](double lo, double hi) { return lo + (hi - lo) * 0.5 * (double(draw.next()) + 1.0); };
    const int syllables = 2 + int(uniform(0.0, 3.99));
    const double pitch = uniform(110.0, 240.0);
    Samples s;
    for (int k = 0; k < syllables; ++k) {
        const double length = uniform(0.07, 0.12);
        const int n = frames(length);
        const double start = pitch * uniform(0.9, 1.2), end = pitch * uniform(0.8, 1.1);
        const double f1 = uniform(2.5, 4.5), f2 = uniform(6.0, 10.0);
        Samples vowel = partials(n, [=](double t) { return start + (end - start) * t / length; },
                                 {{1.0, 1.0}, {2.0, 0.5}, {f1, 0.35}, {f2, 0.15}});
        shape(vowel, [n](int i) { return envelope(i, n, 0.015, 0.04); });
        Samples consonant = noise(frames(0.025), seed + uint32_t(k));
        highPass(consonant, 2500.0);
        shape(consonant, [](int i) { return decay(i, 0.002, 0.008); });
        for (float& x : consonant) x *= 0.4f;
        s.insert(s.end(), consonant.begin(), consonant.end());
        s.insert(s.end(), vowel.begin(), vowel.end());
        s.insert(s.end(), size_t(frames(uniform(0.015, 0.04))), 0.0f);
    }
    return s;
}

bool writeWav(const std::string& path, const Samples& s) {
    // Some sounds live in a subfolder of the audio folder ("Liquids/...").
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    SF_INFO info = {};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "soundgen: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    std::vector<short> pcm(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        pcm[i] = short(std::lround(std::max(-1.0f, std::min(1.0f, s[i])) * 32767.0f));
    const sf_count_t written = sf_write_short(file, pcm.data(), sf_count_t(pcm.size()));
    sf_close(file);
    return written == sf_count_t(pcm.size());
}

bool wanted(const std::string& name, int argc, char** argv) {
    if (argc <= 2) return true;
    for (int i = 2; i < argc; ++i) {
        if (name == argv[i]) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: soundgen <out folder> [name...] | soundgen --voice <out folder> <name>...\n");
        return 2;
    }
    if (std::string(argv[1]) == "--voice") {
        if (argc < 4) {
            std::fprintf(stderr, "usage: soundgen --voice <out folder> <name>...\n");
            return 2;
        }
        int failures = 0;
        for (int i = 3; i < argc; ++i) {
            Samples s = voiceLine(argv[i]);
            normalise(s, 0.7f);
            if (!writeWav(std::string(argv[2]) + "/" + argv[i] + ".wav", s)) ++failures;
        }
        return failures == 0 ? 0 : 1;
    }
    const std::string folder = argv[1];
    int failures = 0;
    for (const SoundDef& def : soundTable()) {
        if (!wanted(def.name, argc, argv)) continue;
        Samples s = def.make();
        normalise(s, 0.7f);
        const std::string path = folder + "/" + def.name + ".wav";
        if (!writeWav(path, s)) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
