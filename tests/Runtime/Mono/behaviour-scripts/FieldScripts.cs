using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using System.Threading;
using VeltoEngine;

// Scripts whose fields are serialized (MonoBehaviourSerializationTests).

public enum ByteKind : byte { None = 0, First = 1, Last = 200 }
public enum IntKind { Low = -5, High = 1000000 }
public enum LongKind : long { A, B }

// A nested serializable class. Its field of its own class is left out.
[Serializable]
public class Waypoint
{
    public int index;
    public string label = "unnamed";
    public Waypoint loop;
    [NonSerialized] public int visits;
}

// Two classes that nest each other: the chain is cut at the eighth level.
[Serializable]
public class ChainA
{
    public int value;
    public ChainB next;
}

[Serializable]
public class ChainB
{
    public int value;
    public ChainA next;
    public int after;
}

// Not marked serializable: never stored.
public class PlainHolder
{
    public int value;
}

// One field of every kind, in the order the stream holds them.
public class FieldKinds : MonoBehaviour
{
    public bool flag;
    public int count;
    public double precise;
    public string missing;
    public ByteKind small;
    public IntKind wide;
    public List<int> numbers;
    public Waypoint[] route;
    public GameObject target;
    [SerializeField] private int marked;
    private int hidden = 4;
    public static int shared;
    public readonly int fixedValue = 5;
    [NonSerialized] public int transient;
    public FieldKinds partner;
    public ChainA chain;
    public Vector3 position;
    public Color32 shade;
    public long wideInteger;
    public double[] doubles;
    public PlainHolder plain;
    public List<string> names;
    public bool[] switches;

    public static void Fill(FieldKinds f, GameObject target, FieldKinds partner)
    {
        f.flag = true;
        f.count = -123456;
        f.precise = 1.0 / 3.0;
        f.missing = null;
        f.small = ByteKind.Last;
        f.wide = IntKind.High;
        // Capacity beyond the count: only the count is stored.
        f.numbers = new List<int>(8);
        f.numbers.Add(7);
        f.numbers.Add(-1);
        f.numbers.Add(65536);
        f.route = new Waypoint[] { new Waypoint(), null };
        f.route[0].index = 3;
        f.route[0].label = "gate";
        f.route[0].loop = f.route[0];
        f.target = target;
        f.marked = 77;
        f.hidden = 88;
        f.transient = 99;
        f.partner = partner;
        f.chain = BuildChain(9);
        f.position = new Vector3(1.5f, -2f, 1e-3f);
        f.shade = new Color32(1, 2, 3, 250);
        f.wideInteger = 5;
        f.doubles = new double[] { 1.0 };
        f.plain = new PlainHolder();
        f.names = null;
        f.switches = new bool[] { true, false, true, true, false };
    }

    // Levels 1..levels: ChainA on odd levels, ChainB on even ones, each with
    // its level as value and (ChainB) 100 + level as after.
    private static ChainA BuildChain(int levels)
    {
        ChainA first = new ChainA();
        ChainA a = first;
        for (int level = 1; level <= levels; level += 2)
        {
            a.value = level;
            if (level + 1 > levels)
                break;
            ChainB b = new ChainB();
            b.value = level + 1;
            b.after = 100 + level + 1;
            a.next = b;
            if (level + 2 > levels)
                break;
            b.next = new ChainA();
            a = b.next;
        }
        return first;
    }

    // The chain's values as "<value>" per level and "+<after>" per ChainB.
    private static string DescribeChain(ChainA a)
    {
        StringBuilder text = new StringBuilder();
        while (a != null)
        {
            text.Append(a.value).Append(' ');
            ChainB b = a.next;
            if (b == null)
                break;
            text.Append(b.value).Append('+').Append(b.after).Append(' ');
            a = b.next;
        }
        return text.ToString().TrimEnd();
    }

    public static string Describe(FieldKinds f)
    {
        StringBuilder text = new StringBuilder();
        text.Append("flag=").Append(f.flag);
        text.Append(" count=").Append(f.count);
        text.Append(" precise=").Append(f.precise == 1.0 / 3.0 ? "third" : f.precise.ToString("R"));
        text.Append(" missing=").Append(f.missing == null ? "null" : "'" + f.missing + "'");
        text.Append(" small=").Append(f.small).Append(" wide=").Append(f.wide);
        text.Append(" numbers=");
        if (f.numbers == null)
            text.Append("null");
        else
            text.Append(string.Join(",", f.numbers.ConvertAll(n => n.ToString()).ToArray()));
        text.Append(" route=");
        if (f.route == null)
            text.Append("null");
        foreach (Waypoint w in f.route ?? new Waypoint[0])
            text.Append(w == null ? "null" : w.index + ":" + w.label + (w.loop == null ? "" : "+loop")).Append(';');
        text.Append(" target=").Append((object)f.target == null ? "null" : f.target.name);
        text.Append(" marked=").Append(f.marked).Append(" hidden=").Append(f.hidden).Append(" transient=").Append(f.transient);
        text.Append(" partner=").Append((object)f.partner == null ? "null" : f.partner == f ? "self" : "other");
        text.Append(" chain=").Append(DescribeChain(f.chain));
        text.Append(" position=").Append(f.position.x).Append(',').Append(f.position.y).Append(',').Append(f.position.z);
        text.Append(" shade=").Append(f.shade.r).Append(',').Append(f.shade.g).Append(',').Append(f.shade.b).Append(',').Append(f.shade.a);
        text.Append(" wideInteger=").Append(f.wideInteger);
        text.Append(" doubles=").Append(f.doubles == null ? "null" : f.doubles.Length.ToString());
        text.Append(" plain=").Append(f.plain == null ? "null" : "set");
        text.Append(" names=").Append(f.names == null ? "null" : f.names.Count.ToString());
        text.Append(" switches=");
        foreach (bool s in f.switches ?? new bool[0])
            text.Append(s ? '1' : '0');
        return text.ToString();
    }

