using System;
using VeltoEngine;

// Methods the engine calls by handle or by name; each says what it received.
public class CallTarget : MonoBehaviour
{
    public string NoArguments()
    {
        return "no arguments";
    }

    public string TakesFloat(float value)
    {
        return "float " + value.ToString(System.Globalization.CultureInfo.InvariantCulture);
    }

    public string TakesInt(int value)
    {
        return "int " + value;
    }

    public string TakesString(string text)
    {
        return "string " + text;
    }

    public string TakesObject(object value)
    {
        return "object " + value;
    }

    public string TakesBehaviour(Behaviour behaviour)
    {
        return "behaviour " + behaviour.GetType().Name;
    }

    public string TakesTwo(int a, int b)
    {
        return "two";
    }

    public static string StaticTakesFloat(float value)
    {
        return "static float " + value.ToString(System.Globalization.CultureInfo.InvariantCulture);
    }

    private string Hidden()
    {
        return "hidden";
    }

    // Evaluated in double precision, rounded when returned: 1, not 0.
    public static float SinglePrecisionSum()
    {
        float big = 16777216f;
        float one = 1f;
        return big + one - big;
    }
}

// A base class's method found by name from the derived class.
public class DerivedCallTarget : CallTarget
{
}
