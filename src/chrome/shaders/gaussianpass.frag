#version 440
// One pass of a separable Gaussian: 33 taps along texelStep (one texel across or down), weighted
// by the normal curve of the given deviation and normalised, the source clamped at its edges.
// Built ahead of time, so that the glass needs no shader made while the program runs.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texelStep;
    float deviation;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    float twoVariance = 2.0 * deviation * deviation;
    vec4 sum = texture(source, qt_TexCoord0);
    float total = 1.0;
    for (int i = 1; i <= 16; ++i) {
        float w = exp(-float(i * i) / twoVariance);
        vec2 offset = float(i) * texelStep;
        sum += w * (texture(source, qt_TexCoord0 + offset) + texture(source, qt_TexCoord0 - offset));
        total += 2.0 * w;
    }
    fragColor = sum / total * qt_Opacity;
}
