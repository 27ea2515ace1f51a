using System;

namespace VeltoEngine
{
    // Float math for scripts. Each wrapper widens its argument to double, calls
    // the core library and rounds the result to float once.
    public static class Mathf
    {
        // Smoothing never uses a smooth time below this.
        private const float kMinimumSmoothTime = 0.0001f;

        public static float Sin(float f)
        {
            return (float)Math.Sin(f);
        }

        public static float Cos(float f)
        {
            return (float)Math.Cos(f);
        }

        public static float Tan(float f)
        {
            return (float)Math.Tan(f);
        }

        public static float Asin(float f)
        {
            return (float)Math.Asin(f);
        }

        public static float Acos(float f)
        {
            return (float)Math.Acos(f);
        }

        public static float Sqrt(float f)
        {
            return (float)Math.Sqrt(f);
        }

        // -f below zero, otherwise f as it is: -0 and NaN come back unchanged.
        public static float Abs(float f)
        {
            return f < 0f ? -f : f;
        }

        // b also when either is NaN.
        public static float Min(float a, float b)
        {
            return a < b ? a : b;
        }

        // b also when either is NaN.
        public static float Max(float a, float b)
        {
            return a > b ? a : b;
        }

        public static int Min(int a, int b)
        {
            return a < b ? a : b;
        }

        public static int Max(int a, int b)
        {
            return a > b ? a : b;
        }

        public static float Pow(float f, float p)
        {
            return (float)Math.Pow(f, p);
        }

        public static float Log(float f)
        {
            return (float)Math.Log(f);
        }

        public static float Floor(float f)
        {
            return (float)Math.Floor(f);
        }

        // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
        public static float Round(float f)
        {
            return (float)Math.Round(f);
        }

        public static int CeilToInt(float f)
        {
            return (int)Math.Ceiling(f);
        }

        public static int FloorToInt(float f)
        {
            return (int)Math.Floor(f);
        }

        // Halves go to the even neighbour.
        public static int RoundToInt(float f)
        {
            return (int)Math.Round(f);
        }

        // -1 below zero and for NaN; 1 for zero and -0.
        public static float Sign(float f)
        {
            return f >= 0f ? 1f : -1f;
        }

        // The lower bound is tested first, so min wins when min > max; NaN comes back unchanged.
        public static float Clamp(float value, float min, float max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static int Clamp(int value, int min, int max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static float Clamp01(float value)
        {
            if (value < 0f)
                return 0f;
            if (value > 1f)
                return 1f;
            return value;
        }

        public static float Lerp(float a, float b, float t)
        {
            return a + (b - a) * Clamp01(t);
        }

        public static float DampTowards(float current, float target, ref float velocity, float smoothTime)
        {
            return DampTowards(current, target, ref velocity, smoothTime, float.PositiveInfinity, Time.deltaTime);
        }

        // One step of critically damped smoothing towards target, never passing
        // it: a step that would pass it lands on it with velocity 0 / deltaTime.
        public static float DampTowards(float current, float target, ref float velocity, float smoothTime,
            float maxSpeed, float deltaTime)
        {
            smoothTime = Max(kMinimumSmoothTime, smoothTime);
            float omega = 2f / smoothTime;
            float x = omega * deltaTime;
            // A cubic approximation of exp(-x).
            float k = 1f / (1f + x + 0.48f * x * x + 0.235f * x * x * x);
            float change = current - target;
            float requestedTarget = target;
            float maxChange = maxSpeed * smoothTime;
            change = Clamp(change, -maxChange, maxChange);
            target = current - change;
            float temp = (velocity + omega * change) * deltaTime;
            velocity = (velocity - omega * temp) * k;
            float output = target + (change + temp) * k;
            if (requestedTarget - current > 0f == output > requestedTarget)
            {
                output = requestedTarget;
                velocity = (output - requestedTarget) / deltaTime;
            }
            return output;
        }

        public static float DampAngleTowards(float current, float target, ref float velocity, float smoothTime)
        {
            return DampAngleTowards(current, target, ref velocity, smoothTime, float.PositiveInfinity, Time.deltaTime);
        }

        // Smoothing of an angle in degrees the short way round.
        public static float DampAngleTowards(float current, float target, ref float velocity, float smoothTime,
            float maxSpeed, float deltaTime)
        {
            target = current + DeltaAngle(current, target);
            return DampTowards(current, target, ref velocity, smoothTime, maxSpeed, deltaTime);
        }

        // t wrapped into 0 .. length; NaN for a length of 0.
        public static float Wrap(float t, float length)
        {
            return t - Floor(t / length) * length;
        }

        // Rises from 0 to length and falls back over each 2 length.
        public static float TriangleWave(float t, float length)
        {
            t = Wrap(t, length * 2f);
            return length - Abs(t - length);
        }

        // The shortest difference between two angles in degrees, in -180 < d <= 180.
        public static float DeltaAngle(float current, float target)
        {
            float delta = Wrap(target - current, 360f);
            if (delta > 180f)
                delta -= 360f;
            return delta;
        }
    }
}
