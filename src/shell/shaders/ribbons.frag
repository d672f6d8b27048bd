#version 440
// The onboarding's three ribbons, each a 34 px stroke along a sum of two sines, softened by a
// Gaussian of sigma 20 across the stroke. Computed per pixel, so nothing is redrawn on the CPU.
// Dark: the ribbons add up over what is below (premultiplied colour with alpha 0). Light: they
// are laid over each other and over what is below.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float t;
    float w;
    float h;
    float darkMode;
    vec4 accent;
};

const float kHalfWidth = 17.0;
const float kSigma = 20.0;

float erfApprox(float x)
{
    // Winitzki's approximation, within 2e-4 everywhere.
    float x2 = x * x;
    float a = 0.147;
    float e = sqrt(1.0 - exp(-x2 * (1.2732395 + a * x2) / (1.0 + a * x2)));
    return x < 0.0 ? -e : e;
}

// Coverage at distance d from the middle of a band 2 * kHalfWidth wide, blurred by kSigma.
float band(float d)
{
    float s = 1.0 / (kSigma * 1.4142136);
    return 0.5 * (erfApprox((kHalfWidth - d) * s) + erfApprox((kHalfWidth + d) * s));
}

void main()
{
    vec2 p = qt_TexCoord0 * vec2(w, h);
    float s = sin(0.35 * t);
    vec3 colours[3] = vec3[3](accent.rgb, vec3(1.0, 0.41569, 0.32941), vec3(0.65882, 0.06667, 0.24706));
    float amplitudes[3] = float[3](58.0, 74.0, 46.0);
    float speeds[3] = float[3](0.62, 0.48, 0.8);
    float alpha = darkMode > 0.5 ? 0.46 : 0.34;
    vec4 o = vec4(0.0);
    for (int i = 0; i < 3; ++i) {
        float k = float(i - 1) * 1.1;
        float a = amplitudes[i];
        float u = 0.011 * p.x + speeds[i] * t + k;
        float v = 0.028 * p.x + 0.6 * speeds[i] * t;
        float y = 0.52 * h + 26.0 * s + a * sin(u) + 0.45 * a * sin(v) + 34.0 * k;
        float slope = a * 0.011 * cos(u) + 0.45 * a * 0.028 * cos(v);
        float d = abs(p.y - y) / sqrt(1.0 + slope * slope);
        float c = alpha * band(d);
        if (darkMode > 0.5)
            o.rgb += colours[i] * c;
        else
            o = vec4(colours[i] * c, c) + o * (1.0 - c);
    }
    if (darkMode > 0.5)
        o.a = 0.0;
    fragColor = o * qt_Opacity;
}
