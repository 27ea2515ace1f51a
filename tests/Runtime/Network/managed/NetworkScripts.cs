using System;
using VeltoEngine;

// Packs its own state: a counter that moves on after every write, and an
// offset that stays. Logs what it reads, and keeps the stream it was given to
// try it again in its next Update.
public class SyncedCounter : MonoBehaviour
{
    public int count = 5;
    public Vector3 offset = new Vector3(1.0f, 2.0f, 3.0f);
    private static BitStream s_Kept;

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        stream.Serialize(ref count);
        stream.Serialize(ref offset);
        if (stream.isReading)
            Debug.Log("SyncedCounter read " + count + " from player " + info.sender + " for " + info.networkViewID);
        else
            ++count;
        s_Kept = stream;
    }

    void Update()
    {
        if (s_Kept == null)
            return;
        try
        {
            int value = 0;
            s_Kept.Serialize(ref value);
            Debug.Log("kept stream still works");
        }
        catch (Exception e)
        {
            Debug.Log("kept stream: " + e.GetType().Name);
        }
        s_Kept = null;
    }
}

// Methods called over the network, one per argument type; each traces what
// it received.
public class RpcTarget : MonoBehaviour
{
    [RPC] void TakeBool(bool value) { Trace.Add("bool " + value); }
    [RPC] void TakeInt(int value) { Trace.Add("int " + value); }
    [RPC] void TakeFloat(float value) { Trace.Add("float " + value); }
    [RPC] void TakeString(string value) { Trace.Add("string " + (value == null ? "null" : value)); }
    [RPC] void TakePlayer(NetworkPlayer value) { Trace.Add("player " + value); }
    [RPC] void TakeViewID(NetworkViewID value) { Trace.Add("view " + value); }
    [RPC] void TakeVector(Vector3 value) { Trace.Add("vector " + value.x + " " + value.y + " " + value.z); }
    [RPC] void TakeRotation(Quaternion value)
    {
        Trace.Add("rotation " + value.x + " " + value.y + " " + value.z + " " + value.w);
    }
    [RPC] void TakeBytes(byte[] value)
    {
        string text = "bytes " + value.Length;
        foreach (byte b in value)
            text += " " + b;
        Trace.Add(text);
    }
    [RPC] void TakeIntAndInfo(int value, NetworkMessageInfo info)
    {
        Trace.Add("int " + value + " from " + info.sender + " at " + info.timestamp + " for " + info.networkViewID);
    }
    [RPC] void TakeChar(char value) { Trace.Add("char"); }
    [RPC] void TakeDouble(double value) { Trace.Add("double"); }
    [RPC] void TakeInts(int[] value) { Trace.Add("ints"); }
    void NotMarked(int value) { Trace.Add("not marked"); }
    [RPC] System.Collections.IEnumerator Later(int value)
    {
        Trace.Add("later " + value);
        yield return null;
        Trace.Add("later resumed");
    }
    [RPC] void Shared(int value)
    {
        Trace.Add("first shared");
        if (value == 1)
            throw new InvalidOperationException("first script gives up");
    }
}

public class RpcSecond : MonoBehaviour
{
    [RPC] void Shared(int value) { Trace.Add("second shared " + value); }
}

public class RpcUnmarked : MonoBehaviour
{
    void Shared(int value) { Trace.Add("unmarked shared"); }
}
