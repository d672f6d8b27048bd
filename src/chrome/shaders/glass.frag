#version 440
// The chrome's glass: the blurred backdrop with its saturation raised by the chrome's colour
// matrix (rows red, green, blue; alpha unchanged), cut to a rounded rectangle of the item's size.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    float radius;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 c = texture(source, qt_TexCoord0);
    vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
    // Column-major: each vec3 is one input channel's weights on red, green and blue.
    mat3 m = mat3(1.4722, -0.1278, -0.1278,
                  -0.429, 1.171, -0.429,
                  -0.0432, -0.0432, 1.5568);
    vec3 o = clamp(m * rgb, 0.0, 1.0);
    vec2 p = qt_TexCoord0 * size;
    vec2 q = abs(p - 0.5 * size) - (0.5 * size - vec2(radius));
    float outside = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    float inside = clamp(0.5 - outside, 0.0, 1.0);
    fragColor = vec4(o * c.a, c.a) * inside * qt_Opacity;
}
