// Which of the depth-shading shader's three occlusion passes runs.
public enum DepthShadeQuality
{
    Low = 0,
    Medium = 1,
    High = 2,
}