    // The script's fields as they are after the script's constructor.
    public static string DescribeNew()
    {
        return "fixedValue=" + new FieldKinds().fixedValue;
    }

    // A route of the length whose waypoints carry a mark that is not stored.
    public static void MarkRoute(FieldKinds f, int length)
    {
        f.route = new Waypoint[length];
        for (int i = 0; i < length; ++i)
        {
            f.route[i] = new Waypoint();
            f.route[i].visits = 9;
        }
    }

    public static string RouteVisits(FieldKinds f)
    {
        StringBuilder text = new StringBuilder();
        foreach (Waypoint w in f.route)
            text.Append(w.index).Append(':').Append(w.label).Append(':').Append(w.visits).Append(' ');
        return text.ToString().TrimEnd();
    }

    public static void PointAt(FieldKinds f, GameObject target, FieldKinds partner)
    {
        f.target = target;
        f.partner = partner;
    }
}

// Enums whose base type is neither byte nor int have no serialized form.
public class UnsupportedEnumFields : MonoBehaviour
{
    public LongKind unsupported = LongKind.B;
    public LongKind[] unsupportedArray = new LongKind[] { LongKind.A };
    public int after = 3;
}

// A base class that serializes its private fields, and a class derived from
// it that does not (the flag is not inherited) and hides a base field.
[SerializePrivateVariables]
public class BaseFields : MonoBehaviour
{
    public int shared = 1;
    private int own = 2;

    public int Own() { return own; }
}

public class DerivedFields : BaseFields
{
    public new int shared = 3;
    private int derivedPrivate = 4;
    [SerializeField] private int derivedMarked = 5;
    internal int derivedInternal = 6;
    protected int derivedProtected = 7;

    public int Private() { return derivedPrivate + derivedMarked; }
}

// Records where its constructor ran, to show that reading binds the script
// (running the constructor on the reading thread) before the fields are read.
public class ConstructedFields : MonoBehaviour
{
    public static int s_MainThread;
    public int stored = 7;
    public GameObject target;
    [NonSerialized] public bool constructedOnMainThread;
    [NonSerialized] public int storedInConstructor;

    public ConstructedFields()
    {
        constructedOnMainThread = Thread.CurrentThread.ManagedThreadId == s_MainThread;
        storedInConstructor = stored;
    }

    public static void RecordMainThread()
    {
        s_MainThread = Thread.CurrentThread.ManagedThreadId;
    }

    public static void Set(ConstructedFields f, int stored, GameObject target)
    {
        f.stored = stored;
        f.target = target;
    }

    public static string Describe(ConstructedFields f)
    {
        return "stored=" + f.stored + " initialised=" + f.storedInConstructor + " main=" + f.constructedOnMainThread +
               " target=" + ((object)f.target == null ? "null" : f.target.name);
    }
}

// A class name longer than any fixed buffer for reference type names.
public class AScriptClassWhoseNameIsLongerThanAnyFixedBufferForTypeNamesWouldHoldIfItWereSizedForTheUsualShortClassNamesOfGameScripts : MonoBehaviour
{
}

// Curve fields: one set from the scene, one left null (filled by any transfer).
public class CurveFields : MonoBehaviour
{
    public AnimationCurve curve;
    public AnimationCurve missing;
    public int after = 5;

    public static string Describe(CurveFields fields)
    {
        StringBuilder text = new StringBuilder();
        text.Append("curve=");
        if (fields.curve == null)
            text.Append("null");
        else
            foreach (Keyframe key in fields.curve.keys)
                text.AppendFormat(CultureInfo.InvariantCulture, "{0}:{1}:{2}:{3},", key.time, key.value, key.inTangent,
                    key.outTangent);
        if (fields.curve != null)
            text.AppendFormat(CultureInfo.InvariantCulture, " at={0} post={1}", fields.curve.Evaluate(0.5f),
                fields.curve.postWrapMode);
        text.Append(" missing=").Append(fields.missing == null ? "null" : fields.missing.length.ToString());
        text.Append(" after=").Append(fields.after);
        return text.ToString();
    }

    public static void Loop(CurveFields fields)
    {
        fields.curve.postWrapMode = WrapMode.Loop;
    }
}
