#version 440
// The layer's picture inside a rounded rectangle of the item's size: coverage of the rectangle
// with corners of the given radius, smoothed over one pixel at its edge.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 itemSize;
    float radius;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    vec2 half_ = itemSize * 0.5;
    float r = clamp(radius, 0.0, min(half_.x, half_.y));
    vec2 q = abs(qt_TexCoord0 * itemSize - half_) - (half_ - vec2(r));
    float outside = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float coverage = clamp(0.5 - outside, 0.0, 1.0);
    fragColor = texture(source, qt_TexCoord0) * (coverage * qt_Opacity);
}
