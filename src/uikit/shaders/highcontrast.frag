#version 440
// The high-contrast colour matrix over everything below the accessibility wrapper:
// each channel = 1.25 own + 0.04 each other - 32 (of 255), alpha unchanged, clamped.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 c = texture(source, qt_TexCoord0);
    vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
    mat3 m = mat3(1.25, 0.04, 0.04,
                  0.04, 1.25, 0.04,
                  0.04, 0.04, 1.25);
    vec3 o = clamp(m * rgb - vec3(32.0 / 255.0), 0.0, 1.0);
    fragColor = vec4(o * c.a, c.a) * qt_Opacity;
}
