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
