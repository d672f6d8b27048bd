#version 440
// A disc of discRadius in the middle of the drawn area, blurred by a Gaussian of the given
// deviation, in shadowColor (straight alpha). The blurred disc is taken as a blurred straight edge
// moved in by deviation^2 / (2 discRadius), which is where the blur of a curved edge puts its half
// value.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 areaSize;
    float discRadius;
    float deviation;
    vec4 shadowColor;
};

// The complementary error function (Abramowitz and Stegun 7.1.26, within 1.5e-7).
float erfcOf(float x)
{
    float z = abs(x);
    float t = 1.0 / (1.0 + 0.3275911 * z);
    float y = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))))
              * exp(-z * z);
    return x >= 0.0 ? y : 2.0 - y;
}

void main()
{
    float r = length(qt_TexCoord0 * areaSize - areaSize * 0.5);
    float cover;
    if (deviation > 0.0) {
        float shift = discRadius > 0.0 ? deviation * deviation / (2.0 * discRadius) : 0.0;
        cover = 0.5 * erfcOf((r - discRadius + shift) / (deviation * 1.41421356));
    } else {
        cover = clamp(discRadius - r + 0.5, 0.0, 1.0);
    }
    float alpha = shadowColor.a * cover * qt_Opacity;
    fragColor = vec4(shadowColor.rgb * alpha, alpha);
}
